#pragma once

// The crypto library under SQLCipher and Qt's TLS (OpenSSL).
namespace CryptoLibrary {

// Called first in main(), before anything uses the library: the library then
// frees nothing of its own at the process's exit. Its clean-up at exit (an
// atexit handler, registered by the first use unless told otherwise) frees
// the state of every thread, and a thread still ending after main() has
// returned (Qt's pool threads are let go, not joined) frees its own part once
// more on its way out: a double free, and a library gone under a thread that
// still uses it. The process's memory goes with the process anyway.
// False when the library could not be set up (it is then set up, with its
// clean-up at exit, by its first use).
bool keepUntilTheProcessEnds();

} // namespace CryptoLibrary
