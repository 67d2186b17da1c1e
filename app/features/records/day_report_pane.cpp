/*
 * Lays out one day's reports as a single card, once, in the constructor; there is no way to update
 * it, so a caller builds a new pane when the data changes. The ids of the given reports select the
 * values from the store, the flagged ones are picked out of those, and heading, tiles and table
 * all draw on these same two lists.
 */
#include "features/records/day_report_pane.h"

#include "dart_date.h"
#include "features/records/report_values.h"
#include "features/records/value_table.h"
#include "text_util.h"
#include "widgets/date_text.h"
#include "widgets/report_title.h"
#include "widgets/stat_tile.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QSet>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Without an accent the tile is given none. The tile has no parent yet; the layout it is added to
// takes care of that.
StatTile *tile(const QString &caption, const QString &value, const QString &detail,
               std::optional<LumenaryColors::Token> accent = std::nullopt)
{
    auto *stat = new StatTile(caption, value);
    stat->setAccent(accent);
    stat->setDetail(detail);
    return stat;
}

} // namespace

DayReportPane::DayReportPane(const LocalStore &store, const QString &dayKey,
                             const QList<ReportRecord> &reports, QWidget *parent)
    : Card(parent)
    , _dayKey(dayKey)
{
    // A set for the lookup of values, beside a list of titles that keeps the order of the reports
    // and any titles that repeat.
    QSet<QString> ids;
    QStringList titles;
    for (const ReportRecord &report : reports) {
        ids.insert(report.id);
        titles.append(displayReportTitle(report.title));
    }
    const QList<ObservationRecord> values = reportValues(store, ids);
    const QList<ObservationRecord> flagged = flaggedValues(values);
    const auto day = parseDayKey(dayKey);
    // A key that does not parse is shown as it stands, so the line never lacks its day.
    const QString dayText = day ? dayMonthYearText(*day) : dayKey;
    const QString packages = countText(reports.size(), QStringLiteral("package"));
    setAccessibleName(QStringLiteral("Complete report"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(0);
    auto *heading = new TextLabel(QStringLiteral("Complete report"), TextRole::HeadlineMedium);
    heading->setPixelSize(24);
    column->addWidget(heading);
    column->addSpacing(6);
    column->addWidget(new TextLabel(dayText + kDot + packages + kDot + QString::number(values.size())
                                        + QStringLiteral(" values"),
                                    TextRole::BodyMedium));
    column->addSpacing(2);
    auto *merged = new TextLabel(QStringLiteral("Merged from ") + titles.join(QStringLiteral(", ")),
                                 TextRole::BodySmall);
    // The titles of all the reports run together here, so the line has to be able to grow
    // downwards.
    merged->setWordWrap(true);
    column->addWidget(merged);
    column->addSpacing(16);

    // Orange appears only with at least one flagged value; with none the tile gets no accent.
    const auto accent = flagged.isEmpty() ? std::nullopt : std::optional(LumenaryColors::Token::Orange);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    // The equal stretch of 1 gives the three tiles the same share of the width.
    tiles->addWidget(
        tile(QStringLiteral("Values"), QString::number(values.size()), QStringLiteral("all on this day")), 1);
    tiles->addWidget(
        tile(QStringLiteral("Flagged"), QString::number(flagged.size()), flaggedNamesText(flagged), accent),
        1);
    // The number counts every report, but at most two titles fit below it: three reports show 3
    // and the first two titles. A shorter list is simply taken whole.
    tiles->addWidget(
        tile(QStringLiteral("Packages"), QString::number(reports.size()), titles.mid(0, 2).join(kDot)), 1);
    column->addLayout(tiles);
    column->addSpacing(20);
    column->addWidget(
        new ValueTable(values, ValueTable::Form::Narrow, QStringLiteral("No values on this day.")));
    // Takes up the spare height, so the content stays at the top of a tall card.
    column->addStretch(1);
}

} // namespace corvane
