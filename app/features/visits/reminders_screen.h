#pragma once

#include "data/care_records.h"
#include "features/medicines/dose_wait_controller.h"
#include "features/visits/care_page.h"
#include "features/visits/care_services.h"
#include "widgets/card_list.h"

#include <QList>

#include <functional>
#include <optional>

class QAbstractButton;

namespace corvane {

class Chip;
class LocalStore;
class TextLabel;
class TodaysDosesPanel;

// The reminder cards: the title, "Due <day · time>" with the repeat label,
// and the notes cut to two lines.
QList<CardListItem> reminderListItems(const QList<ReminderRecord> &reminders);
// "5 Feb 2026 · 9:00 AM"
QString reminderDueText(const QDateTime &due);

// The reminders of the active profile beside the dose-timing tools: the
// Timer and Stopwatch, the alerts banner, a test alert, today's doses and
// the reminder list on the left; the chosen tool, reminder or dose list on
// the right. Each load brings visit follow-ups up to date, moves overdue
// repeating reminders past now and arms every alert of the profile again.
class RemindersScreen : public CarePage
{
    Q_OBJECT

public:
    enum class RightPane { timer, stopwatch, reminder, doses };

    RemindersScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                    const CareServices &services = CareServices::system(),
                    DoseWaitController *doseWait = nullptr, QWidget *parent = nullptr);

    // The top bar's "Add reminder".
    void add();
    // The running dose-wait chip: the timer pane for the countdown, else the stopwatch.
    void openTool(DoseWaitMode mode);
    void load() override;
    void selectReminder(const QString &id);
    void showDoses();
    void complete(const ReminderRecord &reminder);
    void testAlert();
    void enableAlerts();

    const QList<ReminderRecord> &reminders() const { return _reminders; }
    RightPane pane() const { return _pane; }
    const std::optional<QString> &selectedId() const { return _selectedId; }
    std::optional<bool> alertsOn() const { return _alertsOn; }
    CardListView *list() const { return _list; }
    QWidget *alertsBanner() const { return _banner; }

private:
    void _setPane(RightPane pane, const std::optional<QString> &selectedId = std::nullopt);
    void renderPage() override;
    void _renderPane();
    QWidget *_reminderDetail(const ReminderRecord &reminder);
    const ReminderRecord *_selected() const;

    LocalStore &_store;
    std::function<void()> _onChanged;
    CareServices _services;
    DoseWaitController &_doseWait;
    QList<ReminderRecord> _reminders;
    std::optional<bool> _alertsOn;
    RightPane _pane = RightPane::doses;
    std::optional<QString> _selectedId;

    Chip *_timerButton;
    Chip *_stopwatchButton;
    QWidget *_banner;
    TodaysDosesPanel *_dosesCard;
    CardListView *_list;
    TextLabel *_empty;
    // What the detail pane shows now, so that a load rebuilds it only on change.
    std::optional<std::pair<RightPane, std::optional<ReminderRecord>>> _shown;
};

} // namespace corvane
