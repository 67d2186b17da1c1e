#include "ecma_regex.h"

#include <QDebug>

#include <optional>

namespace corvane {

namespace {

// ECMA white space and line terminators, as members of a PCRE2 class.
const QString kSpaceMembers = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    "\\x{3000}\\x{FEFF}");
const QString kSpaceClass = QLatin1Char('[') + kSpaceMembers + QLatin1Char(']');
const QString kNonSpaceClass = QStringLiteral("[^") + kSpaceMembers + QLatin1Char(']');
const QString kLineTerminators = QStringLiteral("\\n\\r\\x{2028}\\x{2029}");

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The value of `count` hex digits at pattern[from], if they are all there.
std::optional<uint> hexValue(const QString &pattern, qsizetype from, int count)
{
    if (from + count > pattern.size())
        return std::nullopt;
    for (qsizetype k = from; k < from + count; ++k) {
        if (!isHex(pattern.at(k)))
            return std::nullopt;
    }
    return pattern.mid(from, count).toUInt(nullptr, 16);
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

QString hexEscape(uint value)
{
    return QStringLiteral("\\x{") + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper()
        + QLatin1Char('}');
}

// A literal character written so that PCRE2 reads it as itself, in or out of a class.
QString literal(QChar c)
{
    static const QString specials = QStringLiteral("\\^$.|?*+()[]{}-/");
    if (specials.contains(c))
        return QString(QLatin1Char('\\')) + c;
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        return hexEscape(c.unicode());
    return QString(c);
}

// One escape after a backslash at pattern[i] (i points at the backslash).
// What it stands for: a literal character, a class escape (\d \w ...), or
// something else that is copied as written (backreferences, \b, \k<name>).
struct Escape
{
    enum class Kind { Literal, ClassEscape, Space, NotSpace, Verbatim };
    Kind kind = Kind::Verbatim;
    uint code = 0;    // Literal: a code point
    QString text;    // ClassEscape / Verbatim
    qsizetype length = 0;
};

Escape readEscape(const QString &pattern, qsizetype i, bool inClass)
{
    Escape e;
    if (i + 1 >= pattern.size()) { // a trailing backslash: let PCRE2 report it
        e.text = QStringLiteral("\\");
        e.length = 1;
        return e;
    }
    const QChar c = pattern.at(i + 1);
    e.length = 2;
    auto literalCode = [&](uint code) {
        e.kind = Escape::Kind::Literal;
        e.code = code;
    };
    switch (c.unicode()) {
    case 's':
        e.kind = Escape::Kind::Space;
        return e;
    case 'S':
        e.kind = Escape::Kind::NotSpace;
        return e;
    case 'd': case 'D': case 'w': case 'W':
        e.kind = Escape::Kind::ClassEscape;
        e.text = QStringLiteral("\\") + c;
        return e;
    case 't': literalCode(0x09); return e;
    case 'n': literalCode(0x0A); return e;
    case 'v': literalCode(0x0B); return e;
    case 'f': literalCode(0x0C); return e;
    case 'r': literalCode(0x0D); return e;
    case 'b':
    case 'B':
        if (inClass) { // [\b] is a backspace
            literalCode(c == u'b' ? 0x08 : c.unicode());
            return e;
        }
        e.text = QStringLiteral("\\") + c;
        return e;
    case 'u':
    case 'x': {
        const int digits = c == u'u' ? 4 : 2;
        const std::optional<uint> value = hexValue(pattern, i + 2, digits);
        if (!value) { // not a complete escape: the letter itself
            literalCode(c.unicode());
            return e;
        }
        literalCode(*value);
        e.length = 2 + digits;
        // PCRE2 takes code points, so a surrogate pair becomes one.
        if (QChar::isHighSurrogate(*value) && pattern.mid(i + 6, 2) == QLatin1String("\\u")) {
            const std::optional<uint> low = hexValue(pattern, i + 8, 4);
            if (low && QChar::isLowSurrogate(*low)) {
                literalCode(QChar::surrogateToUcs4(char16_t(*value), char16_t(*low)));
                e.length = 12;
            }
        }
        return e;
    }
    case 'c':
        if (i + 2 < pattern.size() && isAsciiLetter(pattern.at(i + 2))) {
            literalCode(pattern.at(i + 2).unicode() % 32);
            e.length = 3;
            return e;
        }
        literalCode(u'\\'); // "\c" without a letter reads as a backslash and "c"
        e.length = 1;
        return e;
    case 'k':
        if (!inClass && i + 2 < pattern.size() && pattern.at(i + 2) == u'<') {
            e.text = QStringLiteral("\\k");
            return e;
        }
        literalCode(u'k');
        return e;
    default:
        break;
    }
    if (c.isDigit() && c.unicode() < 0x80) {
        if (c == u'0' && (i + 2 >= pattern.size() || !pattern.at(i + 2).isDigit())) {
            literalCode(0);
            return e;
        }
        if (inClass) { // a legacy octal escape inside a class
            qsizetype j = i + 1;
            uint value = 0;
            while (j < pattern.size() && j < i + 4 && pattern.at(j) >= u'0' && pattern.at(j) <= u'7'
                   && value * 8 + (pattern.at(j).unicode() - '0') <= 0377) {
                value = value * 8 + (pattern.at(j).unicode() - '0');
                ++j;
            }
            if (j == i + 1) { // \8 or \9
                literalCode(c.unicode());
                return e;
            }
            literalCode(value);
            e.length = j - i;
            return e;
        }
        qsizetype j = i + 1;
        while (j < pattern.size() && pattern.at(j).isDigit() && pattern.at(j).unicode() < 0x80)
            ++j;
        e.text = pattern.mid(i, j - i); // a backreference
        e.length = j - i;
        return e;
    }
    // Any other escaped character stands for itself (PCRE2 gives several
    // letters a meaning of their own: \a \e \h \R \z ...).
    literalCode(c.unicode());
    return e;
}

QString literalCodeText(uint code)
{
    return code < 0x20 || code >= 0x7F ? hexEscape(code) : literal(QChar(char16_t(code)));
}

// Translates the class starting at pattern[i] == '['. Returns the length
// consumed, or 0 when the class is not terminated.
qsizetype translateClass(const QString &pattern, qsizetype i, QString &out)
{
    qsizetype j = i + 1;
    bool negated = false;
    if (j < pattern.size() && pattern.at(j) == u'^') {
        negated = true;
        ++j;
    }
    QString members;
    bool hasNotSpace = false;
    // A hyphen after a single character (not after a class escape) makes a range.
    bool lastIsChar = false;
    bool pendingRange = false;
    while (j < pattern.size() && pattern.at(j) != u']') {
        QString itemText;
        bool itemIsChar = false;
        bool itemIsNotSpace = false;
        const QChar c = pattern.at(j);
        if (c == u'\\') {
            const Escape e = readEscape(pattern, j, true);
            j += e.length;
            switch (e.kind) {
            case Escape::Kind::Literal:
                itemText = literalCodeText(e.code);
                itemIsChar = true;
                break;
            case Escape::Kind::Space:
                itemText = kSpaceMembers;
                break;
            case Escape::Kind::NotSpace:
                itemIsNotSpace = true;
                break;
            case Escape::Kind::ClassEscape:
            case Escape::Kind::Verbatim:
                itemText = e.text;
                break;
            }
        } else if (c == u'-' && lastIsChar && !pendingRange && j + 1 < pattern.size()
                   && pattern.at(j + 1) != u']') {
            pendingRange = true;
            ++j;
            continue;
        } else {
            itemText = literal(c);
            itemIsChar = true;
            ++j;
        }
        if (pendingRange) {
            pendingRange = false;
            if (itemIsChar) {
                members += QLatin1Char('-') + itemText;
                lastIsChar = false;
                continue;
            }
            // A class escape as a range end: the hyphen is literal.
            members += QStringLiteral("\\-");
        }
        if (itemIsNotSpace)
            hasNotSpace = true;
        else
            members += itemText;
        lastIsChar = itemIsChar;
    }
    if (j >= pattern.size())
        return 0;
    const qsizetype consumed = j + 1 - i;

    if (!hasNotSpace) {
        if (members.isEmpty()) // [] matches nothing, [^] any character
            out += negated ? QStringLiteral("[\\x{0}-\\x{10FFFF}]")
                           : QStringLiteral("[^\\x{0}-\\x{10FFFF}]");
        else
            out += (negated ? QStringLiteral("[^") : QStringLiteral("[")) + members + QLatin1Char(']');
        return consumed;
    }
    // PCRE2 classes cannot nest, so a class holding \S becomes a group.
    if (members.isEmpty())
        out += negated ? kSpaceClass : kNonSpaceClass;
    else if (negated)
        out += QStringLiteral("(?![") + members + QStringLiteral("])") + kSpaceClass;
    else
        out += QStringLiteral("(?:[") + members + QStringLiteral("]|") + kNonSpaceClass + QLatin1Char(')');
    return consumed;
}

} // namespace

QString ecmaToPcre(const QString &pattern, EcmaFlags flags)
{
    const bool multiline = flags.testFlag(EcmaFlag::Multiline);
    QString out;
    out.reserve(pattern.size() * 2);
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        switch (c.unicode()) {
        case '\\': {
            const Escape e = readEscape(pattern, i, false);
            i += e.length;
            switch (e.kind) {
            case Escape::Kind::Literal:
                out += literalCodeText(e.code);
                break;
            case Escape::Kind::Space:
                out += kSpaceClass;
                break;
            case Escape::Kind::NotSpace:
                out += kNonSpaceClass;
                break;
            case Escape::Kind::ClassEscape:
            case Escape::Kind::Verbatim:
                out += e.text;
                break;
            }
            continue;
        }
        case '[': {
            const qsizetype consumed = translateClass(pattern, i, out);
            if (consumed == 0) { // unterminated: keep it so that PCRE2 rejects it
                out += pattern.mid(i);
                return out;
            }
            i += consumed;
            continue;
        }
        case '.':
            out += QStringLiteral("[^") + kLineTerminators + QLatin1Char(']');
            break;
        case '$':
            out += multiline ? QStringLiteral("(?=[") + kLineTerminators + QStringLiteral("]|\\z)")
                             : QStringLiteral("\\z");
            break;
        case '^':
            out += multiline ? QStringLiteral("(?:^|(?<=[") + kLineTerminators + QStringLiteral("]))")
                             : QStringLiteral("^");
            break;
        case ']': // a lone bracket is literal in both engines; escaped, it reads plainly
            out += QLatin1Char('\\') + c;
            break;
        default:
            out += c;
            break;
        }
        ++i;
    }
    return out;
}

QRegularExpression ecmaRegex(const QString &pattern, EcmaFlags flags)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (flags.testFlag(EcmaFlag::CaseInsensitive))
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(ecmaToPcre(pattern, flags), options);
    if (!re.isValid())
        qWarning().noquote() << "Invalid pattern" << pattern << ":" << re.errorString() << "at"
                             << re.patternErrorOffset();
    return re;
}

namespace {

// Replaces matches left to right; after an empty match the search moves on
// by one character, as a global replace does.
QString replaceMatches(const QString &text, const QRegularExpression &re, bool all,
                       const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    if (!re.isValid())
        return text;
    QString out;
    bool replaced = false;
    qsizetype copied = 0;
    qsizetype from = 0;
    // Qt checks the whole subject for valid UTF-16 on every call; once the
    // first call has matched, the text is known to be valid, and checking it
    // again per match would make a replace quadratic.
    auto options = QRegularExpression::NoMatchOption;
    while (from <= text.size()) {
        const QRegularExpressionMatch m = re.match(text, from, QRegularExpression::NormalMatch, options);
        options = QRegularExpression::DontCheckSubjectStringMatchOption;
        if (!m.hasMatch())
            break;
        out += QStringView(text).mid(copied, m.capturedStart() - copied);
        out += replacement(m);
        replaced = true;
        copied = m.capturedEnd();
        if (!all)
            break;
        from = m.capturedEnd();
        if (m.capturedLength() == 0) {
            if (from < text.size() && text.at(from).isHighSurrogate() && from + 1 < text.size()
                && text.at(from + 1).isLowSurrogate())
                from += 2;
            else
                from += 1;
        }
    }
    if (!replaced)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

QString replaceAllMatches(const QString &text, const QRegularExpression &re,
                          const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    return replaceMatches(text, re, true, replacement);
}

QString replaceAllMatches(const QString &text, const QRegularExpression &re, const QString &literal)
{
    return replaceMatches(text, re, true, [&literal](const QRegularExpressionMatch &) { return literal; });
}

QString replaceFirstMatch(const QString &text, const QRegularExpression &re,
                          const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    return replaceMatches(text, re, false, replacement);
}

bool ecmaTest(const QRegularExpression &re, const QString &text)
{
    return re.isValid() && re.match(text).hasMatch();
}

} // namespace corvane
