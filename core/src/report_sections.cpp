#include "report_sections.h"

#include "alias_keys.h"
#include "ecma_regex.h"
#include "match_text.h"
#include "text_util.h"

#include <utility>

namespace corvane {

namespace {

constexpr qsizetype kLongestHeading = 60;
constexpr qsizetype kMostHeadingWords = 8;

// The words a report puts before or after a test's name for its specimen.
QStringList specimenWords(Specimen specimen)
{
    switch (specimen) {
    case Specimen::urine:
        return { QStringLiteral("Urine") };
    case Specimen::stool:
        return { QStringLiteral("Stool"), QStringLiteral("Faecal") };
    case Specimen::blood:
        return { QStringLiteral("Serum"), QStringLiteral("Blood"), QStringLiteral("Plasma") };
    }
    return {};
}

// The code the label names with one of the specimen's words before or after it.
std::optional<QString> qualifiedCode(Specimen specimen, const QString &label, const ExactCode &exactCode)
{
    for (const QString &word : specimenWords(specimen)) {
        for (const QString &named : QStringList { word + QLatin1Char(' ') + label, label + QLatin1Char(' ') + word }) {
            if (const std::optional<QString> code = exactCode(named))
                return code;
        }
    }
    return std::nullopt;
}

// A line of a few words, no digit among them.
bool isHeadingShaped(const QString &t)
{
    return !t.isEmpty() && t.size() <= kLongestHeading && !containsAsciiDigit(t)
        && splitWords(t).size() <= kMostHeadingWords;
}

// A department's or a panel's heading that names no specimen ("OTHER
// TESTS"), never the titles of a table's columns.
bool isDepartmentHeading(const QString &line)
{
    static const QRegularExpression department = ecmaRegex(
        QStringLiteral(R"(\b(?:\w*pathology|microbiology|assays?|investigations?|tests?|profile|panel)"
                       R"(|miscellaneous|others?|department)\b)"),
        EcmaFlag::CaseInsensitive);
    static const QRegularExpression columnTitle = ecmaRegex(
        QStringLiteral(R"(\b(?:results?|units?|reference|range|values?|interval|description)\b)"),
        EcmaFlag::CaseInsensitive);
    const QString t = trim(line);
    return isHeadingShaped(t) && ecmaTest(department, t) && !ecmaTest(columnTitle, t);
}

} // namespace

std::optional<Specimen> specimenOfHeading(const QString &line)
{
    constexpr auto Ci = EcmaFlag::CaseInsensitive;
    static const QRegularExpression urine
        = ecmaRegex(QStringLiteral(R"(\b(?:urine|urinalysis|urinary)\b)"), Ci);
    static const QRegularExpression stool
        = ecmaRegex(QStringLiteral(R"(\b(?:stool|faeces|feces|faecal|fecal|motion)\b)"), Ci);
    static const QRegularExpression blood = ecmaRegex(
        QStringLiteral(R"(\b(?:ha?ematology|biochemistry|serology|immunology|immunoassay)"
                       R"(|blood|serum|plasma|ha?emogram|cbc|lipids?|liver|kidney|renal|thyroid|electrolytes?)"
                       R"(|hormones?|endocrinology|coagulation|cardiac|diabet\w*|vitamins?|arterial|abg)"
                       // A department's heading names no specimen, yet ends the one above it.
                       R"(|chemistry|markers?|iron\s+studies)\b)"),
        Ci);
    const QString t = trim(line);
    if (!isHeadingShaped(t))
        return std::nullopt;
    if (ecmaTest(urine, t))
        return Specimen::urine;
    if (ecmaTest(stool, t))
        return Specimen::stool;
    if (ecmaTest(blood, t))
        return Specimen::blood;
    return std::nullopt;
}

bool isHeadingWithoutSpecimen(const QString &line)
{
    static const QRegularExpression examinationPart = ecmaRegex(
        QStringLiteral(R"(^(?:physical|chemical|microscopic|macroscopic)\s+examination$)"), EcmaFlag::CaseInsensitive);
    return isDepartmentHeading(line) || ecmaTest(examinationPart, trim(line));
}

bool isSectionHeading(const QString &line)
{
    static const QRegularExpression headingWord = ecmaRegex(
        QStringLiteral(R"(\b(?:examination|analysis|routine|profile|panel|function|tests?|report|studies)\b)"),
        EcmaFlag::CaseInsensitive);
    return specimenOfHeading(line) && ecmaTest(headingWord, line);
}

void SectionWalk::pass(const QString &line, std::optional<Specimen> named, bool row)
{
    const QString key = compactAliasKey(line);
    if (std::exchange(_first, false)) {
        if (!key.isEmpty())
            _letterhead = key;
    } else if (!named && _specimen && (key == _letterhead || (!row && isDepartmentHeading(line)))) {
        _specimen = Specimen::blood;
    }
    if (named)
        _specimen = named;
}

bool isOtherSpecimensTest(Specimen specimen, const QString &label, const QString &code,
                          const ExactCode &exactCode)
{
    for (const Specimen other : { Specimen::urine, Specimen::stool, Specimen::blood }) {
        if (other != specimen && qualifiedCode(other, label, exactCode) == code)
            return qualifiedCode(specimen, label, exactCode) != code;
    }
    return false;
}

std::optional<QString> codeInSection(Specimen specimen, const QString &label, const std::optional<QString> &code,
                                     const ExactCode &exactCode)
{
    if (const std::optional<QString> own = qualifiedCode(specimen, label, exactCode))
        return own;
    if (code && isOtherSpecimensTest(specimen, label, *code, exactCode))
        return std::nullopt;
    return code;
}

} // namespace corvane
