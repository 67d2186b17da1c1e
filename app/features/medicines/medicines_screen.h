#pragma once

#include "features/medicines/medicine_month_track.h"
#include "data/care_records.h"
#include "data/medical_models.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class CardRowList;
class DrugIndex;
class LocalStore;
class MedicineFlows;
class MedicineSettingsCard;
class ReminderNotifications;
class SelectableCard;
class StatTile;
class TextLabel;

// What the medicines page derives from a load for its adherence strip.
struct AdherenceSummary
{
    QString todayText; // "2 left" or "All logged"
    QString nextText; // "Next · Metformin at 20:00" or "No doses left today"
    QString refillText; // "Refill · Metformin by 2026-03-15" or "No refill dates set"

    friend bool operator==(const AdherenceSummary &, const AdherenceSummary &) = default;
};
AdherenceSummary adherenceSummary(const QList<MedicationDoseSlot> &todaysDoses,
                                  const QList<MedicalItem> &activeMeds);

// Each medicine's slot times of its schedules, "08:00, 20:00".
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
// on the right. It reads the store when shown (a hidden page only marks
// itself stale) and starts the add, edit, delete and alternative-name flows.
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

    CardRowList *medicineList() const { return _medicineList; }
    CardRowList *visitList() const { return _visitList; }
    QList<StatTile *> stripTiles() const;
    QString stripLine() const;
    MedicineSettingsCard *settingsCard() const { return _settings; }
    MedicineMonthTrack *monthTrack() const { return _track; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _load();
    void _reconcileSelection();
    void _render();
    void _renderLeft();
    void _renderPane();
    void _renderRail();
    void _openActions(const QString &medicationId);
    std::optional<MedicalItem> _medicine(const QString &id) const;

    LocalStore &_store;
    std::function<void()> _onChanged;
    MedicineFlows *_flows;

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
    SelectableCard *_activeCard;
    TextLabel *_activeSubtitle = nullptr;
    CardRowList *_visitList;
    TextLabel *_noVisits;
    TextLabel *_paneTitle;
    TextLabel *_paneExplain;
    QWidget *_strip;
    StatTile *_takenTile;
    StatTile *_skippedTile;
    StatTile *_todayTile;
    TextLabel *_stripLine;
    CardRowList *_medicineList;
    TextLabel *_noMedicines;
    QStackedWidget *_rail;
    QVBoxLayout *_railColumn;
    QPointer<MedicineSettingsCard> _settings;
    QPointer<MedicineMonthTrack> _track;
};

} // namespace corvane
