#pragma once

#include "features/tests/all_tests_logic.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace corvane {

class FlowLayout;
class LocalStore;
class MultiTrendChart;

// Up to six tests of the active profile overlaid on one time chart, each
// line scaled to its own range. Chips choose the tests; a flagged switch, a
// search and a date range narrow the choice; the legend opens a test's own
// page. It keeps only the user's choices and never writes to the store.
class AllTestsScreen : public QWidget
{
    Q_OBJECT

public:
    AllTestsScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                   QWidget *parent = nullptr);
    ~AllTestsScreen() override;

    // What the shell runs on each of its rebuilds.
    void rebuild();

    const SeriesFilter &seriesFilter() const { return _filter; }
    void setFlaggedOnly(bool flaggedOnly);
    void setQuery(const QString &query);
    void setRange(const std::optional<QDate> &from, const std::optional<QDate> &to);
    const QSet<QString> &selection() const { return _selection; }
    bool isSeeded() const { return _seeded; }
    // A tap on the series' chip.
    void toggle(const QString &code);
    // A tap on the series' legend item: its tests page, pushed.
    void openTest(const QString &code);

    const QList<SeriesMeta> &available() const { return _available; }
    const QList<SeriesMeta> &drawn() const { return _drawn; }
    MultiTrendChart *chart() const { return _chart; }
    QLineEdit *findField() const { return _find; }
    QAbstractButton *fromButton() const { return _fromButton; }
    QAbstractButton *toButton() const { return _toButton; }
    // The legend's texts, in order: "Name · 168 mg/dL".
    QStringList legendTexts() const;

private:
    void _renderChips();
    void _renderChart();
    void _pickFrom();
    void _pickTo();

    LocalStore &_store;
    std::function<void()> _onChanged;
    SeriesFilter _filter;
    QSet<QString> _selection;
    bool _seeded = false;
    bool _syncPending = false;
    QList<SeriesMeta> _available;
    QList<SeriesMeta> _drawn;

    QAbstractButton *_flaggedChip;
    QLineEdit *_find;
    QPushButton *_fromButton;
    QPushButton *_toButton;
    QPushButton *_clearDates;
    QStackedWidget *_body;
    QScrollArea *_chipScroll;
    QStackedWidget *_plot;
    MultiTrendChart *_chart;
    QWidget *_legend;
    FlowLayout *_legendFlow;
};

} // namespace corvane
