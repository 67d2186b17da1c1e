#pragma once

#include "data/care_records.h"
#include "data/medical_models.h"
#include "features/medicines/medicine_cards.h"
#include "features/medicines/medicine_month_track.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class CardListView;
class DrugIndex;
class LocalStore;
class MedicineFlows;
class MedicineSettingsCard;
class MedsDetailPage;
class ReminderNotifications;
class SelectableCard;
class StatTile;
class TextLabel;

// What the medicines page derives from a load for its adherence strip.
struct AdherenceSummary
{
    QString todayText; // "2 left" or "All logged"
    QString nextText; // "Next · Metformin at 8:00 PM" or "No doses left today"
    QString refillText; // "Refill · Metformin by 15 Mar 2026" or "No refill dates set"

    friend bool operator==(const AdherenceSummary &, const AdherenceSummary &) = default;
};
AdherenceSummary adherenceSummary(const QList<MedicationDoseSlot> &todaysDoses,
                                  const QList<MedicalItem> &activeMeds);

// Each medicine's slot times of its schedules, "8:00 AM, 8:00 PM".
QHash<QString, QString> timesTextByMedication(const QList<MedicationScheduleInfo> &schedules);

// The settings of one medicine: type, strength, times, course and the
// prescribed name, with "Edit medicine".
class MedicineSettingsCard : public QWidget
{
    Q_OBJECT

public:
    MedicineSettingsCard(const MedicalItem &item, const std::optional<QString> &timesText, const QDate &today,
                         std::function<void()> onEdit, QWidget *parent = nullptr);

    // "Type", "Strength", "Times", "Course", "Prescribed as" as shown, in order.
    const QList<std::pair<QString, QString>> &rows() const { return _rows; }

private:
    QList<std::pair<QString, QString>> _rows;
};

// The active profile's medicines: "Active medication" or the medicines
// linked to one visit on the left, the medicine cards with the adherence
// strip in the middle, and the chosen medicine's settings and month track
// on the right. Without the desktop flag the page is one column of those
// choices under its own bar, each opening a page of its medicines. It reads
// the store when shown (a hidden page only marks itself stale) and starts
// the add, edit, delete and alternative-name flows.
class MedicinesScreen : public QWidget
{
    Q_OBJECT

public:
    enum class LeftMode { active, visit };

    MedicinesScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                    QWidget *parent = nullptr, ReminderNotifications *alerts = nullptr,
                    DrugIndex *drugIndex = nullptr);
    ~MedicinesScreen() override;

    // The shell's "Add medicine".
    void addMedicine();
    // What the shell runs on each of its rebuilds.
    void rebuild();

    void selectActive();
    void selectVisit(const QString &visitId);
    void selectMedicine(const QString &medicationId);
    // Single column: pushes the page of the mode's medicines and reloads
    // once it closes.
    MedsDetailPage *openMobileDetail(LeftMode mode, const QString &title,
                                     const std::optional<QString> &visitId = std::nullopt);

    MedicineFlows &flows() const { return *_flows; }
    bool isLoading() const { return _loading; }
    LeftMode leftMode() const { return _leftMode; }
    const std::optional<QString> &selectedMedId() const { return _selectedMedId; }
    const std::optional<QString> &selectedVisitId() const { return _selectedVisitId; }
    const QList<MedicalItem> &activeMeds() const { return _activeMeds; }
    const QList<MedicalItem> &allMeds() const { return _allMeds; }
    const QHash<QString, QString> &timesByMed() const { return _timesByMed; }
    // The medicines of the middle pane.
    QList<MedicalItem> paneMeds() const;
    // The medicine of the right rail; none shows the hint.
    std::optional<MedicalItem> railMedicine() const;

    bool isDesktop() const { return _desktop; }
    // The middle pane, the strip and the rail exist in the desktop layout only.
    CardListView *medicineList() const { return _medicineList; }
    CardListView *visitList() const { return _visitList; }
    SelectableCard *activeCard() const { return _activeCard; }
    QList<StatTile *> stripTiles() const;
    QString stripLine() const;
    MedicineSettingsCard *settingsCard() const { return _settings; }
    MedicineMonthTrack *monthTrack() const { return _track; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_buildLeft();
    QWidget *_buildDesktop(QWidget *left);
    QWidget *_buildMobileBody(QWidget *left);
    void _load();
    void _reconcileSelection();
    void _render();
    void _renderLeft();
    void _renderPane();
    void _renderRail();
    void _openActions(const QString &medicationId);
    void _openVisit(const QString &visitId);
    std::optional<MedicalItem> _medicine(const QString &id) const;
    QList<MedicalItem> _medsOf(LeftMode mode, const std::optional<QString> &visitId) const;
    MedicineActions _actions();

    LocalStore &_store;
    std::function<void()> _onChanged;
    MedicineFlows *_flows;
    bool _desktop;

    QList<MedicalItem> _activeMeds;
    QList<MedicalItem> _allMeds;
    QList<VisitRecord> _visits;
    LeftMode _leftMode = LeftMode::active;
    std::optional<QString> _selectedVisitId;
    std::optional<QString> _selectedMedId;
    bool _loading = true;
    bool _stale = true;
    int _taken30 = 0;
    int _skipped30 = 0;
    QHash<QString, int> _takenCounts;
    QList<MedicationDoseSlot> _todaysDoses;
    QHash<QString, QString> _timesByMed;

    QStackedWidget *_stack;
    SelectableCard *_activeCard = nullptr;
    TextLabel *_activeSubtitle = nullptr;
    CardListView *_visitList = nullptr;
    TextLabel *_noVisits = nullptr;
    TextLabel *_paneTitle = nullptr;
    TextLabel *_paneExplain = nullptr;
    QWidget *_strip = nullptr;
    StatTile *_takenTile = nullptr;
    StatTile *_skippedTile = nullptr;
    StatTile *_todayTile = nullptr;
    TextLabel *_stripLine = nullptr;
    CardListView *_medicineList = nullptr;
    TextLabel *_noMedicines = nullptr;
    QStackedWidget *_rail = nullptr;
    QVBoxLayout *_railColumn = nullptr;
    QPointer<MedicineSettingsCard> _settings;
    QPointer<MedicineMonthTrack> _track;
};

} // namespace corvane
