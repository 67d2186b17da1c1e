/*
 * Checks the translation of ECMAScript patterns into the PCRE syntax of QRegularExpression, and
 * the matching and replacing built on it. One test compares the translated text and the next runs
 * patterns, so a rewrite that changes only the text fails the first while the second tells whether
 * behaviour still holds. The others cover patterns that do not compile and replacement by callback
 * or by literal text.
 */
#include "ecma_regex.h"

#include <gtest/gtest.h>

#include <optional>

using namespace corvane;

namespace {

// Held without brackets so that it fits into a class of its own, a negated one, or one with other
// members. It has U+FEFF but not U+0085, as ECMAScript's \s does.
const QString kSpace = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    "\\x{3000}\\x{FEFF}");

QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(EcmaRegex, TranslatesToPcre)
{
    // "$" becomes \z because PCRE's own "$" also matches before a final newline. "." is spelled
    // out as a negated class of the four ECMAScript line terminators, and with the multiline flag
    // "^" and "$" look around for the same four. A "-" next to \s cannot form a range, so it is
    // escaped as a plain character.
    const struct {
        QString ecma;
        EcmaFlags flags;
        QString pcre;
    } cases[] = {
        {QStringLiteral("a\\s+b"), EcmaFlag::None, QStringLiteral("a[") + kSpace + QStringLiteral("]+b")},
        {QStringLiteral("\\S"), EcmaFlag::None, QStringLiteral("[^") + kSpace + QStringLiteral("]")},
        {QStringLiteral("[-\\s]"), EcmaFlag::None, QStringLiteral("[\\-") + kSpace + QStringLiteral("]")},
        {QStringLiteral("(.+)$"), EcmaFlag::None, QStringLiteral("([^\\n\\r\\x{2028}\\x{2029}]+)\\z")},
        {QStringLiteral("\\$[$^]"), EcmaFlag::None, QStringLiteral("\\$[\\$\\^]")},
        {QStringLiteral("^\\d{2,}\\.\\w\\b]"), EcmaFlag::None, QStringLiteral("^\\d{2,}\\.\\w\\b\\]")},
        {QStringLiteral("[\\u2022\\-\\*\\d.)]"), EcmaFlag::None, QStringLiteral("[\\x{2022}\\-\\*\\d\\.\\)]")},
        {QStringLiteral("\\x41\\v"), EcmaFlag::None, QStringLiteral("A\\x{0B}")},
        {QStringLiteral("(?<low>\\d+)\\k<low>\\1"), EcmaFlag::None, QStringLiteral("(?<low>\\d+)\\k<low>\\1")},
        {QStringLiteral("^a$"), EcmaFlag::Multiline,
         QStringLiteral("(?:^|(?<=[\\n\\r\\x{2028}\\x{2029}]))a(?=[\\n\\r\\x{2028}\\x{2029}]|\\z)")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ecmaToPcre(c.ecma, c.flags), c.pcre) << c.ecma.toStdString();
}

TEST(EcmaRegex, MatchesAsEcmaDoes)
{
    const struct {
        QString pattern;
        EcmaFlags flags;
        QString text;
        std::optional<QString> match; // none: no match
    } cases[] = {
        // White space is the ECMA set, also inside classes; U+0085 is not in it.
        {QStringLiteral("\\s+"), EcmaFlag::None, u(u"a\u00A0\u2009\uFEFFb"), u(u"\u00A0\u2009\uFEFF")},
        {QStringLiteral("\\s"), EcmaFlag::None, u(u"a\u0085b"), std::nullopt},
        {QStringLiteral("[-\\s]+"), EcmaFlag::None, u(u"5\u202F-\u30007"), u(u"\u202F-\u3000")},
        {QStringLiteral("\\S+"), EcmaFlag::None, u(u"\u00A0ab\u00A0"), QStringLiteral("ab")},
        {QStringLiteral("[a\\S]+"), EcmaFlag::None, u(u" xa\u00A0"), QStringLiteral("xa")},
        {QStringLiteral("[^a\\S]+"), EcmaFlag::None, u(u"a \u00A0x"), u(u" \u00A0")},
        {QStringLiteral("[a-\\s]+"), EcmaFlag::None, QStringLiteral("x-a b"), QStringLiteral("-a ")},
        // $ only at the very end; with the m flag before any line terminator.
        {QStringLiteral("\\d+$"), EcmaFlag::None, QStringLiteral("12\n"), std::nullopt},
        {QStringLiteral("\\d+$"), EcmaFlag::None, QStringLiteral("1 23"), QStringLiteral("23")},
        {QStringLiteral("^\\d+$"), EcmaFlag::Multiline, QStringLiteral("a\r12\r\nb"), QStringLiteral("12")},
        {QStringLiteral("\\$|[$]"), EcmaFlag::None, QStringLiteral("5$"), QStringLiteral("$")},
        // . stops at every line terminator.
        {QStringLiteral("a.+"), EcmaFlag::None, QStringLiteral("abc\rd"), QStringLiteral("abc")},
        {QStringLiteral("a.+"), EcmaFlag::None, u(u"ab\u2028c"), QStringLiteral("ab")},
        // \b \d \w are ASCII: µ is not a word character.
        {QStringLiteral("\\bg\\b"), EcmaFlag::None, u(u"5µg"), QStringLiteral("g")},
        {QStringLiteral("\\b(µg)\\b"), EcmaFlag::None, u(u"5 µg"), std::nullopt},
        {QStringLiteral("\\d"), EcmaFlag::None, u(u"\u0663"), std::nullopt},
        {QStringLiteral("\\w+"), EcmaFlag::None, u(u"éab"), QStringLiteral("ab")},
        {QStringLiteral("^[\\u2022\\-\\*\\d.)\\s]+"), EcmaFlag::None, u(u"\u2022 1) Name"), u(u"\u2022 1) ")},
        // [] never matches, [^] matches anything.
        {QStringLiteral("a[]"), EcmaFlag::None, QStringLiteral("a]"), std::nullopt},
        {QStringLiteral("a[^]"), EcmaFlag::None, QStringLiteral("a\n"), QStringLiteral("a\n")},
        {QStringLiteral("\\x41\\u0042\\v"), EcmaFlag::None, QStringLiteral("xAB\x0B"), QStringLiteral("AB\x0B")},
        {QStringLiteral("[\\b]\\uD83D\\uDE00\\u12"), EcmaFlag::None, u(u"\b\U0001F600u12"), u(u"\b\U0001F600u12")},
        {QStringLiteral("\\a\\z"), EcmaFlag::None, QStringLiteral("az"), QStringLiteral("az")},
        {QStringLiteral("mg/dl"), EcmaFlag::CaseInsensitive, QStringLiteral("5 MG/dL"), QStringLiteral("MG/dL")},
        {QStringLiteral("mg/dl"), EcmaFlag::None, QStringLiteral("5 MG/dL"), std::nullopt},
    };
    for (const auto &c : cases) {
        const QRegularExpression re = ecmaRegex(c.pattern, c.flags);
        // Without this stop, a translation that fails to compile would pass each row that expects
        // no match.
        ASSERT_TRUE(re.isValid()) << c.pattern.toStdString() << " " << re.errorString().toStdString();
        const QRegularExpressionMatch m = re.match(c.text);
        EXPECT_EQ(m.hasMatch(), c.match.has_value()) << c.pattern.toStdString();
        EXPECT_EQ(ecmaTest(re, c.text), c.match.has_value()) << c.pattern.toStdString();
        // Reading either side needs a match on both; a disagreement has already been reported by
        // the checks above.
        if (c.match && m.hasMatch()) {
            EXPECT_EQ(m.captured(0), *c.match) << c.pattern.toStdString();
        }
    }
}

// An unclosed group, an unclosed class and a trailing backslash give an invalid expression instead
// of an exception. Testing with it answers false and replacing returns the input unchanged, so
// callers need no check of their own for these two calls.
TEST(EcmaRegex, InvalidPatternsAreHarmless)
{
    for (const QString &pattern : {QStringLiteral("(a"), QStringLiteral("[a-"), QStringLiteral("a\\")}) {
        const QRegularExpression re = ecmaRegex(pattern);
        EXPECT_FALSE(re.isValid()) << pattern.toStdString();
        EXPECT_FALSE(ecmaTest(re, QStringLiteral("a")));
        EXPECT_EQ(replaceAllMatches(QStringLiteral("abc"), re, QStringLiteral("x")), QStringLiteral("abc"));
    }
}

TEST(EcmaRegex, ReplacesLikeStringReplace)
{
    // Wraps group 1, so each pattern below has one, even "^()", whose group is empty. The return
    // type is spelled out so that the joined text becomes a QString at once, also where Qt's
    // string builder makes + yield an expression object that refers to temporaries.
    const auto bracket = [](const QRegularExpressionMatch &m) -> QString {
        return QLatin1Char('<') + m.captured(1) + QLatin1Char('>');
    };
    // For (x*) on "axb" the matches are empty before "a", then "x", then empty before "b" and at
    // the end, giving "<>a<x><>b<>". An implementation that skips the empty match right after a
    // non-empty one would lose the one before "b". In "a b \n" the first blank is left alone
    // because it does not reach the end.
    const struct {
        QString pattern;
        QString text;
        bool all;
        QString expected;
    } cases[] = {
        {QStringLiteral("(\\d+)"), QStringLiteral("a1b22c"), true, QStringLiteral("a<1>b<22>c")},
        {QStringLiteral("(\\d+)"), QStringLiteral("a1b22c"), false, QStringLiteral("a<1>b22c")},
        {QStringLiteral("(\\d+)"), QStringLiteral("abc"), true, QStringLiteral("abc")},
        // Empty matches: one at every position, as a global replace makes them.
        {QStringLiteral("(x*)"), QStringLiteral("ab"), true, QStringLiteral("<>a<>b<>")},
        {QStringLiteral("(x*)"), QStringLiteral("axb"), true, QStringLiteral("<>a<x><>b<>")},
        {QStringLiteral("^()"), QStringLiteral("ab"), true, QStringLiteral("<>ab")},
        {QStringLiteral("(\\s+)$"), QStringLiteral("a b \n"), true, QStringLiteral("a b< \n>")},
    };
    for (const auto &c : cases) {
        const QRegularExpression re = ecmaRegex(c.pattern);
        // The same callback serves both functions, so the pair of rows on "a1b22c" differs only in
        // how many matches are replaced.
        const QString out = c.all ? replaceAllMatches(c.text, re, bracket) : replaceFirstMatch(c.text, re, bracket);
        EXPECT_EQ(out, c.expected) << c.pattern.toStdString() << " on " << c.text.toStdString();
    }
    // A literal replacement is not expanded.
    EXPECT_EQ(replaceAllMatches(QStringLiteral("a1b2"), ecmaRegex(QStringLiteral("\\d")), QStringLiteral("$1\\1")),
              QStringLiteral("a$1\\1b$1\\1"));
}
