/*
 * Reads JSON and Base64 directly from bytes, so a large text can be cut into views of its parts
 * without a tree being built. Scanner checks the grammar and moves a position forward;
 * objectMembers and arrayElements use it to find where each top-level value begins and ends. Those
 * results point into the caller's text and live no longer than it does. ObjectReader tries this
 * strict path first, and when it is refused runs the text through QJsonDocument and reads that
 * parser's compact output instead. The Base64 functions work the same way: a quick path for the
 * regular form, Qt's decoder for the rest.
 */
#include "sync/json_bytes.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <array>
#include <cstring>

namespace corvane::json_bytes {

namespace {

// value and container call each other once per level of nesting, so this limit also bounds the
// stack they use. A value inside the outermost object or array starts at depth 1, and a container
// is refused from depth 1024 on, which allows 1024 levels with the outermost counted.
constexpr int kMaxDepth = 1024; // as QJsonDocument

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A strict recursive reader over the bytes; each step returns false at the
// first fault and leaves the position where it stopped.
class Scanner
{
public:
    explicit Scanner(QByteArrayView text)
        : _data(text.data())
        , _size(text.size())
    { }

    qsizetype pos() const { return _pos; }
    bool atEnd() const { return _pos >= _size; }
    // Gives NUL at the end, so callers can compare without a bounds check. A real NUL in the text
    // is refused as well, since no branch of the grammar accepts one.
    char peek() const { return _pos < _size ? _data[_pos] : '\0'; }
    // A view into the scanned text, not a copy: it is valid only as long as that text is.
    QByteArrayView slice(qsizetype begin, qsizetype end) const
    {
        return QByteArrayView(_data + begin, end - begin);
    }

    void skipSpace()
    {
        while (_pos < _size) {
            const char c = _data[_pos];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                return;
            ++_pos;
        }
    }

    // Moves on only when the character matches, so it also serves to probe for optional ones such
    // as a minus sign.
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++_pos;
        return true;
    }

    // A string literal; escapes is set when it holds any.
    bool string(bool *escapes = nullptr)
    {
        if (!take('"'))
            return false;
        bool escaped = false;
        while (_pos < _size) {
            // After this the position is at the end or on a byte that needs a decision: a quote, a
            // control character, a backslash or the start of a multi-byte sequence.
            _pos = plainRunEnd(_pos);
            if (_pos >= _size)
                break;
            const auto c = static_cast<unsigned char>(_data[_pos]);
            if (c == '"') {
                ++_pos;
                if (escapes)
                    *escapes = escaped;
                return true;
            }
            // JSON allows control characters in a string only as escapes, so a raw tab or line
            // break refuses the text.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                escaped = true;
                if (++_pos >= _size)
                    return false;
                const char e = _data[_pos++];
                if (e == 'u') {
                    // Only the form of the escape is checked, four hex digits; its meaning is
                    // worked out later, for keys in decodedKey.
                    for (int i = 0; i < 4; ++i) {
                        if (_pos >= _size || !isHex(_data[_pos++]))
                            return false;
                    }
                } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r'
                           && e != 't') {
                    return false;
                }
                continue;
            }
            if (c < 0x80) {
                ++_pos;
                continue;
            }
            // The sequence must fit in what is left of the text, so one cut short at the end is
            // refused like a malformed one.
            const qsizetype length = utf8SequenceLength(QByteArrayView(_data + _pos, _size - _pos));
            if (length == 0)
                return false;
            _pos += length;
        }
        return false;
    }

    // Stops at the first byte that cannot continue the number and leaves it to the caller. For 01
    // it takes the 0 and succeeds, and the caller then refuses the 1 because it expects a comma or
    // a closing bracket. A lone minus, 1. and 1e are refused here, since a digit must follow.
    bool number()
    {
        take('-');
        if (take('0')) {
        } else if (isDigit(peek())) {
            while (isDigit(peek()))
                ++_pos;
        } else {
            return false;
        }
        if (take('.')) {
            if (!isDigit(peek()))
                return false;
            while (isDigit(peek()))
                ++_pos;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++_pos;
            if (peek() == '+' || peek() == '-')
                ++_pos;
            if (!isDigit(peek()))
                return false;
            while (isDigit(peek()))
                ++_pos;
        }
        return true;
    }

    // Compares only as many bytes as the literal has; in nullx the x is left over and the caller
    // refuses it.
    bool word(QByteArrayView literal)
    {
        if (QByteArrayView(_data + _pos, _size - _pos).startsWith(literal)) {
            _pos += literal.size();
            return true;
        }
        return false;
    }

    // Expects the position on the first byte of the value, with white space already skipped, and
    // leaves it just behind the last one. That lets callers cut the exact bytes of a value out
    // with slice.
    bool value(int depth)
    {
        switch (peek()) {
        case '"':
            return string();
        case '{':
            return container(depth, '}', true);
        case '[':
            return container(depth, ']', false);
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }

    bool container(int depth, char close, bool object)
    {
        // Checked before the bracket is consumed, so text nested too deeply fails before another
        // level of recursion begins.
        if (depth >= kMaxDepth)
            return false;
        ++_pos;
        skipSpace();
        if (take(close))
            return true;
        while (true) {
            if (object) {
                if (!string())
                    return false;
                skipSpace();
                if (!take(':'))
                    return false;
                skipSpace();
            }
            if (!value(depth + 1))
                return false;
            skipSpace();
            if (take(close))
                return true;
            if (!take(','))
                return false;
            // A comma must be followed by another member or element. In [1,] the next round meets
            // the closing bracket where a value should start and refuses it.
            skipSpace();
        }
    }

private:
    // Where the run of bytes that need no look starts to end: printable
    // ASCII other than quote and backslash, eight bytes at a time. The long
    // Base64 texts of a vault are such runs.
    qsizetype plainRunEnd(qsizetype pos) const
    {
        constexpr quint64 kOnes = 0x0101010101010101ULL;
        constexpr quint64 kHighs = 0x8080808080808080ULL;
        // Nonzero when at least one of the eight bytes is zero: subtracting 1 from a zero byte
        // borrows and sets its high bit, while ~v drops bytes whose high bit was set before. XOR
        // with a repeated character turns that character into zero, so the same test finds quotes
        // and backslashes.
        const auto hasZero = [](quint64 v) { return (v - kOnes) & ~v & kHighs; };
        while (pos + 8 <= _size) {
            quint64 word;
            // Copied instead of read through a cast pointer, since the position need not be
            // aligned for a 64-bit read.
            memcpy(&word, _data + pos, 8);
            // The terms catch bytes from 0x80 up, bytes below 0x20, quotes and backslashes. A line
            // feed gives 0x0A - 0x20 = 0xEA, with the high bit set; the letter A gives 0x41 - 0x20
            // = 0x21, without it.
            const quint64 special = (word & kHighs) | ((word - kOnes * 0x20) & ~word & kHighs)
                | hasZero(word ^ (kOnes * '"')) | hasZero(word ^ (kOnes * '\\'));
            if (special)
                break;
            pos += 8;
        }
        // Finds the exact byte within the block that stopped the loop above, and handles the last
        // bytes when fewer than eight are left.
        while (pos < _size) {
            const auto c = static_cast<unsigned char>(_data[pos]);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                break;
            ++pos;
        }
        return pos;
    }

    const char *_data;
    qsizetype _size;
    qsizetype _pos = 0;
};

QString decodedKey(QByteArrayView literal, bool escapes)
{
    if (!escapes)
        return QString::fromUtf8(literal.sliced(1, literal.size() - 2));
    QByteArray wrapped = "[" + literal.toByteArray() + "]";
    return QJsonDocument::fromJson(wrapped).array().at(0).toString();
}

} // namespace

qsizetype utf8SequenceLength(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return 0;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    if (b[0] < 0x80)
        return 1;
    // Includes the bounds check, so a sequence that runs past the end fails instead of reading
    // beyond it.
    const auto continuation = [&](qsizetype i) { return i < size && (b[i] & 0xC0) == 0x80; };
    // The lead bytes 0xC0 and 0xC1 are left out because they could only encode ASCII in two bytes.
    // They reach the final return, as do stray continuation bytes and leads above 0xF4.
    if (b[0] >= 0xC2 && b[0] <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b[0] >= 0xE0 && b[0] <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        // No overlong forms and no surrogates.
        if ((b[0] == 0xE0 && b[1] < 0xA0) || (b[0] == 0xED && b[1] > 0x9F))
            return 0;
        return 3;
    }
    if (b[0] >= 0xF0 && b[0] <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        // Nothing overlong and nothing past U+10FFFF.
        if ((b[0] == 0xF0 && b[1] < 0x90) || (b[0] == 0xF4 && b[1] > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        // Plain ASCII goes eight bytes at a time.
        while (i + 8 <= size) {
            quint64 word;
            memcpy(&word, data + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        // Checks one sequence, then the outer loop tries eight bytes at a time again, so a single
        // accented letter costs little in a long ASCII text.
        const qsizetype length = utf8SequenceLength(QByteArrayView(data + i, size - i));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::optional<QByteArray> fromBase64(QByteArrayView text)
{
    // Room for the longest possible result: 8 characters give 6 bytes, 5 are rounded up to 6 as
    // well. The buffer starts uninitialized, so it is cut to the length actually written before it
    // is handed out.
    QByteArray out((text.size() + 3) / 4 * 3, Qt::Uninitialized);
    const qsizetype length = fromBase64Into(text, out.data());
    if (length < 0)
        return std::nullopt;
    out.truncate(length);
    return out;
}

qsizetype fromBase64Into(QByteArrayView text, char *to)
{
    // Built on the first call and kept. Bytes outside the alphabet hold -1, the padding character
    // among them.
    static const auto table = [] {
        std::array<qint8, 256> values {};
        values.fill(-1);
        const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            values[static_cast<unsigned char>(alphabet[i])] = qint8(i);
        return values;
    }();
    // Decodes into a buffer of its own and copies the result over at the end, so the text stays
    // readable throughout even when `to` is the text itself.
    const auto qtDecoded = [text, to]() -> qsizetype {
        const auto result = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), text.size()),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            return -1;
        memmove(to, result.decoded.constData(), size_t(result.decoded.size()));
        return result.decoded.size();
    };
    const qsizetype size = text.size();
    // Past this point the size is at least 4, which the look at the last two characters below
    // relies on.
    if (size == 0 || size % 4 != 0)
        return qtDecoded();
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    const int padding = in[size - 1] == '=' ? (in[size - 2] == '=' ? 2 : 1) : 0;
    // Three bytes are written for every four read, so in place the writing
    // never overtakes the reading; a refusal found late goes to Qt's decoder
    // before anything was written over.
    const qsizetype whole = padding ? size - 4 : size;
    // The whole text is checked before the first byte is written. Only the last one or two places
    // may hold padding; an equals sign anywhere earlier has the value -1 and sends the text to
    // Qt's decoder.
    for (qsizetype i = 0; i < size; ++i) {
        if (table[in[i]] < 0 && !(i >= size - padding))
            return qtDecoded();
    }
    auto *out = reinterpret_cast<unsigned char *>(to);
    // Four 6-bit values make 24 bits, written as three bytes. TWFu has the values 19, 22, 5 and
    // 46, together 0x4D616E, which is "Man".
    for (qsizetype i = 0; i < whole; i += 4) {
        const quint32 bits = quint32(table[in[i]]) << 18 | quint32(table[in[i + 1]]) << 12
            | quint32(table[in[i + 2]]) << 6 | quint32(table[in[i + 3]]);
        *out++ = static_cast<unsigned char>(bits >> 16);
        *out++ = static_cast<unsigned char>(bits >> 8);
        *out++ = static_cast<unsigned char>(bits);
    }
    // The last group yields one byte with two padding characters and two bytes with one: TQ==
    // gives "M", TWE= gives "Ma". The third value is replaced by 0 when it is padding, since its
    // table entry is -1.
    if (padding) {
        const unsigned char *last = in + size - 4;
        const quint32 bits = quint32(table[last[0]]) << 18 | quint32(table[last[1]]) << 12
            | quint32(padding == 2 ? 0 : table[last[2]]) << 6;
        *out++ = static_cast<unsigned char>(bits >> 16);
        if (padding == 1)
            *out++ = static_cast<unsigned char>(bits >> 8);
    }
    return out - reinterpret_cast<unsigned char *>(to);
}

std::optional<QList<Member>> objectMembers(QByteArrayView text)
{
    Scanner scanner(text);
    scanner.skipSpace();
    if (scanner.peek() != '{')
        return std::nullopt;
    scanner.take('{');
    QList<Member> members;
    QHash<QString, qsizetype> indexOfKey;
    bool repeated = false;
    scanner.skipSpace();
    if (!scanner.take('}')) {
        while (true) {
            const qsizetype keyBegin = scanner.pos();
            bool escapes = false;
            if (!scanner.string(&escapes))
                return std::nullopt;
            const QString key = decodedKey(scanner.slice(keyBegin, scanner.pos()), escapes);
            scanner.skipSpace();
            if (!scanner.take(':'))
                return std::nullopt;
            scanner.skipSpace();
            const qsizetype valueBegin = scanner.pos();
            // The value is walked through only to check it and find its end; the caller parses
            // those bytes when it needs them.
            if (!scanner.value(1))
                return std::nullopt;
            const QByteArrayView value = scanner.slice(valueBegin, scanner.pos());
            const auto known = indexOfKey.constFind(key);
            // The earlier entry is blanked, not removed, so the positions in indexOfKey stay right
            // during the walk. {"a":1,"b":2,"a":3} ends as b = 2, a = 3. Values found by the
            // scanner point into the text and so are never null views, which keeps the clean-up
            // from touching them.
            if (known != indexOfKey.cend()) {
                members[*known].second = QByteArrayView(); // dropped below
                repeated = true;
            }
            indexOfKey.insert(key, members.size());
            members.append({ key, value });
            scanner.skipSpace();
            if (scanner.take('}'))
                break;
            if (!scanner.take(','))
                return std::nullopt;
            scanner.skipSpace();
        }
    }
    // Anything but white space behind the closing brace refuses the whole text, even though its
    // members were read.
    scanner.skipSpace();
    if (!scanner.atEnd())
        return std::nullopt;
    if (repeated)
        members.removeIf([](const Member &member) { return member.second.isNull(); });
    return members;
}

// Walks like objectMembers without the keys; the elements come out as views in their order, and an
// empty array gives an empty list, not none.
std::optional<QList<QByteArrayView>> arrayElements(QByteArrayView text)
{
    Scanner scanner(text);
    scanner.skipSpace();
    if (!scanner.take('['))
        return std::nullopt;
    QList<QByteArrayView> elements;
    scanner.skipSpace();
    if (!scanner.take(']')) {
        while (true) {
            const qsizetype begin = scanner.pos();
            if (!scanner.value(1))
                return std::nullopt;
            elements.append(scanner.slice(begin, scanner.pos()));
            scanner.skipSpace();
            if (scanner.take(']'))
                break;
            if (!scanner.take(','))
                return std::nullopt;
            scanner.skipSpace();
        }
    }
    scanner.skipSpace();
    if (!scanner.atEnd())
        return std::nullopt;
    return elements;
}

// Expects exactly the bytes of one value, without surrounding white space. A backslash inside
// means the bytes differ from the characters, so the caller has to decode the literal by other
// means.
std::optional<QByteArrayView> plainString(QByteArrayView value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::nullopt;
    const QByteArrayView inner = value.sliced(1, value.size() - 2);
    if (inner.contains('\\') || inner.contains('"'))
        return std::nullopt;
    return inner;
}

bool isNull(QByteArrayView value)
{
    return value == "null";
}

// Builds the full tree and a second copy of the text, the cost the strict reader avoids.
std::optional<QByteArray> normalized(QByteArrayView text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document.toJson(QJsonDocument::Compact);
}

// The members may point into _normalized, which is why the object cannot be copied.
ObjectReader::ObjectReader(QByteArrayView text)
    : _members(objectMembers(text))
{
    if (_members)
        return;
    if (std::optional<QByteArray> normal = normalized(text)) {
        // The text moves into the member before it is scanned, so the views point into storage
        // that lives as long as this object. An array passes normalized but has no members, and so
        // still gives none.
        _normalized = std::move(*normal);
        _members = objectMembers(_normalized);
    }
}

} // namespace corvane::json_bytes
