#pragma once

#include <QByteArray>

namespace corvane {

// Bytes from the operating system's secure random source. Throws StateError
// when the source cannot deliver: a key or salt must never be predictable.
QByteArray secureRandomBytes(int count);

// Frees the crypto library's state for the calling thread (its random
// generators, among others) now instead of when the thread ends. For pool
// threads, which Qt ends without joining: their own clean-up may then still
// run while the process exits.
void releaseThreadCryptoState();

} // namespace corvane
