/*
 * Turns stored medicine rows into display items and decides whether a course is still running. One
 * fixed table of kinds serves both the check of a stored kind and its label. The end-day test goes
 * from text to a local calendar day and then to a comparison with the day the caller passes in, so
 * the result depends on no clock read here.
 */
#include "data/medical_models.h"

#include "dart_date.h"
#include "text_util.h"

#include <array>

namespace corvane {

namespace {

const QString kOtherKind = QStringLiteral("other");

struct KindLabel
{
    QString kind;
    QString label;
};

const std::array<KindLabel, 5> &kindLabels()
{
    static const std::array<KindLabel, 5> labels = { {
        { QStringLiteral("allopathic"), QStringLiteral("Allopathic") },
        { QStringLiteral("ayurvedic"), QStringLiteral("Ayurvedic / AYUSH") },
        { QStringLiteral("homeopathic"), QStringLiteral("Homeopathic") },
        { QStringLiteral("supplement"), QStringLiteral("Supplement") },
        { kOtherKind, QStringLiteral("Other") },
    } };
    return labels;
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The label always comes first, so the line is never empty. Kind "supplement", strength "500 mg"
// and 12 pills give "Supplement · 500 mg · 12 left".
QString summaryLine(const MedicalItem &item)
{
    QStringList parts { medicationKindLabel(item.kind) };
    if (hasText(item.strength))
        parts.append(*item.strength);
    if (hasText(item.prescribedAs))
        parts.append(QStringLiteral("prescribed as ") + *item.prescribedAs);
    // Tests for presence, not for a value above zero: an empty box shows "0 left".
    if (item.pillCount)
        parts.append(QString::number(*item.pillCount) + QStringLiteral(" left"));
    if (hasText(item.restockOn))
        parts.append(QStringLiteral("restock ") + *item.restockOn);
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace

MedicalItem MedicalItem::fromMedicationRow(const DbRow &row)
{
    MedicalItem item {
        .id = row.text(QStringLiteral("id")),
        .title = row.text(QStringLiteral("name")),
        .kind = row.optionalText(QStringLiteral("kind")),
        .strength = row.optionalText(QStringLiteral("strength")),
        .instructions = row.optionalText(QStringLiteral("instructions")),
        .pillCount = row.optionalInteger(QStringLiteral("pill_count")),
        .restockOn = row.optionalText(QStringLiteral("restock_on")),
        .prescribedAs = row.optionalText(QStringLiteral("prescribed_as")),
        .visitId = row.optionalText(QStringLiteral("visit_id")),
        .dosageForm = row.optionalText(QStringLiteral("dosage_form")),
        .endDate = row.optionalText(QStringLiteral("end_date")),
    };
    // Set last, because the summary is built from the fields filled in above.
    item.subtitle = summaryLine(item);
    return item;
}

bool MedicalItem::isActiveCourse(const QDate &today) const
{
    return medicationIsCurrent(endDate, today);
}

QString MedicalItem::courseStatus(const QDate &today) const
{
    return isActiveCourse(today) ? QStringLiteral("active") : QStringLiteral("completed");
}

// An unmarked dose has no status, which equals neither text, so it is not done.
bool MedicationDoseSlot::isDone() const
{
    return status == QStringLiteral("taken") || status == QStringLiteral("skipped");
}

QString medicationKindOrOther(const QString &kind)
{
    for (const KindLabel &known : kindLabels()) {
        // Exact comparison: "Allopathic" with a capital does not match and ends as "other".
        if (known.kind == kind)
            return kind;
    }
    return kOtherKind;
}

QString medicationKindLabel(const std::optional<QString> &kind)
{
    if (kind) {
        for (const KindLabel &known : kindLabels()) {
            if (known.kind == *kind)
                return known.label;
        }
    }
    return QStringLiteral("Medicine");
}

std::optional<QDate> medicationEndDay(const std::optional<QString> &endDate)
{
    if (!endDate)
        return std::nullopt;
    const QString text = trim(*endDate);
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> parsed = parseIso8601(text);
    if (!parsed)
        return std::nullopt;
    // A time with an offset can fall on another local day: "2024-03-01T22:00:00Z" is 2 March at
    // UTC+5:30.
    return parsed->toLocalTime().date();
}

bool medicationIsCurrent(const std::optional<QString> &endDate, const QDate &today)
{
    const std::optional<QDate> endDay = medicationEndDay(endDate);
    // The end day itself still counts: "2024-03-10" is current on 10 March and completed on 11
    // March.
    return !endDay || *endDay >= today;
}

} // namespace corvane
