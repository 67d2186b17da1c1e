#include "features/import/lab_review.h"

#include "data/local_store.h"
#include "features/import/editable_match.h"
#include "text_util.h"

#include <QSet>

#include <algorithm>

namespace corvane {

namespace {

int reviewRank(const std::optional<QString> &status)
{
    if (status == QLatin1String("review"))
        return 0;
    if (status == QLatin1String("autoAccept"))
        return 2;
    return 1;
}

} // namespace

bool takesWordBoxPath(const std::optional<QList<WordBox>> &boxes)
{
    return boxes && boxes->size() >= 4;
}

void sortForReview(QList<ParsedLabLine> &lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const ParsedLabLine &a, const ParsedLabLine &b) {
        const int rankA = reviewRank(a.status);
        const int rankB = reviewRank(b.status);
        if (rankA != rankB)
            return rankA < rankB;
        return a.score.value_or(0) > b.score.value_or(0);
    });
}

QList<ReviewPanelGroup> groupRowsByPanel(const QList<PanelGroup> &panels, const QList<EditableMatch *> &rows)
{
    QList<ReviewPanelGroup> groups;
    for (const PanelGroup &panel : panels)
        groups.append({ panel.panelCode, panel.panelName, {} });
    for (EditableMatch *row : rows) {
        for (qsizetype i = 0; i < panels.size(); ++i) {
            if (panels.at(i).parameterCodes.contains(row->code)) {
                groups[i].rows.append(row);
                break;
            }
        }
    }
    groups.removeIf([](const ReviewPanelGroup &group) { return group.rows.isEmpty(); });
    return groups;
}

QList<ReviewPanelGroup> groupRowsByPanel(LocalStore &store, const QList<EditableMatch *> &rows)
{
    if (rows.isEmpty())
        return {};
    QStringList codes;
    for (const EditableMatch *row : rows)
        codes.append(row->code);
    return groupRowsByPanel(store.groupParameterCodesByPanel(codes), rows);
}

void saveReviewedPanels(LocalStore &store, const QString &profileId, const QDateTime &collectedAt,
                        const QString &title, const QList<ReviewPanelGroup> &groups, SavedPanels &saved)
{
    const QString prefix = trim(title);
    const bool usePrefix = !prefix.isEmpty() && prefix.toLower() != QLatin1String("imported report");
    QSet<QString> taken;
    for (const ReviewPanelGroup &group : groups) {
        QList<ManualObservationInput> inputs;
        for (const EditableMatch *row : group.rows) {
            if (!row->isSaveable() || taken.contains(row->code))
                continue;
            taken.insert(row->code);
            const RefRangeSnapshot range = row->range.snapshot();
            ManualObservationInput input;
            input.parameterCode = row->code;
            input.valueReported = trim(row->value);
            input.unitReported = trim(row->unit);
            input.refLow = range.low;
            input.refHigh = range.high;
            input.refBands = range.bands;
            input.source = QStringLiteral("manual");
            inputs.append(input);
        }
        if (inputs.isEmpty())
            continue;
        const QString reportTitle
            = usePrefix ? prefix + kDot + group.panelName : group.panelName;
        const std::optional<ReportRecord> report = store.addManualPanel(
            collectedAt, profileId, reportTitle, inputs, std::nullopt, QStringLiteral("import"));
        if (!report)
            continue;
        ++saved.count;
        saved.panelCodes.append(group.panelCode);
        if (!saved.first)
            saved.first = report;
    }
}

QString reviewDateText(const QDateTime &when)
{
    return when.date().toString(QStringLiteral("dd-MM-yyyy"));
}

} // namespace corvane
