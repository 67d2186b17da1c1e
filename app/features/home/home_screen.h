#pragma once

#include "data/attention_prefs.h"
#include "data/body_panel_prefs.h"
#include "data/care_records.h"
#include "data/catalog_queries.h"
#include "data/models.h"
#include "data/organ_summary.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

class BodyMapView;
class Card;
class LocalStore;
class Preferences;
class TrendPanel;

// The first page of the shell: the body systems with the body map, the
// flagged values that need attention with the trend of the chosen one, the
// due reminders and the newest reports of the active profile. It reloads on
// every store notification and every rebuild of the shell; requests that
// arrive together make one load, and a hidden page loads when shown again.
class HomeScreen : public QWidget
{
    Q_OBJECT

public:
    HomeScreen(LocalStore &store, Preferences &preferences, std::function<void()> onChanged, bool desktop,
               QWidget *parent = nullptr);
    ~HomeScreen() override;

    // What the shell runs on each of its rebuilds.
    void rebuild();
    // Reads flags, summaries, preferences and reminders now and shows them.
    void load();
    // How many loads have started.
    int loadCount() const { return _loadGeneration; }
    bool isLoadPending() const { return _loadPending; }

    const OrganFlags &systemFlags() const { return _systemFlags; }
    const QList<OrganSummary> &summaries() const { return _summaries; }
    const QList<OrganSummary> &visibleSummaries() const { return _visibleSummaries; }
    const QList<ReminderRecord> &reminders() const { return _reminders; }
    const BodyPanelPrefs &bodyPanelPrefs() const { return _bodyPanelPrefs; }
    const AttentionPrefs &attentionPrefs() const { return _attentionPrefs; }
    int selectedNeedsIndex() const { return _selectedNeedsIndex; }

    // Worked out from the store's lists at each build.
    QList<ObservationRecord> flaggedLatest() const;
    QList<ObservationRecord> needsAttention() const;
    QList<ReportRecord> recentReports() const;
    // What the body map is given: the visible systems' flags by region.
    OrganFlags bodyFlags() const;

    void selectNeeds(int index);
    void customizeAttention();
    void customizeBody();
    // Pushes the organ page of the system; reloads when it closes.
    void openOrgan(const QString &systemCode);
    void openReport(const ReportRecord &report);

    BodyMapView *bodyMap() const { return _bodyMap; }
    TrendPanel *needsTrend() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Puts the side cards beside or under the flagged test, by the width.
    void _fitColumns();
    void _onStore();
    // Schedules one load for the requests of this turn of the event loop.
    void _requestLoad();
    void _render();
    void _render(const QList<ObservationRecord> &needs);
    QWidget *_organList();
    QWidget *_needsChips(const QList<ObservationRecord> &needs);
    QWidget *_needsBody(const QList<ObservationRecord> &needs);
    QWidget *_upcomingList();
    QWidget *_recentList();

    LocalStore &_store;
    Preferences &_preferences;
    std::function<void()> _onChanged;

    OrganFlags _systemFlags;
    QList<OrganSummary> _summaries;
    QList<OrganSummary> _visibleSummaries;
    QList<ReminderRecord> _reminders;
    BodyPanelPrefs _bodyPanelPrefs;
    AttentionPrefs _attentionPrefs;
    int _selectedNeedsIndex = 0;

    int _loadGeneration = 0;
    bool _loadPending = false;
    bool _stale = false;

    BodyMapView *_bodyMap;
    QScrollArea *_scroll;
    QVBoxLayout *_page;
    QHBoxLayout *_mainRow;
    QWidget *_side;
    QBoxLayout *_sideColumn;
    Card *_bodyCard;
    Card *_needsCard;
    Card *_upcomingCard;
    Card *_recentCard;
    bool _stacked = false;
    QVBoxLayout *_bodyColumn;
    QVBoxLayout *_needsColumn;
    QVBoxLayout *_upcomingColumn;
    QVBoxLayout *_recentColumn;
    QPointer<QWidget> _organs;
    QPointer<QWidget> _chips;
    QPointer<QWidget> _needs;
    QPointer<QWidget> _upcoming;
    QPointer<QWidget> _recent;
    QPointer<TrendPanel> _needsTrend;
};

} // namespace corvane
