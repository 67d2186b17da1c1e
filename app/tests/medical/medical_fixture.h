/*
 * Gives the medical tests readable failure output and a store that already holds one profile.
 * GoogleTest finds a PrintTo overload through the namespace of the value's type, which is why the
 * Qt ones stand outside corvane and the others inside it. The fixture takes the store and the
 * clock from StoreFixture; its helpers add medicines and schedules through the store, but can also
 * read table rows directly.
 */
#pragma once

#include "support/store_fixture.h"

#include "data/adherence.h"
#include "data/database.h"

#include <ostream>

// Readable failure messages for the values these tests compare.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// A null prints as null and other values by their text alone, so the number 1 and the text "1"
// look the same in a message.
inline void PrintTo(const QVariant &value, std::ostream *out)
{
    *out << (value.isNull() ? std::string("null") : value.toString().toStdString());
}

namespace corvane {

inline void PrintTo(const MedicalItem &item, std::ostream *out)
{
    const auto text = [](const auto &value) {
        // The branch is chosen at compile time because a qint64 has no toStdString and
        // std::to_string takes no QString; an ordinary if would have to compile both.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::optional<qint64>>)
            return value ? std::to_string(*value) : std::string("none");
        else
            return value ? value->toStdString() : std::string("none");
    };
    *out << "{" << item.id.toStdString() << ", " << item.title.toStdString() << ", " << text(item.subtitle)
         << ", kind " << text(item.kind) << ", strength " << text(item.strength) << ", instructions "
         << text(item.instructions) << ", pills " << text(item.pillCount) << ", restock "
         << text(item.restockOn) << ", prescribed as " << text(item.prescribedAs) << ", visit "
         << text(item.visitId) << ", form " << text(item.dosageForm) << ", end " << text(item.endDate) << "}";
}

// The ISO format leaves out milliseconds, so two slots that differ only there print alike.
inline void PrintTo(const MedicationDoseSlot &dose, std::ostream *out)
{
    *out << "{" << dose.medicationId.toStdString() << ", " << dose.name.toStdString() << ", "
         << dose.kind.toStdString() << ", " << dose.hm.toStdString() << ", "
         << dose.scheduledAt.toString(Qt::ISODate).toStdString() << ", "
         << dose.strength.value_or(QStringLiteral("none")).toStdString() << ", "
         << dose.status.value_or(QStringLiteral("none")).toStdString() << "}";
}

inline void PrintTo(const MedicationScheduleInfo &info, std::ostream *out)
{
    *out << "{" << info.medicationId.toStdString() << ", " << info.medName.toStdString() << ", "
         << info.medKind.toStdString() << ", [" << info.times.join(QStringLiteral(", ")).toStdString()
         << "], " << info.medStrength.value_or(QStringLiteral("none")).toStdString() << "}";
}

// An open store with one profile; the clock stands on Monday 11 March 2024, 09:00.
class MedicalFixture : public StoreFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first, since adding the profile needs the store it opens.
        StoreFixture::SetUp();
        profileId = addProfile(QStringLiteral("Asha")).id;
    }

    static QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
    {
        // Local time, as QDateTime takes it when no zone is given.
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
    }

    QString addMedicine(const QString &name, const std::optional<QString> &endDate = std::nullopt,
                        const std::optional<QString> &profile = std::nullopt)
    {
        // Without a profile the medicine goes to profileId. The kind is fixed, and expected values
        // in the tests rely on "allopathic".
        return store->addMedication(
            profile.value_or(profileId),
            { .name = name, .kind = QStringLiteral("allopathic"), .endDate = endDate });
    }

    // A medicine with one schedule of the given times.
    QString addScheduledMedicine(const QString &name, const QStringList &times,
                                 const MedicationScheduleOptions &options = {})
    {
        const QString id = addMedicine(name);
        store->addMedicationSchedule(id, times, options);
        return id;
    }

    // The write stamp a row gets at a time.
    static QString hlcOf(qint64 ms) { return QString::number(ms) + QStringLiteral("-0-local"); }

    QList<DbRow> rows(const QString &sql, const QVariantList &args = {})
    {
        // Plain SQL sees soft-deleted rows too, which the store's lists leave out.
        return store->db().queryRows(sql, args);
    }

    // "2024-03-11 done" per day, in order.
    static QStringList stateLines(const DoseDayStates &states)
    {
        QStringList lines;
        for (const auto &[day, state] : states)
            lines.append(day + QLatin1Char(' ') + doseDayStateName(state));
        return lines;
    }

    // The states alone, in order, joined by spaces.
    static QString stateWords(const DoseDayStates &states)
    {
        QStringList words;
        for (const auto &[day, state] : states)
            words.append(doseDayStateName(state));
        return words.join(QLatin1Char(' '));
    }

    static QStringList ids(const QList<MedicalItem> &items)
    {
        // Keeps the order of the items, so comparing the ids also checks the sorting.
        QStringList list;
        for (const MedicalItem &item : items)
            list.append(item.id);
        return list;
    }

    QString profileId;
};

} // namespace corvane
