#pragma once

#include "data/medical_models.h"

#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace corvane {

class LocalStore;
class SelectableCard;
class TextLabel;

enum class TodaysDosesMode {
    masterCard, // one summary card that a host can select
    detailList, // one tile per dose slot, to mark it taken or skipped
};

// Today's dose slots of the active profile, by time: as a summary card
// ("1 to take · 3 today") or as tiles that mark a slot "Taken" or
// "Skipped". After a mark it calls onChanged, then reads the slots again.
class TodaysDosesPanel : public QWidget
{
    Q_OBJECT

public:
    TodaysDosesPanel(LocalStore &store, std::function<void()> onChanged, bool dense, TodaysDosesMode mode,
                     bool selected, std::function<void()> onTap = {}, QWidget *parent = nullptr);

    // What a host runs on each of its rebuilds: the slots are read again.
    void reload();
    void setSelected(bool selected);

    TodaysDosesMode mode() const { return _mode; }
    const QList<MedicationDoseSlot> &slots() const { return _slots; }
    // Until the first read succeeds a progress indicator shows.
    bool isLoading() const { return _loading; }

    // The summary card's line: "No dose times for today", "1 to take · 3 today"
    // or "3 logged · all marked".
    static QString summaryText(const QList<MedicationDoseSlot> &slots);

private:
    void _load();
    void _mark(const MedicationDoseSlot &slot, const QString &status);
    void _render();
    QWidget *_doseTile(const MedicationDoseSlot &slot);
    QWidget *_emptyState();

    LocalStore &_store;
    std::function<void()> _onChanged;
    bool _dense;
    TodaysDosesMode _mode;
    bool _selected;
    std::function<void()> _onTap;
    QList<MedicationDoseSlot> _slots;
    bool _loading = true;

    QVBoxLayout *_column;
    QWidget *_progress;
    SelectableCard *_summaryCard = nullptr;
    TextLabel *_summary = nullptr;
    QWidget *_list = nullptr;
};

} // namespace corvane
