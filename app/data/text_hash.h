#pragma once

#include <QStringView>

#include <functional>
#include <string_view>

namespace corvane {

// Hashes a text's UTF-16 code units with the standard library's hash, for
// maps that live through one read of the store and are asked once per row:
// Qt's seeded string hash costs several times more per short text.
struct TextHash
{
    std::size_t operator()(QStringView text) const
    {
        return std::hash<std::u16string_view>()(std::u16string_view(text.utf16(), std::size_t(text.size())));
    }
};

} // namespace corvane
