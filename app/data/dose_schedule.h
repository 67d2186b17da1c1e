#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace corvane {

// Every weekday, Monday first.
inline const QString kEveryDayMask = QStringLiteral("1111111");

// One entry of a schedule's time list: the units per dose and the time of
// day as written ("08:00", "8:00"), trimmed.
struct MedTimeSlot
{
    double amount = 1.0;
    QString hm {};

    friend bool operator==(const MedTimeSlot &, const MedTimeSlot &) = default;
};

// Reads a time list: JSON text, or an already decoded list (QJsonArray or
// QVariantList). Objects give their "hm" (or "time") and "amount" (1 when
// unreadable or not above 0); bare texts with a colon give amount 1. Anything
// unreadable gives no slots.
QList<MedTimeSlot> parseMedTimeSlots(const QVariant &value);

// The stored time list: [{"hm":"08:00","amount":1.0},…] when slots are given,
// else the bare texts ["08:00",…].
QString medTimesJson(const QStringList &times, const QList<MedTimeSlot> &slots);

// Whether a medicine is due on a day. An interval above 1 means every n-th
// day from the creation day (the day itself anchors when it is unknown) and
// the mask is not consulted; otherwise the mask, Monday first, decides, and
// a short mask leaves the missing weekdays not due.
bool medicationDayIsScheduled(const QDate &day, const QString &daysMask, std::optional<qint64> intervalDays,
                              const std::optional<QDate> &createdOn);

// The hour and minute of a time text: its first two pieces around ":", each
// 0 when not a whole number. None with fewer than two pieces.
struct DoseClock
{
    int hour = 0;
    int minute = 0;

    // Two digits each: "08:05"; an overflowing hour keeps its value ("24:30").
    QString hm() const;
};
std::optional<DoseClock> parseDoseClock(const QString &time);

// Where today's doses meet the dose log: "<medicine id>|08:05".
QString doseSlotKey(const QString &medicationId, const QString &hm);

} // namespace corvane
