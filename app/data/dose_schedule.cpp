/*
 * Converts medicine time lists between JSON and MedTimeSlot values, decides whether a day is due,
 * and builds padded clock texts and slot keys. Reading is lenient: an unusable entry is dropped or
 * given a default while the rest of the list survives. Slots keep the time as written, and
 * parseDoseClock followed by DoseClock::hm brings it to the padded form. The functions share no
 * mutable state.
 */
#include "data/dose_schedule.h"

#include "json_writer.h"
#include "number_text.h"
#include "text_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace corvane {

namespace {

std::optional<QJsonArray> decodedList(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isArray())
            return std::nullopt;
        return document.array();
    }
    case QMetaType::QJsonArray:
        return value.toJsonArray();
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return QJsonArray::fromVariantList(value.toList());
    default:
        return std::nullopt;
    }
}

// The test asks for an amount above 0 because comparisons with NaN are false, which sends NaN to
// the fallback as well.
double amountOf(const QJsonValue &value)
{
    std::optional<double> amount;
    if (value.isDouble())
        amount = value.toDouble();
    else if (value.isString())
        amount = parseDouble(value.toString());
    // A missing, zero or negative amount (or NaN) means one unit.
    return amount && *amount > 0 ? *amount : 1.0;
}

std::optional<int> wholeNumber(const QString &text)
{
    const std::optional<qint64> value = parseInt(text);
    // The range is checked before narrowing, so 3000000000 gives none instead of a wrapped int.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

QString twoDigits(int value)
{
    // Pads but does not cut: 5 becomes "05" and 130 stays "130".
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QList<MedTimeSlot> parseMedTimeSlots(const QVariant &value)
{
    const std::optional<QJsonArray> list = decodedList(value);
    if (!list)
        return {};
    QList<MedTimeSlot> slots;
    for (const QJsonValue element : *list) {
        if (element.isObject()) {
            const QJsonObject object = element.toObject();
            // "time" is consulted when "hm" is absent or null; an "hm" that is present but blank
            // does not fall back to it.
            QJsonValue time = object.value(QStringLiteral("hm"));
            if (time.isNull() || time.isUndefined())
                time = object.value(QStringLiteral("time"));
            const QString hm = time.isNull() || time.isUndefined() ? QString() : trim(jsonValueText(time));
            if (hm.isEmpty())
                continue;
            slots.append({ amountOf(object.value(QStringLiteral("amount"))), hm });
        } else if (element.isString()) {
            const QString hm = trim(element.toString());
            // The colon test applies to bare texts only; an object's time merely has to be
            // non-empty.
            if (!hm.isEmpty() && hm.contains(QLatin1Char(':')))
                slots.append({ 1.0, hm });
        }
    }
    return slots;
}

QString medTimesJson(const QStringList &times, const QList<MedTimeSlot> &slots)
{
    if (slots.isEmpty())
        return OrderedJson::stringArray(times).toCompactText();
    OrderedJson list = OrderedJson::array();
    for (const MedTimeSlot &slot : slots) {
        OrderedJson object = OrderedJson::object();
        object.insert(QStringLiteral("hm"), OrderedJson::string(slot.hm));
        object.insert(QStringLiteral("amount"), OrderedJson::number(slot.amount));
        list.append(std::move(object));
    }
    return list.toCompactText();
}

bool medicationDayIsScheduled(const QDate &day, const QString &daysMask, std::optional<qint64> intervalDays,
                              const std::optional<QDate> &createdOn)
{
    // A missing interval, or one of 1 or less, falls through to the weekday mask.
    if (intervalDays && *intervalDays > 1) {
        // Calendar days, so a daylight-saving change never shifts the rhythm.
        const qint64 count = createdOn.value_or(day).daysTo(day);
        // With creation on the 1st and an interval of 3, the 4th is 3 days on and due, the 5th is
        // not. The sign test is needed because -3 % 3 is also 0, which would make days before
        // creation due. Without a creation day the count is 0, so the day is due.
        return count >= 0 && count % *intervalDays == 0;
    }
    // Qt numbers Monday as 1, so Saturday becomes index 5: "1111100" has a 0 there, and "11111"
    // ends before it. Neither is due.
    const qsizetype weekday = day.dayOfWeek() - 1; // Monday 0
    return weekday < daysMask.size() && daysMask.at(weekday) == QLatin1Char('1');
}

QString DoseClock::hm() const
{
    return twoDigits(hour) + QLatin1Char(':') + twoDigits(minute);
}

std::optional<DoseClock> parseDoseClock(const QString &time)
{
    const QStringList pieces = time.split(QLatin1Char(':'));
    if (pieces.size() < 2)
        return std::nullopt;
    // Pieces after the second are ignored and no clock range is enforced, so "24:30:10" gives hour
    // 24 and minute 30.
    return DoseClock { wholeNumber(pieces.at(0)).value_or(0), wholeNumber(pieces.at(1)).value_or(0) };
}

QString doseSlotKey(const QString &medicationId, const QString &hm)
{
    // The time is joined as given, so "8:05" and "08:05" make different keys; both sides of a
    // match need the same padding.
    return medicationId + QLatin1Char('|') + hm;
}

} // namespace corvane
