#pragma once

// The home folder the test process was given before main() (OwnHome.cpp,
// linked into every test program): made for this process under the
// temporary folder, removed when it ends.
const char *nqpTestHome();
