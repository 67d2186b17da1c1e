#pragma once

#include "data/catalog_queries.h"
#include "data/db_row.h"
#include "data/habits_notes_store.h"
#include "data/models.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

class InteractiveTrendChart;
class LocalStore;

// The period of readings the trend panel shows.
enum class TrendRange { y1, y3, all };

// What a page hands the trend panel.
struct TrendPanelConfig
{
    QString parameterCode {};
    QString displayName {};
    bool showHistory = false;
    bool showRangeSelector = false;
    bool compact = true;
    std::function<void(const ObservationRecord &)> onEditReading {}; // no edit button without it
    std::function<void()> onAddResult {}; // no add button without it
};

// What the panel derives from the store on every build.
namespace trend_panel {

// Local midnight of the same day one or three calendar years back (a
// 29 February the earlier year lacks becomes 1 March); invalid for all.
QDateTime rangeCutoff(TrendRange range, const QDate &today);
// The readings of the range, oldest first; one exactly at the cut-off stays.
QList<ObservationRecord> seriesOf(const QList<ObservationRecord> &readings, TrendRange range, const QDate &today);
// The reading with that id when the series has it, else the newest.
std::optional<ObservationRecord> selectedOf(const QList<ObservationRecord> &series,
                                            const std::optional<QString> &selectedId);

struct SummaryCard
{
    QString value;
    QString subLine; // empty: none
};
struct Summary
{
    SummaryCard highest;
    SummaryCard lowest;
    SummaryCard tests;
};
// "Highest" and "Lowest" among the numeric readings (the earlier one wins a
// tie), and how many readings there are since which year.
Summary summaryOf(const QList<ObservationRecord> &series);

// "Lab 3.5-5.0", "Lab --5.0", "Lab 3.5--", or "No printed range on this reading".
QString rangeBoundsLabel(const ObservationRecord &reading);
// "Range as printed · " and the report's title, when it has one.
QString rangeAttribution(const ObservationRecord &reading, const QList<ReportRecord> &reports);
// "2024-03-01 → 2024-03-05" for a period, the day for a day note, else "undated".
QString noteWhen(const DbRow &note);
// The body when it has one, else the title, else "Note".
QString noteText(const DbRow &note);
// "often_tested_with" as catalogue names joined by " · "; the text as it
// stands when it names no code.
QString oftenTestedWithNames(const QString &codes, CatalogQueries &catalog);

} // namespace trend_panel

// What the "New note" dialog collects about when a note applies.
class NoteDraft
{
public:
    NoteDraft(const QDate &day, const QDate &today);

    QString kind() const { return _kind; } // "day" or "period"
    QDate start() const { return _start; }
    QDate end() const { return _end; }
    QDate earliest() const { return QDate(2000, 1, 1); }
    QDate latest() const { return _today.addDays(365); }

    void setKind(const QString &kind);
    void pickStart(const QDate &day);
    void pickEnd(const QDate &day);

    // The note to store, or none when both texts are blank.
    std::optional<NoteInput> toNote(const QString &title, const QString &text, const QString &parameterCode) const;

private:
    QString _kind = QStringLiteral("day");
    QDate _start;
    QDate _end;
    QDate _today;
};

// One test for the active profile: the selected reading and its printed
// range, the interactive chart, Highest/Lowest/Tests, the notes and habits
// linked to the chart, the saved results and the catalogue's "About this
// test". It reads the store whenever it is rebuilt and never listens to it.
class TrendPanel : public QWidget
{
    Q_OBJECT

public:
    TrendPanel(LocalStore &store, const TrendPanelConfig &config, QWidget *parent = nullptr);

    // The parent's rebuild: annotations and texts load again for another
    // test or another active profile.
    void setConfig(const TrendPanelConfig &config);
    const TrendPanelConfig &config() const { return _config; }
    void rebuild();

    TrendRange range() const { return _range; }
    void setRange(TrendRange range);
    const std::optional<QString> &selectedReadingId() const { return _selectedReadingId; }
    void selectReading(const QString &id);
    std::optional<qsizetype> selectedNoteIndex() const { return _selectedNoteIndex; }
    void openNote(qsizetype index);
    const QList<DbRow> &notes() const { return _notes; }
    const QList<DbRow> &habits() const { return _habits; }
    const CatalogTexts &about() const { return _about; }
    bool aboutExpanded() const { return _aboutExpanded; }
    void toggleAbout();
    InteractiveTrendChart *chart() const { return _chart; }
    QWidget *content() const { return _content; }

    // The "New note" dialog for the day under a long press.
    void promptNoteForDay(const QDateTime &when);

private:
    QList<ObservationRecord> _series() const;
    QDate _today() const;
    void _loadAnns();
    void _loadAbout();
    void _onPointSelected(qsizetype index);
    void _updateChartCard(const QList<ObservationRecord> &numeric, const std::optional<ObservationRecord> &selected);
    QWidget *_header(const std::optional<ObservationRecord> &selected);
    QWidget *_rangeButtons();
    QWidget *_summaryCards(const QList<ObservationRecord> &series);
    QWidget *_openNoteCard();
    QWidget *_annotations();
    QWidget *_savedResults(const QList<ObservationRecord> &series, const std::optional<ObservationRecord> &selected);
    QWidget *_historyRow(const ObservationRecord &reading, bool selected);
    QWidget *_aboutThisTest();
    bool _hasAboutContent() const;

    LocalStore &_store;
    TrendPanelConfig _config;
    TrendRange _range = TrendRange::all;
    std::optional<QString> _selectedReadingId;
    std::optional<qsizetype> _selectedNoteIndex;
    QList<DbRow> _notes;
    QList<DbRow> _habits;
    CatalogTexts _about;
    bool _aboutExpanded = false;
    std::optional<QString> _annsProfileId;
    QList<ObservationRecord> _numeric; // the chart's points, as last built
    QWidget *_content;
    QVBoxLayout *_contentLayout;
    QPointer<QWidget> _top; // header and range buttons, rebuilt
    QWidget *_chartCard;
    InteractiveTrendChart *_chart;
    QLabel *_noChart;
    QPointer<QWidget> _bottom; // everything under the chart, rebuilt
    QScrollArea *_scroll;
};

} // namespace corvane
