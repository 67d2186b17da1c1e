#pragma once

#include "data/catalog_queries.h"
#include "data/db_row.h"
#include "data/models.h"
#include "features/home/trend_readings.h"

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

// One test for the active profile: the selected reading and its printed
// range, the interactive chart, Highest/Lowest/Tests, the notes and habits
// linked to the chart, the saved results and the catalogue's "About this
// test". It reads the store whenever it is rebuilt and never listens to it.
class TrendPanel : public QWidget
{
    Q_OBJECT

public:
    // Who scrolls the panel's content when it runs past the panel's height.
    enum class Scrolling {
        Itself,
        ByHost, // the panel takes its content's height; the page around it scrolls
    };

    TrendPanel(LocalStore &store, const TrendPanelConfig &config, QWidget *parent = nullptr,
               Scrolling scrolling = Scrolling::Itself);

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
    const QList<NoteRecord> &notes() const { return _notes; }
    const QList<DbRow> &habits() const { return _habits; }
    const CatalogTexts &about() const { return _about; }
    bool aboutExpanded() const { return _aboutExpanded; }
    void toggleAbout();
    InteractiveTrendChart *chart() const { return _chart; }
    QWidget *content() const { return _content; }

    // The "New note" dialog for the day under a long press.
    void promptNoteForDay(const QDateTime &when);

protected:
    void changeEvent(QEvent *event) override;

private:
    QList<ObservationRecord> _series() const;
    QDate _today() const;
    void _loadAnns();
    void _loadAbout();
    void _onPointSelected(qsizetype index);
    void _updateChartCard(const QList<ObservationRecord> &numeric, const std::optional<ObservationRecord> &selected);
    // The chart card's shadow, which only the dark theme has.
    void _shadeChartCard();
    QWidget *_header(const std::optional<ObservationRecord> &selected);
    QWidget *_rangeButtons();
    QWidget *_summaryCards(const QList<ObservationRecord> &series);
    QWidget *_openNoteCard();
    QWidget *_annotations();
    QWidget *_savedResults(const QList<ObservationRecord> &series, const std::optional<ObservationRecord> &selected);
    QWidget *_historyRow(const ObservationRecord &reading, bool selected);

    LocalStore &_store;
    TrendPanelConfig _config;
    TrendRange _range = TrendRange::all;
    std::optional<QString> _selectedReadingId;
    std::optional<qsizetype> _selectedNoteIndex;
    QList<NoteRecord> _notes;
    QList<DbRow> _habits;
    CatalogTexts _about;
    bool _aboutExpanded = false;
    std::optional<QString> _annsProfileId;
    QList<ObservationRecord> _numeric; // the chart's points, as last built
    QWidget *_content;
    QVBoxLayout *_contentLayout;
    QScrollArea *_scroll = nullptr; // when the panel scrolls itself
    QPointer<QWidget> _top; // header and range buttons, rebuilt
    QWidget *_chartCard = nullptr;
    InteractiveTrendChart *_chart;
    QLabel *_noChart;
    QPointer<QWidget> _bottom; // everything under the chart, rebuilt
};

} // namespace corvane
