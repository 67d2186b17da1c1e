#pragma once

#include <QByteArray>

namespace corvane {

// Bytes from the operating system's secure random source. Throws StateError
// when the source cannot deliver: a key or salt must never be predictable.
QByteArray secureRandomBytes(int count);

} // namespace corvane
