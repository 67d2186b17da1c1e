/*
 * Turns a profile and its latest height and weight readings into the short texts of the profile
 * header, and checks what is typed for a new height or weight. Values move in stages:
 * readingNumber takes a number out of a reading, weightKg brings it to kilograms,
 * effectiveHeightCm settles on one height, and bmiTile combines the two. An empty optional stands
 * for a missing or unusable value on the way, and the text functions turn it into a dash or a
 * hint. Nothing is kept between calls.
 */
#include "features/profile/profile_vitals.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "features/profiles/profile_vocabulary.h"
#include "number_text.h"
#include "text_util.h"
#include "widgets/date_text.h"

#include <QStringList>

#include <cmath>

namespace corvane {

namespace {

const QString kNone = QStringLiteral("\u2014");
const QString kTapToSet = QStringLiteral("click to set");
constexpr double kMinHeightCm = 50;
constexpr double kMaxHeightCm = 280;
constexpr double kMinWeightKg = 15;
constexpr double kMaxWeightKg = 400;
// The captions in bmiTile spell this figure out as text, so a new value has to be changed there
// too.
constexpr double kBmiCutOff = 23;
constexpr double kKgPerPound = 0.45359237;

bool isWhole(double value)
{
    return std::isfinite(value) && value == std::floor(value);
}

// Both ends count as inside: 15 and 400 pass as weights, 14.9 does not.
std::optional<double> inRange(const QString &text, double low, double high)
{
    const auto value = parseDouble(trim(text));
    if (!value || !std::isfinite(*value) || *value < low || *value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<int> ageFromDob(const QString &dob, const QDate &today)
{
    const auto parsed = parseIso8601(trim(dob));
    if (!parsed)
        return std::nullopt;
    const QDate birth = parsed->date();
    int age = today.year() - birth.year();
    // The year difference is one too many until the birthday comes round: born 15 June 2000, on 14
    // June 2024 gives 24 - 1 = 23. Someone born on 29 February turns a year older on 1 March in a
    // common year.
    if (today.month() < birth.month() || (today.month() == birth.month() && today.day() < birth.day()))
        --age;
    return age;
}

QString profileMetaLine(const std::optional<ProfileRecord> &profile, const QDate &today)
{
    if (!profile)
        return {};
    QStringList parts;
    if (profile->sex && !profile->sex->isEmpty())
        parts.append(profile->sex->left(1).toUpper() + profile->sex->mid(1));
    if (profile->dob && !profile->dob->isEmpty()) {
        if (const auto age = ageFromDob(*profile->dob, today))
            parts.append(QString::number(*age) + QStringLiteral(" yrs"));
    }
    parts.append(profileRelationLabel(profile->relation));
    return parts.join(kDot);
}

QString vitalNumberText(double value)
{
    // Wholeness is tested before rounding, so 71.96 is written "72.0", not "72".
    return isWhole(value) ? QString::number(value, 'f', 0) : QString::number(value, 'f', 1);
}

std::optional<double> readingNumber(const ObservationRecord &reading)
{
    if (reading.valueNum)
        return reading.valueNum;
    const QString text = trim(reading.valueReported);
    return text.isEmpty() ? std::nullopt : parseDouble(text);
}

std::optional<double> effectiveHeightCm(const std::optional<ProfileRecord> &profile,
                                        const std::optional<ObservationRecord> &heightReading)
{
    if (heightReading) {
        // A reading outside the limits is passed over rather than clamped, and the profile's
        // height, which only has to be above zero, takes its place.
        const auto cm = LocalStore::heightCmFromObservation(*heightReading);
        if (cm && *cm >= kMinHeightCm && *cm <= kMaxHeightCm)
            return cm;
    }
    if (profile && profile->heightCm && *profile->heightCm > 0)
        return profile->heightCm;
    return std::nullopt;
}

QString vitalWhenSub(const std::optional<ObservationRecord> &reading, const QDate &today)
{
    if (!reading)
        return kTapToSet;
    // The moment becomes local time before its date is taken; otherwise a reading near midnight
    // could land on the wrong side of "today".
    const QDate day = reading->observedAt.toLocalTime().date();
    QString text = day == today ? QStringLiteral("today") : shortMonthYearText(day);
    const QString source = reading->source.value_or(QString());
    // The source is asked before the report id, so a manual reading that also carries a report id
    // says "manual".
    if (source == QLatin1String("health_connect") || source == QLatin1String("healthkit"))
        text += kDot + QStringLiteral("phone");
    else if (source == QLatin1String("manual"))
        text += kDot + QStringLiteral("manual");
    else if (!reading->reportId.isEmpty())
        text += kDot + QStringLiteral("report");
    return text;
}

QString heightValueText(const std::optional<double> &heightCm)
{
    return heightCm ? vitalNumberText(*heightCm) + QStringLiteral(" cm") : kNone;
}

QString heightSub(const std::optional<ObservationRecord> &reading, const std::optional<double> &heightCm,
                  const QDate &today)
{
    if (!heightCm)
        return kTapToSet;
    if (!reading)
        return QStringLiteral("set by you");
    return vitalWhenSub(reading, today);
}

QString weightValueText(const std::optional<ObservationRecord> &reading)
{
    if (!reading)
        return kNone;
    QString unit = trim(reading->unitReported);
    if (unit.isEmpty())
        unit = QStringLiteral("kg");
    const auto number = readingNumber(*reading);
    // Text that is no number is shown as reported, and nothing is converted here, unlike in
    // weightKg.
    const QString text = number ? vitalNumberText(*number) : trim(reading->valueReported);
    if (text.isEmpty())
        return kNone;
    return text + QLatin1Char(' ') + unit;
}

std::optional<double> weightKg(const ObservationRecord &reading)
{
    const auto number = readingNumber(reading);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    const QString unit = trim(reading.unitReported).toLower();
    // A missing unit means kilograms, matching the "kg" that weightValueText adds. For pounds, 160
    // lb gives 160 * 0.45359237, about 72.57 kg.
    if (unit.isEmpty() || unit == QLatin1String("kg"))
        return number;
    if (unit == QLatin1String("lb") || unit == QLatin1String("lbs") || unit == QLatin1String("pound")
        || unit == QLatin1String("pounds"))
        return *number * kKgPerPound;
    if (unit == QLatin1String("g"))
        return *number / 1000;
    return std::nullopt;
}

BmiTile bmiTile(const std::optional<double> &heightCm, const std::optional<ObservationRecord> &weightReading)
{
    const std::optional<double> w = weightReading ? weightKg(*weightReading) : std::nullopt;
    const bool hasHeight = heightCm && *heightCm > 0;
    if (hasHeight && w && *w > 0) {
        const double metres = *heightCm / 100;
        // With 170 cm and 72 kg this is 72 / (1.7 * 1.7), about 24.91, shown as "24.9". A result
        // of 22.96 shows as "23.0" yet keeps the "vs" caption.
        const double bmi = *w / (metres * metres);
        return { QString::number(bmi, 'f', 1),
                 bmi >= kBmiCutOff ? QStringLiteral("above cut-off (23)") : QStringLiteral("vs cut-off 23") };
    }
    if (!heightCm && !w)
        return { kNone, QStringLiteral("needs height + weight") };
    if (!heightCm)
        return { kNone, QStringLiteral("needs height") };
    return { kNone, QStringLiteral("needs weight") };
}

std::optional<double> validWeightInput(const QString &text)
{
    return inRange(text, kMinWeightKg, kMaxWeightKg);
}

std::optional<double> validHeightInput(const QString &text)
{
    return inRange(text, kMinHeightCm, kMaxHeightCm);
}

} // namespace corvane
