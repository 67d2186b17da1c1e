#include "report_sections.h"

#include "alias_keys.h"
#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "match_text.h"
#include "text_util.h"

#include <QSet>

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

// The code the label names with one of the specimen's words after or before
// it: after first, as a routine examination's rows are read ("Albumin" there
// is "Albumin Urine", the strip's protein, not the "Urine Albumin" measured
// apart).
std::optional<QString> qualifiedCode(Specimen specimen, const QString &label, const ExactCode &exactCode)
{
    for (const QString &word : specimenWords(specimen)) {
        for (const QString &named : QStringList { label + QLatin1Char(' ') + word, word + QLatin1Char(' ') + label }) {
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

// A part of a specimen's examination ("CHEMICAL EXAMINATION", "Microscopic
// Examination (Centrifuged Deposit):"), which names no specimen.
bool isExaminationPart(const QString &line)
{
    static const QRegularExpression examinationPart = ecmaRegex(
        QStringLiteral(R"(^(?:physical|chemical|microscopic|macroscopic)\s+examination\s*(?:\([^()]*\))?\s*:?$)"),
        EcmaFlag::CaseInsensitive);
    return ecmaTest(examinationPart, trim(line));
}

// The urine's own word a row starts with, one key for its spellings; empty
// for any other row. A stool's examination prints colour, reaction and pus
// cells too, and a blood gas a pH: two of them tell the urine.
QString urineWordOf(const QString &line)
{
    static const QRegularExpression word = ecmaRegex(
        QStringLiteral(R"(^(?:urine\s+)?(colou?r|appearance|clarity|transparency|turbidity|specific\s+gravity)"
                       R"(|sp\.?\s*gr|reaction|ph|pus\s+cells?|epithelial\s+cells?|casts?|crystals?)"
                       R"(|bile\s+(?:salts?|pigments?)|urobilinogen|nitrites?)\b)"),
        EcmaFlag::CaseInsensitive);
    const QRegularExpressionMatch m = word.match(trim(line));
    if (!m.hasMatch())
        return {};
    QString key = compactAliasKey(m.captured(1));
    if (key == QLatin1String("color"))
        return QStringLiteral("colour");
    if (key == QLatin1String("clarity") || key == QLatin1String("transparency") || key == QLatin1String("turbidity"))
        return QStringLiteral("appearance");
    if (key == QLatin1String("spgr"))
        return QStringLiteral("specificgravity");
    if (key.endsWith(QLatin1Char('s')))
        key.chop(1);
    return key;
}

// The urine's own words a stool's examination prints too: alone they tell
// neither.
bool isStoolsWordToo(const QString &urineWord)
{
    static const QStringList shared { QStringLiteral("colour"), QStringLiteral("reaction"), QStringLiteral("ph"),
                                      QStringLiteral("puscell") };
    return shared.contains(urineWord);
}

// A row both a urine's and a stool's examination print and that only
// their clear rows tell apart: occult blood, which a urine's strip tests
// for too.
bool isEitherSpecimensRow(const QString &line)
{
    static const QRegularExpression occultBlood
        = ecmaRegex(QStringLiteral(R"(^(?:stool\s+|urine\s+)?occult\s+blood\b)"), EcmaFlag::CaseInsensitive);
    return ecmaTest(occultBlood, trim(line));
}

// The word a row starts with that a stool's examination prints and a
// urine's does not, one key for its spellings; empty for any other row.
QString stoolWordOf(const QString &line)
{
    static const QRegularExpression word = ecmaRegex(
        QStringLiteral(R"(^(?:stool\s+)?(consistency|ova|cysts?|parasites?|undigested|fat\s+globules?)"
                       R"(|starch|vegetable|reducing\s+substances?|trophozoites?|helminth\w*)\b)"),
        EcmaFlag::CaseInsensitive);
    const QRegularExpressionMatch m = word.match(trim(line));
    if (!m.hasMatch())
        return {};
    QString key = compactAliasKey(m.captured(1));
    if (key.endsWith(QLatin1Char('s')))
        key.chop(1);
    return key;
}

// A row only a blood gas prints: a gas, its bicarbonate or base excess, or
// an analyser's concentration ("cK+", "ctHb"). Such rows beside a "pH" tell
// it is the blood's.
QString bloodGasWordOf(const QString &line)
{
    static const QRegularExpression gas = ecmaRegex(
        QStringLiteral(R"(^(pa?co2|pa?o2|c?hco3|(?:actual\s+|standard\s+)?base\s+excess|sa?o2|fio2|p50)(?![a-z0-9]))"),
        EcmaFlag::CaseInsensitive);
    // Case tells the analyser's "cK" from creatine kinase's "CK".
    static const QRegularExpression concentration
        = ecmaRegex(QStringLiteral(R"(^c(t?(?:Na|K|Cl|Ca|Mg|Lac|Glu|Hb|CO2|HCO3|Crea))(?![a-z]))"));
    const QString t = trim(line);
    QRegularExpressionMatch m = gas.match(t);
    if (!m.hasMatch())
        m = concentration.match(t);
    return m.hasMatch() ? compactAliasKey(m.captured(1)) : QString();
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

std::optional<SpecimenPrefix> specimenPrefix(const QString &label)
{
    // Case tells the letters: a lower-case "f" says fasting, the capital the
    // specimen; a letter of the name runs on after the mark.
    static const QRegularExpression prefix = ecmaRegex(QStringLiteral(R"(^\s*(f?[SPB]|U)[-_](?=[A-Za-z(]))"));
    const QRegularExpressionMatch m = prefix.match(label);
    if (!m.hasMatch())
        return std::nullopt;
    const QString letters = m.captured(1);
    const QString name = trim(label.mid(m.capturedEnd()));
    const QString fasting = letters.startsWith(QLatin1Char('f')) ? QStringLiteral("Fasting ") : QString();
    switch (letters.back().unicode()) {
    case 'S':
        return SpecimenPrefix { Specimen::blood, fasting + QStringLiteral("Serum"), name };
    case 'P':
        return SpecimenPrefix { Specimen::blood, fasting + QStringLiteral("Plasma"), name };
    case 'B':
        return SpecimenPrefix { Specimen::blood, fasting + QStringLiteral("Whole Blood"), name };
    default:
        return SpecimenPrefix { Specimen::urine, QStringLiteral("Urine"), name };
    }
}

bool isHeadingWithoutSpecimen(const QString &line)
{
    return isDepartmentHeading(line) || isExaminationPart(line);
}

bool isWrappedNameLine(const QString &line)
{
    static const QRegularExpression bracketed = ecmaRegex(QStringLiteral(R"(\([^()]*\)|^\s*\d{4}\))"));
    // Digits of a word ("NS1", "25-Hydroxy") are none of their own.
    static const QRegularExpression ownNumber
        = ecmaRegex(QStringLiteral(R"((?<![A-Za-z\d.,])(?<![A-Za-z]-)\d+(?:[.,]\d+)?(?![\d.,]|-?[A-Za-z]))"));
    const QString text = trim(line);
    const bool letters = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
    const QString outside = replaceAllMatches(text, bracketed, QStringLiteral(" "));
    if (!(letters || text.contains(QLatin1Char('%'))) || text.contains(QLatin1Char(':'))
        || (ecmaTest(ownNumber, outside) && !ecmaTest(labpat::qualifierNumberWords(), outside))
        || ecmaTest(labpat::reportClosingLine(), text) || isSectionHeading(text))
        return false;
    // Capitals alone head a section; an abbreviation in brackets ends a name.
    return !letters || text != text.toUpper() || text.startsWith(QLatin1Char('('));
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
    Passed passed;
    passed.endsBlock = named.has_value();
    if (std::exchange(_first, false)) {
        if (!key.isEmpty())
            _letterhead = key;
    } else if (!named && (key == _letterhead || (!row && isDepartmentHeading(line)))) {
        passed.endsBlock = true;
        if (_specimen)
            _specimen = Specimen::blood;
    }
    if (named)
        _specimen = named;
    passed.specimen = _specimen;
    passed.examinationPart = isExaminationPart(line);
    passed.row = row;
    if (!named) {
        passed.urineWord = urineWordOf(line);
        passed.stoolWord = stoolWordOf(line);
        passed.eitherSpecimens = isEitherSpecimensRow(line);
        passed.bloodGasWord = bloodGasWordOf(line);
    }
    _passed.append(passed);
}

QList<std::optional<Specimen>> SectionWalk::specimens() const
{
    // Two of the urine's own words: one alone ("Colour", "pH") a stool's
    // examination or a blood gas prints too.
    constexpr qsizetype kUrineWordsThatTell = 2;
    QList<std::optional<Specimen>> specimens;
    specimens.reserve(_passed.size());
    for (const Passed &passed : _passed)
        specimens.append(passed.specimen);
    for (qsizetype at = 0; at < _passed.size(); ++at) {
        const Passed &start = _passed.at(at);
        if (!start.examinationPart || start.specimen == Specimen::urine || start.specimen == Specimen::stool)
            continue;
        QSet<QString> urineWords;
        QSet<QString> stoolWords;
        bool either = false;
        qsizetype end = at + 1;
        for (; end < _passed.size() && !_passed.at(end).endsBlock; ++end) {
            if (!_passed.at(end).urineWord.isEmpty())
                urineWords.insert(_passed.at(end).urineWord);
            if (!_passed.at(end).stoolWord.isEmpty())
                stoolWords.insert(_passed.at(end).stoolWord);
            either = either || _passed.at(end).eitherSpecimens;
        }
        // The rows that tell one specimen outnumber those that tell the
        // other: a row of the other's stands alone in the block, named.
        // Beside occult blood, the words both print tell nothing.
        const qsizetype urineOnly = std::count_if(urineWords.cbegin(), urineWords.cend(),
                                                  [](const QString &word) { return !isStoolsWordToo(word); });
        const qsizetype shared = urineWords.size() - urineOnly;
        std::optional<Specimen> told;
        if (urineWords.size() >= kUrineWordsThatTell
            && (urineOnly > stoolWords.size() || (stoolWords.isEmpty() && !either)))
            told = Specimen::urine;
        else if (!stoolWords.isEmpty() && stoolWords.size() + shared >= kUrineWordsThatTell
                 && stoolWords.size() > urineOnly)
            told = Specimen::stool;
        if (told) {
            for (qsizetype k = at; k < end; ++k)
                specimens[k] = *told;
        }
        at = end - 1;
    }
    // Rows under no heading are the blood gas's where two of its own words
    // print among them.
    constexpr qsizetype kBloodGasWordsThatTell = 2;
    for (qsizetype at = 0; at < _passed.size(); ++at) {
        if (specimens.at(at))
            continue;
        QSet<QString> gasWords;
        qsizetype end = at;
        for (; end < _passed.size() && !specimens.at(end) && (end == at || !_passed.at(end).endsBlock); ++end) {
            if (!_passed.at(end).bloodGasWord.isEmpty())
                gasWords.insert(_passed.at(end).bloodGasWord);
        }
        if (gasWords.size() >= kBloodGasWordsThatTell) {
            for (qsizetype k = at; k < end; ++k)
                specimens[k] = Specimen::blood;
        }
        at = end - 1;
    }
    // A pH among other rows under no specimen's heading is a blood's, no
    // urine's: a urine examination printed without its heading prints two
    // of its own words. The urine's other words name no blood test.
    for (qsizetype at = 0; at < _passed.size(); ++at) {
        if (specimens.at(at))
            continue;
        QSet<QString> urineWords;
        bool otherRows = false;
        qsizetype end = at;
        for (; end < _passed.size() && !specimens.at(end) && (end == at || !_passed.at(end).endsBlock); ++end) {
            if (!_passed.at(end).urineWord.isEmpty())
                urineWords.insert(_passed.at(end).urineWord);
            else
                otherRows = otherRows || _passed.at(end).row;
        }
        if (urineWords.size() < kUrineWordsThatTell && otherRows) {
            for (qsizetype k = at; k < end; ++k) {
                if (_passed.at(k).urineWord == QLatin1String("ph"))
                    specimens[k] = Specimen::blood;
            }
        }
        at = end - 1;
    }
    return specimens;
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
    // "Reaction (pH)" is the urine's pH, the abbreviation in its brackets
    // with the specimen's word says: never the reaction its first word is,
    // where the name with the specimen's word drops the brackets as a method.
    static const QRegularExpression bracket = ecmaRegex(QStringLiteral(R"(\(([^()]+)\))"));
    for (auto it = bracket.globalMatch(label); code && it.hasNext();) {
        if (qualifiedCode(specimen, trim(it.next().captured(1)), exactCode) == code)
            return code;
    }
    if (const std::optional<QString> own = qualifiedCode(specimen, label, exactCode))
        return own;
    if (code && isOtherSpecimensTest(specimen, label, *code, exactCode))
        return std::nullopt;
    return code;
}

} // namespace corvane
