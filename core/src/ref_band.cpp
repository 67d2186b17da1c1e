/*
 * Stores sets of labelled reference bands as JSON, reads them back, and works out from them the
 * limits a result is judged by. Reading goes through RefBand::_read, whose three outcomes let
 * decodeRefBandsJson skip an empty element yet reject a whole set. limitsWithBands keeps what was
 * printed and fills a missing side through rangeFromBands, which tries the normal bands, then the
 * gap between graded bands, then the envelope. Sets split by condition or by sex have their own
 * test and lookup. A band without a limit never contributes to a range.
 */
#include "ref_band.h"

#include "ecma_regex.h"
#include "json_writer.h"
#include "number_text.h"
#include "text_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace corvane {

namespace {

// Accepts a mark as a boolean, a number or a word. Anything else leaves the band unmarked, which
// differs from unsafe: isNormalBand then goes by the label. A number counts as safe when it is not
// zero, but a string only when it is one of the listed words, so 2 is safe and "2" is no mark.
std::optional<bool> asSafeMark(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString mark = trim(value.toString()).toLower();
        if (mark == u"true" || mark == u"1" || mark == u"safe")
            return true;
        if (mark == u"false" || mark == u"0" || mark == u"unsafe")
            return false;
    }
    return std::nullopt;
}

// An open side gets a sign of its own, so it cannot be confused with a limit of 0.
QString keyNumber(std::optional<double> value)
{
    return value ? doubleText(*value) : QStringLiteral("\u2205");
}

} // namespace

// Takes the values as given: the label is not trimmed and low is not checked against high. Code
// that needs a proper interval has to test for it, as limitsWithBands does.
RefBand::RefBand(std::optional<QString> label, std::optional<double> low, std::optional<double> high,
                 std::optional<bool> safe)
    : _label(std::move(label))
    , _low(low)
    , _high(high)
    , _safe(safe)
{ }

OrderedJson RefBand::toJson() const
{
    OrderedJson json = OrderedJson::object();
    if (_label) {
        // A label of white space only is left out, just as _read drops one, so a blank label does
        // not survive storing.
        const QString label = trim(*_label);
        if (!label.isEmpty())
            json.insert(QStringLiteral("label"), OrderedJson::string(label));
    }
    if (_low)
        json.insert(QStringLiteral("low"), OrderedJson::number(*_low));
    if (_high)
        json.insert(QStringLiteral("high"), OrderedJson::number(*_high));
    if (_safe)
        json.insert(QStringLiteral("safe"), OrderedJson::boolean(*_safe));
    return json;
}

std::optional<RefBand> RefBand::fromJson(const QJsonValue &value)
{
    RefBand band;
    if (_read(value, band) != Read::Band)
        return std::nullopt;
    return band;
}

// Writes to `band` only when it returns Read::Band. A band with a label but no limit is still
// Read::Band, so callers that need limits must check isBounded themselves.
RefBand::Read RefBand::_read(const QJsonValue &value, RefBand &band)
{
    if (!value.isObject())
        return Read::Nothing;
    const QJsonObject object = value.toObject();

    std::optional<QString> label;
    const QJsonValue labelValue = object.value(QLatin1String("label"));
    // A null or absent label is simply no label; a number, boolean, array or object in its place
    // is Unreadable.
    if (labelValue.isString())
        label = trim(labelValue.toString());
    else if (!labelValue.isNull() && !labelValue.isUndefined())
        return Read::Unreadable;
    if (label && label->isEmpty())
        label.reset();

    // A limit that cannot be read becomes an open side and does not reject the band. A safe mark
    // alone, without label or limit, does not make a band.
    const auto low = _asDouble(object.value(QLatin1String("low")));
    const auto high = _asDouble(object.value(QLatin1String("high")));
    if (!label && !low && !high)
        return Read::Nothing;

    band = RefBand(label, low, high, asSafeMark(object.value(QLatin1String("safe"))));
    return Read::Band;
}

std::optional<double> RefBand::_asDouble(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    // Commas are removed as thousands separators, so "1,500" is read as 1500.
    if (value.isString())
        return parseDouble(trim(value.toString()).remove(QLatin1Char(',')));
    return std::nullopt;
}

std::optional<QString> encodeRefBandsJson(const std::optional<QList<RefBand>> &bands)
{
    if (!bands)
        return std::nullopt;
    OrderedJson array = OrderedJson::array();
    bool any = false;
    for (const RefBand &band : *bands) {
        if (!band.isBounded())
            continue;
        array.append(band.toJson());
        any = true;
    }
    // A set without limits is stored as no text at all, not as "[]".
    if (!any)
        return std::nullopt;
    return array.toCompactText();
}

std::optional<QList<RefBand>> decodeRefBandsJson(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = trim(*text);
    if (trimmed.isEmpty() || trimmed == u"null" || trimmed == u"[]")
        return std::nullopt;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;

    QList<RefBand> bands;
    for (const QJsonValue &element : document.array()) {
        RefBand band;
        // One unreadable element discards the bands already collected, while an empty one is only
        // skipped.
        switch (RefBand::_read(element, band)) {
        case RefBand::Read::Unreadable:
            return std::nullopt;
        case RefBand::Read::Nothing:
            break;
        case RefBand::Read::Band:
            if (band.isBounded())
                bands.append(band);
            break;
        }
    }
    if (bands.isEmpty())
        return std::nullopt;
    return bands;
}

// Open sides are ignored here: "< 150", "150 - 199" and ">= 500" give low 150 and high 199,
// although the outer bands go further. A caller that judges values by the result must handle open
// sides itself, as rangeFromBands does.
RefBandEnvelope envelopeFromBands(const QList<RefBand> &bands)
{
    RefBandEnvelope envelope;
    for (const RefBand &band : bands) {
        if (band.low() && (!envelope.low || *band.low() < *envelope.low))
            envelope.low = band.low();
        if (band.high() && (!envelope.high || *band.high() > *envelope.high))
            envelope.high = band.high();
    }
    return envelope;
}

bool isNormalBand(const RefBand &band)
{
    // "Normal", "Desirable level", "Non-diabetic", "Sufficiency", "Negative:",
    // "Immune", "Non-reactive", "Reference range"; never "Near optimal",
    // "Abnormal", "Insufficient" or "Non-immune".
    static const QRegularExpression normal = ecmaRegex(
        QStringLiteral(R"(^\s*(?:normal|desirable|optimal|non[\s\-]?diabetics?|sufficien(?:t|cy)|negative|immune)"
                       R"(|non[\s\-]?reactive|reference|within\s+normal))"
                       R"((?:\s+(?:range|level|value|limit|interval)s?)?(?:\s+(?:for\s+)?(?:adults?|children|men|women))?\s*:?\s*$)"),
        EcmaFlag::CaseInsensitive);
    // A mark outranks the label in both directions: a band labelled "Normal" but marked unsafe is
    // not normal.
    if (band.safe())
        return *band.safe();
    return band.label() && ecmaTest(normal, *band.label());
}

std::optional<RefLimits> spanOfBands(const QList<RefBand> &bands)
{
    std::optional<RefLimits> span;
    bool openBelow = false;
    bool openAbove = false;
    for (const RefBand &band : bands) {
        if (!band.isBounded())
            continue;
        // Openness is remembered apart from the span, because the minimum and maximum below
        // compare only limits that exist. For "10 - 20" and "< 15" the low would stay 10; the
        // reset after the loop opens it, whatever the order of the bands.
        openBelow = openBelow || !band.low();
        openAbove = openAbove || !band.high();
        if (!span) {
            span = RefLimits { band.low(), band.high() };
            continue;
        }
        if (band.low() && span->low)
            span->low = std::min(*span->low, *band.low());
        if (band.high() && span->high)
            span->high = std::max(*span->high, *band.high());
    }
    if (span && openBelow)
        span->low.reset();
    if (span && openAbove)
        span->high.reset();
    return span;
}

namespace {

// A band's label that grades a result below or above the normal one.
enum class Grade { none, low, high };

Grade gradeOf(const RefBand &band)
{
    static const QRegularExpression low = ecmaRegex(
        QStringLiteral(R"(^\s*(?:(?:very|severe(?:ly)?|moderate(?:ly)?|mild(?:ly)?)\s+)?)"
                       R"((?:low|deficien(?:t|cy)|insufficien(?:t|cy)|decreased|reduced|non[\s\-]?immune)\s*:?\s*$)"),
        EcmaFlag::CaseInsensitive);
    static const QRegularExpression high = ecmaRegex(
        QStringLiteral(R"(^\s*(?:(?:very|severe(?:ly)?|moderate(?:ly)?|mild(?:ly)?)\s+)?)"
                       R"((?:high|elevated|raised|increased|toxic(?:ity)?|excess(?:ive)?)\s*:?\s*$)"),
        EcmaFlag::CaseInsensitive);
    // A band with a safe mark gets no grade, whichever way it is marked, so one such bounded band
    // makes bandBetweenGrades give up.
    if (!band.label() || band.safe())
        return Grade::none;
    if (ecmaTest(low, *band.label()))
        return Grade::low;
    return ecmaTest(high, *band.label()) ? Grade::high : Grade::none;
}

} // namespace

std::optional<RefBand> bandBetweenGrades(const QList<RefBand> &bands)
{
    std::optional<double> top; // the highest limit of the bands graded low
    std::optional<double> bottom; // the lowest limit of the bands graded high
    bool any = false;
    for (const RefBand &band : bands) {
        if (!band.isBounded())
            continue;
        any = true;
        switch (gradeOf(band)) {
        case Grade::low:
            // A low grade without an upper limit has no end from which a gap could start; the same
            // holds for a high grade without a lower limit.
            if (!band.high())
                return std::nullopt;
            top = top ? std::max(*top, *band.high()) : *band.high();
            break;
        case Grade::high:
            if (!band.low())
                return std::nullopt;
            bottom = bottom ? std::min(*bottom, *band.low()) : *band.low();
            break;
        case Grade::none:
            return std::nullopt;
        }
    }
    // Grades on one side only ("Deficiency: < 20", "Insufficiency: 20 -
    // 29"): what lies past all of them.
    if (!any || (!top && !bottom) || (top && bottom && !(*top < *bottom)))
        return std::nullopt;
    return RefBand(std::nullopt, top, bottom, true);
}

namespace {

// Equal limits do not count as an interval; a range with an open side does.
bool isInterval(const RefLimits &limits)
{
    return !limits.low || !limits.high || *limits.low < *limits.high;
}

// The range a band set gives by itself, which never flags a value in the
// band the report calls normal: the span of those bands, where there are
// any; the gap between bands graded low and high ("Low: < 40", "High: >=
// 60"); otherwise the envelope, except on a side where an outer band is open
// ("< 150", ">= 500"), which gets no limit.
RefLimits rangeFromBands(const QList<RefBand> &bands)
{
    QList<RefBand> bounded;
    QList<RefBand> normal;
    for (const RefBand &band : bands) {
        if (band.isBounded())
            bounded.append(band);
        if (band.isBounded() && isNormalBand(band))
            normal.append(band);
    }
    // The order sets the priority: a band called normal decides alone, and grades are consulted
    // only when there is none.
    if (const std::optional<RefLimits> span = spanOfBands(normal))
        return *span;
    if (const std::optional<RefBand> between = bandBetweenGrades(bands))
        return { between->low(), between->high() };
    const RefBandEnvelope envelope = envelopeFromBands(bounded);
    // With "< 150", "150 - 199" and ">= 500" under labels that are neither normal nor grades, both
    // sides are open, so neither envelope limit is used.
    const bool openBelow = std::any_of(bounded.cbegin(), bounded.cend(), [](const RefBand &band) { return !band.low(); });
    const bool openAbove = std::any_of(bounded.cbegin(), bounded.cend(), [](const RefBand &band) { return !band.high(); });
    return { openBelow ? std::nullopt : envelope.low, openAbove ? std::nullopt : envelope.high };
}

} // namespace

RefLimits limitsWithBands(const RefLimits &printed, const QList<RefBand> &bands)
{
    if (printed.low && printed.high)
        return printed;
    const RefLimits fromBands = rangeFromBands(bands);
    const RefLimits filled { printed.low ? printed.low : fromBands.low, printed.high ? printed.high : fromBands.high };
    // A printed low of 50 with a normal band "< 40" would give 50 to 40, so only the printed low
    // is returned. With a normal band "30 - 80" the result is 50 to 80.
    return isInterval(filled) ? filled : printed;
}

// One matching label is enough, even on a band without limits. The words are matched as parts of
// the label, so "menopaus" also finds "Postmenopausal". "Fasting" alone does not qualify;
// "Non-fasting" does, as it holds both parts.
bool isConditionBandSet(const QList<RefBand> &bands)
{
    return std::any_of(bands.cbegin(), bands.cend(), [](const RefBand &band) {
        if (!band.label())
            return false;
        const QString lower = band.label()->toLower();
        for (const char *word : { "pregnant", "trimester", "postpartum", "menopaus" }) {
            if (lower.contains(QLatin1String(word)))
                return true;
        }
        return lower.contains(QLatin1String("fasting")) && lower.contains(QLatin1String("non"));
    });
}

std::optional<RefLimits> conditionBandLimits(const QList<RefBand> &bands, std::optional<qsizetype> chosen)
{
    QList<RefLimits> bounded;
    for (const RefBand &band : bands) {
        if (band.isBounded())
            bounded.append({ band.low(), band.high() });
    }
    if (bounded.isEmpty())
        return std::nullopt;
    // The index counts only bands with a limit, not positions in `bands`. One out of range is
    // clamped: with three such bands, 7 picks the third and -1 the first. The empty check above
    // must come first, since clamp needs an upper bound not below the lower.
    return bounded.at(std::clamp<qsizetype>(chosen.value_or(0), 0, bounded.size() - 1));
}

namespace {

// "M" or "F" for a band labelled for one sex, else none.
std::optional<QChar> sexOfLabel(const std::optional<QString> &label)
{
    // Anchored at the start, so the "men" in "Women" is not read as male, and the word boundary
    // keeps a label such as "Mg" out. Text may follow: "Men 20 - 50 yrs" is male.
    static const QRegularExpression male
        = ecmaRegex(QStringLiteral(R"(^(?:adults?\s+)?(?:males?|men|man|boys?|m)\b)"), EcmaFlag::CaseInsensitive);
    static const QRegularExpression female = ecmaRegex(
        QStringLiteral(R"(^(?:adults?\s+)?(?:females?|women|woman|girls?|f)\b)"), EcmaFlag::CaseInsensitive);
    if (!label)
        return std::nullopt;
    const QString t = trim(*label);
    if (ecmaTest(female, t))
        return QLatin1Char('F');
    if (ecmaTest(male, t))
        return QLatin1Char('M');
    return std::nullopt;
}

} // namespace

bool isSexBandSet(const QList<RefBand> &bands)
{
    bool male = false;
    bool female = false;
    for (const RefBand &band : bands) {
        if (!band.isBounded())
            continue;
        const std::optional<QChar> sex = sexOfLabel(band.label());
        if (!sex)
            return false;
        male = male || *sex == QLatin1Char('M');
        female = female || *sex == QLatin1Char('F');
    }
    // Both sexes must be present, so a set with bands for men only is not one to pick from by sex,
    // nor is an empty set.
    return male && female;
}

std::optional<RefLimits> sexBandLimits(const QList<RefBand> &bands, const QString &sex)
{
    // Only the exact capitals pass, which also ensures that sex.front() below has a character to
    // read. When several bands are for the same sex, the first in order is used.
    if ((sex != QLatin1String("M") && sex != QLatin1String("F")) || !isSexBandSet(bands))
        return std::nullopt;
    for (const RefBand &band : bands) {
        if (band.isBounded() && sexOfLabel(band.label()) == sex.front())
            return RefLimits { band.low(), band.high() };
    }
    return std::nullopt;
}

// The order of the bands is part of the key, so the same bands listed differently give another
// key. Bands without a limit are left out, and a missing label gives the same piece as a blank
// one.
QString normalizeRefBandsKey(const QList<RefBand> &bands)
{
    QStringList pieces;
    for (const RefBand &band : bands) {
        if (!band.isBounded())
            continue;
        const QString label = band.label() ? trim(*band.label()).toLower() : QString();
        pieces.append(label + u'|' + keyNumber(band.low()) + u'|' + keyNumber(band.high()));
    }
    return pieces.join(QStringLiteral("||"));
}

} // namespace corvane
