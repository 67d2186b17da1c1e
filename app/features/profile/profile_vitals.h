#pragma once

#include "data/models.h"

#include <QDate>
#include <QString>

#include <optional>

namespace corvane {

// The texts of the profile page's header: the meta line under the name and
// the blood group, height, weight and BMI tiles. Pure functions of the
// profile, its latest readings and today's date.

// Whole years since the date of birth (any ISO 8601 date); none when it
// does not parse.
std::optional<int> ageFromDob(const QString &dob, const QDate &today);

// "Female · 34 yrs · Self": the sex with its first letter upper-cased, the
// age and always the relation label. Empty without a profile.
QString profileMetaLine(const std::optional<ProfileRecord> &profile, const QDate &today);

// A vital as the tiles and dialogs write it: "72" when whole, else "72.5".
QString vitalNumberText(double value);

// The reading's number: its numeric value, else its reported text parsed.
std::optional<double> readingNumber(const ObservationRecord &reading);

// A height reading from 50 to 280 cm, else the profile's own height.
std::optional<double> effectiveHeightCm(const std::optional<ProfileRecord> &profile,
                                        const std::optional<ObservationRecord> &heightReading);

// "today" or "Mar 2024", with " · phone", " · manual" or " · report" after
// it; "tap to set" without a reading.
QString vitalWhenSub(const std::optional<ObservationRecord> &reading, const QDate &today);

// "172 cm", "172.5 cm" or "—".
QString heightValueText(const std::optional<double> &heightCm);
QString heightSub(const std::optional<ObservationRecord> &reading, const std::optional<double> &heightCm,
                  const QDate &today);

// The reading's own text: "72 kg", "160 lb", or "—".
QString weightValueText(const std::optional<ObservationRecord> &reading);

// The reading in kilograms: kg (or no unit) as it is, lb, lbs, pound(s) and
// g converted; none for any other unit or no number.
std::optional<double> weightKg(const ObservationRecord &reading);

struct BmiTile
{
    QString value;
    QString sub;

    friend bool operator==(const BmiTile &, const BmiTile &) = default;
};

// "24.9" with "above cut-off (23)" or "vs cut-off 23", the cut-off judged on
// the unrounded figure; "—" with what is missing otherwise.
BmiTile bmiTile(const std::optional<double> &heightCm, const std::optional<ObservationRecord> &weightReading);

// What the weight and height dialogs accept: 15–400 kg and 50–280 cm.
std::optional<double> validWeightInput(const QString &text);
std::optional<double> validHeightInput(const QString &text);

} // namespace corvane
