#pragma once

#include "data/models.h"
#include "features/tests/tests_logic.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class LocalStore;
class TestsSortPill;
class TrendPanel;

// The active profile's tests, one row per test with its latest result, a
// search, an "All" / "Flagged" filter and three sort orders; on the right the
// chosen test's trend with "Set reminder". It keeps no data of its own: each
// rebuild works the list out of the store's in-memory readings, and it never
// writes to the store.
class TestsScreen : public QWidget
{
    Q_OBJECT

public:
    // `openAllTests` leads to the all-tests page; without it the page offers no way there.
    TestsScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                const std::optional<QString> &initialCode, QWidget *parent = nullptr,
                std::function<void()> openAllTests = {});
    ~TestsScreen() override;

    std::optional<QString> initialCode() const { return _initialCode; }

    // What the shell runs on each of its rebuilds, and what every change of
    // the search, filter, sort or selection runs.
    void rebuild();

    TestsFilter filter() const { return _filter; }
    void setFilter(TestsFilter filter);
    TestsSortMode sortMode() const { return _sortMode; }
    void setSortMode(TestsSortMode mode);
    const std::optional<QString> &selectedCode() const { return _selectedCode; }
    void selectTest(const QString &code);

    QLineEdit *searchField() const;
    QAbstractButton *flaggedChip() const { return _flaggedChip; }
    TestsSortPill *sortPill() const { return _sortPill; }
    // The rows as listed, in order.
    const QList<ObservationRecord> &listed() const { return _listed; }
    // The headings over the listed groups, in order.
    QStringList groupNames() const { return _groupNames; }
    // The reading the trend pane shows; none shows the hint.
    const std::optional<ObservationRecord> &selectedReading() const { return _selectedReading; }
    QWidget *listContent() const { return _listContent; }
    TrendPanel *trendPanel() const;
    TestsDerivation &derivation() { return _derivation; }

    // The pane's "Set reminder", "Add result" and "Edit" actions.
    void setReminder();
    void addReading(const QString &code);
    void editReading(const ObservationRecord &reading);

private:
    void _loadSystems();
    // Works the list out again; the trend pane reads the store again when
    // asked, or when another test is chosen.
    void _update(bool refreshPane);
    void _renderList();
    void _renderPane(bool refresh);

    LocalStore &_store;
    std::function<void()> _onChanged;
    const std::optional<QString> _initialCode;
    TestsDerivation _derivation;
    TestsFilter _filter = TestsFilter::all;
    TestsSortMode _sortMode = TestsSortMode::mostTested;
    std::optional<QString> _selectedCode;
    QHash<QString, QString> _systems;
    QList<ObservationRecord> _listed;
    QStringList _groupNames;
    std::optional<ObservationRecord> _selectedReading;
    bool _catchUpPending = false;
    bool _built = false;

    QLineEdit *_search;
    QAbstractButton *_allChip;
    QAbstractButton *_flaggedChip;
    TestsSortPill *_sortPill;
    QScrollArea *_scroll;
    QPointer<QWidget> _listContent;
    QStackedWidget *_pane;
    QWidget *_trendCard;
    QVBoxLayout *_trendLayout;
    QPointer<TrendPanel> _trend;
};

} // namespace corvane
