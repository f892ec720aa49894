#pragma once

// The key derivation of the encrypted files a test process makes and opens.
// Deriving a file's key takes the library tens of thousands of rounds, about
// half of what most tests spend; the files of a test process are never read
// by anything else, so they use few. Tests whose files another process (the
// client, the SQLCipher shell) opens keep the library's own rounds: their
// target is built with NQP_TEST_LIBRARY_KEY_ROUNDS.
namespace KeyRounds {

// Sets the rounds of every connection opened from now on in this process.
// Called before the first file opens.
void useFewRounds();

} // namespace KeyRounds
