/*
 * Turns database rows into profile, report, observation and attachment records, and builds the row
 * for a new profile. Reports and observations go through shared row readers, while profiles and
 * attachments are read column by column here. Flags travel as fixed texts, with one table serving
 * both directions. The last functions order observations by when they were saved and pick the
 * latest for one test.
 */
#include "models.h"

#include "dart_date.h"
#include "data/record_row_readers.h"
#include "data/sql_value.h"

#include <array>
#include <utility>

namespace corvane {

namespace {

// Stored by the flag's index; the order follows ObservationFlag.
const std::array<QString, 6> &flagTexts()
{
    // A flag's numeric value is its position here, so a new flag needs its text at the matching
    // place and a larger array size; reordering would change the meaning of stored texts.
    static const std::array<QString, 6> texts = {
        QStringLiteral("normal"),   QStringLiteral("low"),          QStringLiteral("high"),
        QStringLiteral("abnormal"), QStringLiteral("critical_low"), QStringLiteral("critical_high"),
    };
    return texts;
}

template<typename T>
std::optional<T> changed(bool clear, const std::optional<T> &given, const std::optional<T> &old)
{
    // With "A+" stored, no new value and no clear flag the result is "A+"; a given "B+" replaces
    // it, and the clear flag gives none even alongside "B+".
    if (clear)
        return std::nullopt;
    return given ? given : old;
}

} // namespace

ProfileRecord ProfileRecord::fromRow(const DbRow &row)
{
    // The column kind is checked before real() is called, so a height held as text does not reach
    // the number conversion.
    const DbRow::Kind heightKind = row.kind(QStringLiteral("height_cm"));
    const bool heightIsNumber = heightKind == DbRow::Kind::Integer || heightKind == DbRow::Kind::Real;
    return {
        .id = row.text(QStringLiteral("id")),
        .name = row.text(QStringLiteral("name")),
        .relation = row.text(QStringLiteral("relation")),
        .sex = row.optionalText(QStringLiteral("sex")),
        .dob = row.optionalText(QStringLiteral("dob")),
        .bloodGroup = row.optionalText(QStringLiteral("blood_group")),
        .heightCm = heightIsNumber ? std::optional(row.real(QStringLiteral("height_cm"))) : std::nullopt,
    };
}

DbRow ProfileRecord::toRow(const QString &hlc, qint64 nowMs) const
{
    // Meant for inserting: color and notes are null, is_primary is 0 and both times equal nowMs,
    // so writing this over an existing row would reset them.
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("name"), name },
        { QStringLiteral("relation"), relation },
        { QStringLiteral("sex"), nullableValue(sex) },
        { QStringLiteral("dob"), nullableValue(dob) },
        { QStringLiteral("blood_group"), nullableValue(bloodGroup) },
        { QStringLiteral("height_cm"), nullableValue(heightCm) },
        { QStringLiteral("color"), QVariant() },
        { QStringLiteral("is_primary"), qint64(0) },
        { QStringLiteral("notes"), QVariant() },
        { QStringLiteral("created_at"), nowMs },
        { QStringLiteral("updated_at"), nowMs },
        { QStringLiteral("hlc"), hlc },
        { QStringLiteral("deleted"), qint64(0) },
    };
}

ProfileRecord ProfileRecord::copyWith(const QString &newName, const ProfileChanges &changes) const
{
    return {
        .id = id,
        .name = newName,
        .relation = changes.relation.value_or(relation),
        .sex = changed(changes.clearSex, changes.sex, sex),
        .dob = changed(changes.clearDob, changes.dob, dob),
        .bloodGroup = changed(changes.clearBloodGroup, changes.bloodGroup, bloodGroup),
        .heightCm = changed(changes.clearHeightCm, changes.heightCm, heightCm),
    };
}

ReportRecord ReportRecord::fromRow(const DbRow &row)
{
    return ReportRowReader<DbRow>(row).read(row);
}

ObservationRecord ObservationRecord::fromRow(const DbRow &row, const std::optional<QString> &catalogName)
{
    // The lookup ignores the code it is asked about and returns the given name, so the caller must
    // have found that name for this very row.
    return ObservationRowReader<DbRow>(row).read(
        row, [&catalogName](const QString &) { return catalogName; }, &decodeRefBandsJson);
}

AttachmentRecord AttachmentRecord::fromRow(const DbRow &row)
{
    // Not carried, but a row without an owner is malformed.
    (void)row.text(QStringLiteral("owner_id"));
    // Without a created_at the record gets an invalid QDateTime, not the epoch.
    const std::optional<qint64> created = row.optionalInteger(QStringLiteral("created_at"));
    return {
        .id = row.text(QStringLiteral("id")),
        .ownerType = row.text(QStringLiteral("owner_type")),
        .sha256 = row.text(QStringLiteral("sha256")),
        .mime = row.text(QStringLiteral("mime")),
        .byteSize = row.integer(QStringLiteral("byte_size")),
        .fileName = row.optionalText(QStringLiteral("file_name")),
        .createdAt = created ? fromEpochMs(*created) : QDateTime(),
    };
}

QString flagToDb(ObservationFlag flag)
{
    // at() throws std::out_of_range for a value beyond the table.
    return flagTexts().at(static_cast<std::size_t>(flag));
}

std::optional<ObservationFlag> flagFromDb(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const auto &texts = flagTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == *text)
            return static_cast<ObservationFlag>(i);
    }
    return std::nullopt;
}

bool savedLater(const ObservationRecord &a, const ObservationRecord &b)
{
    // Pairs compare the save stamp first and the observation time only on a tie: stamp 200 dated
    // Monday is later than stamp 100 dated Friday. Two equal pairs give false in both directions.
    return std::pair(a.savedAt, a.observedAt.toMSecsSinceEpoch())
        > std::pair(b.savedAt, b.observedAt.toMSecsSinceEpoch());
}

const ObservationRecord *lastSavedObservation(const QList<ObservationRecord> &observations,
                                              const QString &profileId, const QString &code)
{
    // The result points into the caller's list, so it is valid only while that list lives and is
    // not changed.
    const ObservationRecord *last = nullptr;
    for (const ObservationRecord &observation : observations) {
        if (observation.profileId == profileId
            && observation.parameterCode.compare(code, Qt::CaseInsensitive) == 0
            && (!last || savedLater(observation, *last)))
            last = &observation;
    }
    return last;
}

} // namespace corvane
