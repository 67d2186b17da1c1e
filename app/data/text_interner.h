#pragma once

#include <QByteArrayView>
#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane {

// Hands out one shared QString for each distinct UTF-8 text, so the many
// rows that repeat a handful of texts (codes, units, flags) hold one copy
// each and convert it once. Past its capacity it converts without keeping,
// which bounds its memory and its work when a column turns out to vary.
class TextInterner
{
public:
    static constexpr qsizetype kDefaultCapacity = 4096;

    explicit TextInterner(qsizetype capacity = kDefaultCapacity);

    QString intern(QByteArrayView utf8);

private:
    // The standard library's byte hash: unseeded, and quick on short texts.
    struct BytesHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    };

    qsizetype _capacity;
    std::unordered_map<std::string, QString, BytesHash, std::equal_to<>> _texts;
};

} // namespace corvane
