/*
 * Strips characters that print nothing, spells out ligatures and finds numbers that cannot be a
 * value as printed. One filter, withoutInvisible, serves both public cleaners, and its mode
 * decides what happens to control characters that are also white space. printedText runs that
 * filter first and the underscore rule after it, so the regex sees no hidden character between a
 * specimen's letter and its underscore.
 */
#include "printed_text.h"

#include "ecma_regex.h"

#include <algorithm>

namespace corvane {

namespace {

bool isInvisibleCategory(QChar::Category category)
{
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// Matters for tabs and line breaks, which are control characters and white space at once. A plain
// space is a separator, not a control character, so it stays in either mode.
enum class ControlSpaces { keep, drop };

bool isInvisibleAt(const QString &text, qsizetype i, qsizetype &width, ControlSpaces spaces)
{
    const QChar c = text.at(i);
    width = 1;
    // A surrogate pair is judged as one code point, and width 2 makes the caller step over both
    // halves. A lone surrogate falls through as one unit and is kept.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        width = 2;
        return isInvisibleCategory(QChar::category(QChar::surrogateToUcs4(c, text.at(i + 1))));
    }
    return (spaces == ControlSpaces::drop || !c.isSpace()) && isInvisibleCategory(c.category());
}

QString withoutInvisible(const QString &text, ControlSpaces spaces)
{
    qsizetype i = 0;
    qsizetype width = 1;
    for (; i < text.size(); i += width) {
        if (isInvisibleAt(text, i, width, spaces))
            break;
    }
    if (i >= text.size())
        return text;
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text).left(i));
    // Resumes at the first invisible character, since all before it is already copied. Each call
    // sets width before the loop adds it.
    for (; i < text.size(); i += width) {
        if (!isInvisibleAt(text, i, width, spaces))
            out.append(QStringView(text).mid(i, width));
    }
    return out;
}

// "S_TSH", "B_Hb": a specimen's letters joined to a test's name by an
// underscore, as others join them by a hyphen ("S-TSH").
QString withSpecimenLettersHyphened(const QString &text)
{
    if (!text.contains(u'_'))
        return text;
    // The lookbehind keeps the end of a longer word out: "HB_A" stays as it is. A digit after the
    // underscore does not match either.
    static const QRegularExpression letters = ecmaRegex(QStringLiteral(R"((?<![A-Za-z0-9_])(f?[SPB]|U)_(?=[A-Za-z(]))"));
    return replaceAllMatches(text, letters, [](const QRegularExpressionMatch &m) -> QString { return m.captured(1) + u'-'; });
}

} // namespace

QString withoutControlAndFormatChars(const QString &text)
{
    return withoutInvisible(text, ControlSpaces::keep);
}

QString typedText(const QString &text)
{
    return withoutInvisible(text, ControlSpaces::drop);
}

QString printedText(const QString &text)
{
    static constexpr char16_t kFirstLigature = 0xFB00;
    static constexpr char16_t kLastLigature = 0xFB06;
    // Indexed by distance from U+FB00, so the order must follow the code points: U+FB03 is index
    // 3, "ffi".
    static const char16_t *const kLetters[] = { u"ff", u"fi", u"fl", u"ffi", u"ffl", u"st", u"st" };
    QString out = withSpecimenLettersHyphened(withoutControlAndFormatChars(text));
    const auto isLigature = [](QChar c) { return c.unicode() >= kFirstLigature && c.unicode() <= kLastLigature; };
    if (std::none_of(out.cbegin(), out.cend(), isLigature))
        return out;
    QString expanded;
    expanded.reserve(out.size() + 8);
    for (const QChar c : std::as_const(out)) {
        if (isLigature(c))
            expanded.append(QString::fromUtf16(kLetters[c.unicode() - kFirstLigature]));
        else
            expanded.append(c);
    }
    return expanded;
}

qsizetype unreadableNumberAt(const QString &beforeValue)
{
    // A number a word of the name follows ("Vitamin D - 25 Hydroxy") is the
    // name's, whatever dash stands before it.
    static const QRegularExpression unreadable = ecmaRegex(QStringLiteral(
        R"((?:^|\s)(?:[-+−]\s?\d+(?:\.\d+)?(?![\d.])(?!\s+[A-Za-z]{3,}\b(?![/%^]))|\d+\.\d+\.\d))"));
    // The match includes the white space before the number, so "TSH -250000" gives 3, the index of
    // the space. A unit such as "mmol/L" after a signed number does not count as a word of the
    // name, because of its slash.
    const QRegularExpressionMatch m = unreadable.match(beforeValue);
    return m.hasMatch() ? m.capturedStart() : -1;
}

} // namespace corvane
