#pragma once

#include "data/medical_models.h"
#include "data/models.h"
#include "features/profile/medical_history.h"
#include "features/profile/medical_timeline.h"
#include "platform/file_services.h"

#include <QMap>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace corvane {

class LocalStore;
class StatTile;

// The "Health profile" page: the active profile's header with its blood
// group, height, weight and BMI tiles; the medical-history blocks and the
// emergency contacts, each opening its section list; and the timeline.
class ProfileScreen : public QWidget
{
    Q_OBJECT

public:
    ProfileScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                  std::function<void(int)> onOpenTab, FileServices files = FileServices::system(),
                  QWidget *parent = nullptr);

    // What the shell runs on each of its rebuilds: the header follows the
    // store at once, the lists when the active profile changed.
    void rebuild();
    // Reads the history lists and the timeline of the active profile.
    void reload();

    void openSection(HistorySection section, const QString &title);
    void onTimelineEventTap(const MedicalTimelineEvent &event);
    void setWeight();
    void setHeight();
    void setBloodGroup();
    void editDetails();

    bool isLoading() const { return _loading; }
    QList<MedicalItem> sectionItems(HistorySection section) const { return _sections.value(section); }
    const QList<MedicalTimelineEvent> &events() const { return _events; }
    const std::optional<QString> &shownProfileId() const { return _shownProfileId; }
    MedicalTimelineView *timeline() const { return _timeline; }
    // The header tile with the caption ("Blood group", "Height", "Weight", "BMI").
    StatTile *tile(const QString &caption) const;

    const std::function<void(int)> onOpenTab;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Narrows the history column and puts the tiles under the name when the
    // page is too narrow for them side by side.
    void _fitColumns();
    std::optional<ProfileRecord> _profile() const;
    std::optional<ObservationRecord> _latestVital(const std::optional<QString> &profileId, const QString &code) const;
    void _renderHeader();
    void _renderBody();
    QWidget *_historyCard();
    QWidget *_historyBlock(HistorySection section, const QString &title, QWidget *icon, const QString &buttonText);
    QWidget *_emergencyCard();
    QWidget *_tile(const QString &caption, const QString &value, const QString &sub, std::function<void()> onTap);
    // After a change to the profile: tells the app, then, while the page is
    // still there, redraws the header and, with `lists`, reloads the rest.
    void _profileChanged(bool lists);

    LocalStore &_store;
    std::function<void()> _onChanged;
    FileServices _files;
    QMap<HistorySection, QList<MedicalItem>> _sections;
    QList<MedicalTimelineEvent> _events;
    bool _loading = true;
    std::optional<QString> _shownProfileId;
    int _loadGeneration = 0;

    QVBoxLayout *_headerSlot;
    QWidget *_header = nullptr;
    QBoxLayout *_headerLayout = nullptr;
    QHBoxLayout *_bodyRow;
    QWidget *_busy = nullptr;
    QWidget *_left = nullptr;
    QWidget *_timelineCard = nullptr;
    MedicalTimelineView *_timeline;
    QList<StatTile *> _tiles;
};

} // namespace corvane
