/*
 * Turns the text typed into the medicine form into labels, counts, dose slots and a restock alert
 * day. The functions keep no state between calls, apart from two option lists built once, and a
 * caller passes in today's date where it matters. Text goes through the small readers first, which
 * return none for input that does not read, and each caller picks its own fallback. Dose rows feed
 * both the stored slots and the units per day, and the latter sets how long the stock lasts in the
 * restock plan.
 */
#include "features/medicines/medicine_editor_logic.h"

#include "dart_date.h"
#include "data/care_records.h"
#include "number_text.h"
#include "text_util.h"
#include "widgets/date_text.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

struct FormRow
{
    const char *value;
    const char *label;
    const char *unit;
    const char *stockLabel;
};

// One row per form, so the unit, the label and the stock label cannot drift apart. The row order
// is also the order of the options offered.
constexpr FormRow kForms[] = {
    { "tablet", "Tablet", "tablets", "Tablets left (optional)" },
    { "capsule", "Capsule", "capsules", "Capsules left (optional)" },
    { "syrup", "Syrup", "ml", "ml left (optional)" },
    { "tube", "Tube / cream", "applications", "Stock left (optional)" },
    { "drops", "Drops", "drops", "Drops left (optional)" },
    { "injection", "Injection", "doses", "Stock left (optional)" },
    { "inhaler", "Inhaler", "puffs", "Stock left (optional)" },
    { "other", "Other", "units", "Stock left (optional)" },
};

// Matches the stored value exactly, including case. The result points into the constant table, so
// it stays valid; callers must handle nullptr for a form outside it.
const FormRow *formRow(const QString &form)
{
    for (const FormRow &row : kForms) {
        if (form == QLatin1String(row.value))
            return &row;
    }
    return nullptr;
}

// Only a count of exactly 1 drops the "s", so 0 gives "0 days".
QString plural(qint64 count, const QString &word)
{
    return QString::number(count) + QLatin1Char(' ') + word + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QString doseUnitForForm(const QString &form)
{
    const FormRow *row = formRow(form);
    return QLatin1String(row ? row->unit : "units");
}

QString dosageFormLabel(const QString &form)
{
    const FormRow *row = formRow(form);
    return row ? QString::fromLatin1(row->label) : form;
}

QString stockFieldLabel(const QString &form)
{
    const FormRow *row = formRow(form);
    return QLatin1String(row ? row->stockLabel : "Stock left (optional)");
}

const QList<DosageFormOption> &dosageFormOptions()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const QList<DosageFormOption> options = [] {
        QList<DosageFormOption> list;
        for (const FormRow &row : kForms)
            list.append({ QLatin1String(row.value), QLatin1String(row.label) });
        return list;
    }();
    return options;
}

const QStringList &medicineKinds()
{
    static const QStringList kinds { QStringLiteral("allopathic"), QStringLiteral("ayurvedic"),
                                     QStringLiteral("homeopathic"), QStringLiteral("supplement"),
                                     QStringLiteral("other") };
    return kinds;
}

QString paddedDayMask(const QString &mask)
{
    // Cuts first, then pads on the right, so "11" becomes "1100000". Callers can then compare the
    // whole mask with a fixed seven-character pattern.
    return mask.left(7).leftJustified(7, QLatin1Char('0'));
}

int selectedDayCount(const QString &mask)
{
    // Only '1' counts as a chosen day; any other character reads as off.
    return int(paddedDayMask(mask).count(QLatin1Char('1')));
}

QString freqSummary(FreqMode mode, const QString &daysMask, const QString &intervalText)
{
    switch (mode) {
    case FreqMode::daily:
        return QStringLiteral("Taken every day — off days none.");
    case FreqMode::interval: {
        // Text that does not read as a whole number is described as every 2 days.
        const qint64 n = parseInt(trim(intervalText)).value_or(2);
        return QStringLiteral("Taken every ") + QString::number(n)
            + QStringLiteral(" days from course start — other days show ×.");
    }
    case FreqMode::specific:
        break;
    }
    const QString mask = paddedDayMask(daysMask);
    const int count = selectedDayCount(mask);
    if (count == 0)
        return QStringLiteral("Pick at least one day.");
    if (count == 1)
        return QStringLiteral("Once a week on the day you selected — other days show ×.");
    // Must come before the test for two days, because the weekend mask also has a count of 2 and
    // would get the general wording.
    if (mask == QStringLiteral("0000011"))
        return QStringLiteral("Weekends only — weekdays show ×.");
    if (count == 2)
        return QStringLiteral("Twice a week on selected days — other days show ×.");
    if (mask == QStringLiteral("1111100"))
        return QStringLiteral("Weekdays (Mon–Fri) — weekends show ×.");
    return QString::number(count)
        + QStringLiteral(" days a week — unselected days show × on the month track.");
}

std::optional<qint64> readEditorCount(const QString &text)
{
    const std::optional<qint64> value = parseInt(trim(text));
    if (!value)
        return std::nullopt;
    // Zero and negative numbers pass through, so callers check the lower bound themselves; 50000
    // comes back as 36500.
    return std::clamp(*value, -kMaxEditorCount, kMaxEditorCount);
}

std::optional<double> readDoseAmount(const QString &text)
{
    const std::optional<double> value = parseDouble(trim(text));
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// Adds up the amounts of the rows whose time has a colon, with an unreadable amount adding 0.
// Amounts of 1 and 0.5 sum to 1.5, which rounds up to 2.
qint64 unitsPerDay(const QList<DoseRowText> &rows)
{
    double sum = 0;
    for (const DoseRowText &row : rows) {
        if (trim(row.hm).contains(QLatin1Char(':')))
            sum += readDoseAmount(row.amount).value_or(0);
    }
    // A day without a positive total still counts as 1, which keeps the division in planRestock
    // away from zero.
    if (!(sum > 0))
        return 1;
    // The cap is applied while the sum is still a double, since converting a value too large for
    // qint64 would be undefined.
    return std::clamp<qint64>(qint64(std::ceil(std::min(sum, double(kMaxEditorCount)))), 1, kMaxEditorCount);
}

QList<MedTimeSlot> doseSlotsOf(const QList<DoseRowText> &rows)
{
    QList<MedTimeSlot> slots;
    for (const DoseRowText &row : rows) {
        const QString hm = trim(row.hm);
        // The colon is the only test of the time here; whether it parses is left to
        // repeatedDoseTime, which skips times that do not.
        if (!hm.contains(QLatin1Char(':')))
            continue;
        const double amount = readDoseAmount(row.amount).value_or(1);
        slots.append({ amount > 0 ? amount : 1.0, hm });
    }
    return slots;
}

// Compares the normalised key rather than the typed text, and returns the later row's time as
// typed: with "8:00" then "08:00" the result is "08:00".
std::optional<QString> repeatedDoseTime(const QList<DoseRowText> &rows)
{
    QSet<QString> seen;
    for (const MedTimeSlot &slot : doseSlotsOf(rows)) {
        const std::optional<QTime> time = parseStoredTime(slot.hm);
        if (!time)
            continue;
        if (seen.contains(storedTimeKey(*time)))
            return slot.hm;
        seen.insert(storedTimeKey(*time));
    }
    return std::nullopt;
}

// Works out up to two dates, the day stock runs out and the visit, then counts the alert days back
// from whichever applies. With 30 units, 2 a day and 3 alert days, stock lasts 15 days and the
// alert falls 12 days from today.
RestockPlan planRestock(RestockMode mode, const QString &pillsText, const QString &alertDaysText,
                        const std::optional<QString> &followUpYmd, const QList<DoseRowText> &rows,
                        const QDate &today)
{
    // These modes do not calculate a day, so the empty plan leaves the restock field as it was.
    if (mode == RestockMode::none || mode == RestockMode::date)
        return {};
    const std::optional<qint64> pills = readEditorCount(pillsText);
    const qint64 alert = readEditorCount(alertDaysText).value_or(3);

    std::optional<QDate> visit;
    if (mode == RestockMode::nextVisit && followUpYmd) {
        const QStringList parts = followUpYmd->split(QLatin1Char('-'));
        if (parts.size() == 3) {
            const auto year = parseInt(parts.at(0));
            const auto month = parseInt(parts.at(1));
            const auto day = parseInt(parts.at(2));
            // A part that does not read gives an invalid date, and so no visit, which sends
            // nextVisit down the stock-only path below.
            const QDate date = year && month && day ? QDate(int(*year), int(*month), int(*day)) : QDate();
            if (date.isValid())
                visit = date;
        }
    }

    std::optional<qint64> days;
    std::optional<QDate> runOut;
    if (pills && *pills >= 1) {
        // Whole-number division drops a part day: 31 units at 2 a day count as 15 days.
        days = *pills / unitsPerDay(rows);
        runOut = today.addDays(*days);
    }

    RestockPlan plan;
    // Without a usable visit, the plan rests on stock alone. If there is no stock count either,
    // both the alert and the note stay empty.
    if (mode != RestockMode::nextVisit || !visit) {
        if (runOut) {
            plan.alertOn = runOut->addDays(-alert);
            plan.note = QStringLiteral("About ") + plural(*days, QStringLiteral("day"))
                + QStringLiteral(" of stock at this dose.");
        }
    } else if (!runOut) {
        plan.alertOn = visit->addDays(-alert);
        plan.note = QStringLiteral("Reminder ")
            + (alert < 1 ? QStringLiteral("on")
                         : plural(alert, QStringLiteral("day")) + QStringLiteral(" before"))
            + QStringLiteral(" this visit.");
    } else {
        // The earlier date wins: stock ending in 15 days and a visit in 10, with 3 alert days, put
        // the alert 7 days from today.
        plan.alertOn = std::min(*runOut, *visit).addDays(-alert);
        plan.note = QStringLiteral("Alert before stock runs out or the visit.");
    }
    return plan;
}

QList<FollowUpOption> upcomingFollowUps(const QList<VisitRecord> &visits, const QDate &today)
{
    QList<FollowUpOption> options;
    for (const VisitRecord &visit : visits) {
        const QString text = trim(visit.followUpDate.value_or(QString()));
        if (text.isEmpty())
            continue;
        const QStringList parts = text.split(QLatin1Char('-'));
        if (parts.size() != 3)
            continue;
        const auto year = parseInt(parts.at(0));
        const auto month = parseInt(parts.at(1));
        const auto day = parseInt(parts.at(2));
        if (!year || !month || !day)
            continue;
        // The values are clamped before they are narrowed to int, so a very long number cannot
        // wrap into a different date.
        const QDate date = lenientDate(int(std::clamp<qint64>(*year, -9999, 9999)),
                                       int(std::clamp<qint64>(*month, -120000, 120000)),
                                       int(std::clamp<qint64>(*day, -3650000, 3650000)));
        // A visit dated today is kept; only earlier days are dropped.
        if (!date.isValid() || date < today)
            continue;
        const QString provider = trim(visit.providerName.value_or(QString()));
        options.append({ dayKey(date),
                         (provider.isEmpty() ? QStringLiteral("Follow-up") : provider) + QStringLiteral(" · ")
                             + dayMonthYearText(date) });
    }
    // Sorting the "yyyy-MM-dd" keys as text puts the days in date order. The sort is stable, so
    // visits on the same day keep their input order and the first of them supplies the label.
    std::stable_sort(options.begin(), options.end(),
                     [](const FollowUpOption &a, const FollowUpOption &b) { return a.dateYmd < b.dateYmd; });
    QList<FollowUpOption> unique;
    for (const FollowUpOption &option : options) {
        // Equal days are neighbours after the sort, so comparing with the last kept option is
        // enough to find duplicates.
        if (unique.isEmpty() || unique.constLast().dateYmd != option.dateYmd)
            unique.append(option);
    }
    return unique;
}

} // namespace corvane
