#pragma once

#include <QVariant>

#include <optional>

namespace corvane {

// A value to bind or store: the value itself, or SQL NULL for none.
template<typename T> QVariant nullableValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace corvane
