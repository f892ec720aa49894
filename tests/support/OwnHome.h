#pragma once

// The home folder the test process was given before main() (OwnHome.cpp,
// linked into every test program): made for this process under the
// temporary folder, removed when it ends.
const char *nqpTestHome();

// Whether that home is the one in effect (HOME names it, in the process that
// made it). A test writes into its home only when it is: never into a home
// it did not make.
bool nqpTestHomeInEffect();
