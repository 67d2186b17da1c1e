#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace corvane {

// Reads JSON held as UTF-8 bytes without building a tree: a vault of tens of
// megabytes is walked member by member, and each piece is parsed alone when
// it is needed. The reader is strict (RFC 8259); text it refuses may still be
// JSON that QJsonDocument accepts, so callers fall back to that parser.
namespace json_bytes {

// One member of an object: its decoded key and the bytes of its value.
using Member = std::pair<QString, QByteArrayView>;

// The members of the object that the text holds (white space around it
// allowed), in order; a key given twice keeps only its last value, as
// QJsonDocument does. None when the text is not one valid object.
std::optional<QList<Member>> objectMembers(QByteArrayView text);
// The elements of the array that the text holds; none when the text is not
// one valid array.
std::optional<QList<QByteArrayView>> arrayElements(QByteArrayView text);

// The characters of a string literal that has no escapes, between its
// quotes; none for any other value.
std::optional<QByteArrayView> plainString(QByteArrayView value);
// True for the literal null.
bool isNull(QByteArrayView value);

// The length of the UTF-8 sequence the bytes start with, 0 when it is not
// a valid one (overlong, a surrogate, past U+10FFFF, cut short).
qsizetype utf8SequenceLength(QByteArrayView bytes);
// True when every byte belongs to a valid UTF-8 sequence.
bool isValidUtf8(QByteArrayView bytes);

// Standard padded Base64 decoded quickly; anything else (no padding, white
// space, a bad character) is left to QByteArray's decoder, whose verdict
// and bytes stand. None for text that decoder refuses.
std::optional<QByteArray> fromBase64(QByteArrayView text);
// The same, written to `to`, which has room for (size + 3) / 4 * 3 bytes
// and may be the text itself (the bytes are decoded in place); the length
// written, or -1 when the decoder refuses the text.
qsizetype fromBase64Into(QByteArrayView text, char *to);

// The text as QJsonDocument reads it, written back as compact JSON, which
// this reader accepts; none when QJsonDocument refuses it too.
std::optional<QByteArray> normalized(QByteArrayView text);

// The members of an object as QJsonDocument reads the text: found in the
// text itself when the strict reader takes it, else in its normalized form,
// which this keeps. The members point into either; the text must outlive it.
class ObjectReader
{
public:
    explicit ObjectReader(QByteArrayView text);
    ObjectReader(const ObjectReader &) = delete;
    ObjectReader &operator=(const ObjectReader &) = delete;

    // None when the text is not a JSON object.
    const std::optional<QList<Member>> &members() const { return _members; }

private:
    QByteArray _normalized;
    std::optional<QList<Member>> _members;
};

} // namespace json_bytes
} // namespace corvane
