/*
 * Builds the add-reminder dialog and stores what it collects. The form writes each change into a
 * state object shared with showAddReminderDialog, which reads it once the dialog has closed. Save
 * closes the dialog only with a valid title; the reminder is then stored first and its alert armed
 * second, so a failing alert cannot cost the record. The date helpers keep due times at whole
 * minutes.
 */
#include "features/visits/reminder_form.h"

#include "data/local_store.h"
#include "features/visits/care_services.h"
#include "notifications/reminder_notifications.h"
#include "platform/clock.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/fit_scroll_area.h"
#include "widgets/flow_layout.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/snack_bar.h"
#include "widgets/text_area.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"
#include "widgets/time_field.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace corvane {

namespace {

constexpr int kFormWidth = 400;
constexpr int kLastDayAhead = 3650;

// Shared ownership keeps the values readable after the dialog, and the form with it, may be gone.
struct ReminderFormState
{
    QString title;
    QString notes;
    QDateTime due;
    std::optional<QString> rrule;
};

// The form's fields; every change goes into the shared state at once.
class ReminderForm : public QWidget
{
public:
    ReminderForm(std::shared_ptr<ReminderFormState> state, const Clock &clock)
        : _state(std::move(state))
        , _clock(clock)
        , _title(new TextField(QStringLiteral("Title")))
        , _notes(new TextArea(QStringLiteral("Notes (optional)"), 1, 3))
        , _dueButton(new LumenaryButton(ButtonKind::Outline, QString(), Glyph::CalendarToday))
        , _timeButton(new LumenaryButton(ButtonKind::Outline, QString(), Glyph::Timer))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        _title->setText(_state->title);
        // The first change to the title removes the error that validate() put there, before the
        // title is checked again.
        connect(_title->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
            _state->title = text;
            _title->setError({});
        });
        _notes->setText(_state->notes);
        connect(_notes->edit(), &QPlainTextEdit::textChanged, this,
                [this] { _state->notes = _notes->text(); });
        column->addWidget(_title);
        column->addWidget(_notes);
        connect(_dueButton, &QPushButton::clicked, this, &ReminderForm::_pickDay);
        connect(_timeButton, &QPushButton::clicked, this, &ReminderForm::_pickTime);
        column->addWidget(_dueButton);
        column->addWidget(_timeButton);
        auto *caption = new TextLabel(QStringLiteral("Repeat"), TextRole::LabelMedium);
        caption->setWeight(QFont::Bold);
        caption->setTone(LumenaryColors::Token::InkSubtle);
        column->addWidget(caption);
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 8);
        for (const ReminderRepeatChoice &choice : reminderRepeatChoices()) {
            auto *chip = new Chip(choice.label);
            chip->setCheckable(true);
            // A checkable chip toggles itself on a click. Setting every check from the state
            // afterwards keeps the chosen chip lit when it is clicked a second time, and unlights
            // the one chosen before.
            connect(chip, &QPushButton::clicked, this, [this, rrule = choice.rrule] {
                _state->rrule = rrule;
                _showChips();
            });
            flow->addWidget(chip);
            // The chips stand in the order of reminderRepeatChoices(), and _showChips() pairs the
            // two lists by index.
            _chips.append(chip);
        }
        column->addWidget(chips);
        _showDue();
        _showChips();
        // The form is not inside its dialog yet while the constructor runs, so the focus call is
        // queued for the event loop. A prefilled title leaves the focus alone.
        if (trim(_state->title).isEmpty())
            QMetaObject::invokeMethod(_title->lineEdit(), qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    }

    // False, with the message under the title, while the title is blank.
    bool validate()
    {
        // A title of spaces only counts as blank, matching the trimmed title that is stored.
        if (!trim(_state->title).isEmpty())
            return true;
        _title->setError(QStringLiteral("Enter a title for the reminder."));
        _title->lineEdit()->setFocus(Qt::OtherFocusReason);
        return false;
    }

private:
    void _showDue()
    {
        const QString due = QStringLiteral("Due: ") + dayMonthYearText(_state->due.date());
        const QString time = QStringLiteral("Time: ") + timeOfDayText(_state->due.time());
        _dueButton->setText(due);
        _dueButton->setAccessibleName(due);
        _timeButton->setText(time);
        _timeButton->setAccessibleName(time);
    }

    void _showChips()
    {
        const QList<ReminderRepeatChoice> &choices = reminderRepeatChoices();
        // An absent rule equals only the absent rule of "Once". As the rules in the list all
        // differ, at most one chip is checked.
        for (qsizetype i = 0; i < choices.size(); ++i)
            _chips.at(i)->setChecked(choices.at(i).rrule == _state->rrule);
    }

    void _pickDay()
    {
        // The form can be destroyed while the picker is open. The guard is tested before any
        // member is touched, and a cancelled picker leaves the due time as it was.
        const QPointer<ReminderForm> self(this);
        const QDate today = _clock.now().date();
        const auto picked = pickLumenaryDate(this, today, _state->due.date(), today.addDays(kLastDayAhead));
        if (!self || !picked)
            return;
        // Only the day changes: with 4 March 09:30 set, picking 10 March gives 10 March 09:30.
        _state->due = reminderWithTime(QDateTime(*picked, QTime(0, 0)), _state->due.time());
        _showDue();
    }

    void _pickTime()
    {
        const QPointer<ReminderForm> self(this);
        const auto picked = pickReminderTime(this, _state->due.time());
        if (!self || !picked)
            return;
        _state->due = reminderWithTime(_state->due, *picked);
        _showDue();
    }

    std::shared_ptr<ReminderFormState> _state;
    // Held by reference, so the clock has to outlive the form.
    const Clock &_clock;
    TextField *_title;
    TextArea *_notes;
    LumenaryButton *_dueButton;
    LumenaryButton *_timeButton;
    QList<Chip *> _chips;
};

} // namespace

// Built on the first call and kept for the whole run, so the returned reference stays valid. A
// rule added here gets its chip in the form without further changes.
const QList<ReminderRepeatChoice> &reminderRepeatChoices()
{
    static const QList<ReminderRepeatChoice> choices {
        { QStringLiteral("Once"), std::nullopt },
        { QStringLiteral("Weekly"), QStringLiteral("FREQ=WEEKLY") },
        { QStringLiteral("Monthly"), QStringLiteral("FREQ=MONTHLY") },
        { QStringLiteral("Every 3 months"), QStringLiteral("FREQ=MONTHLY;INTERVAL=3") },
        { QStringLiteral("Every 6 months"), QStringLiteral("FREQ=MONTHLY;INTERVAL=6") },
        { QStringLiteral("Yearly"), QStringLiteral("FREQ=YEARLY") },
    };
    return choices;
}

// Seconds and milliseconds are dropped: 14:05:42 becomes 14:05:00. The result is in local time,
// whatever the time zone of the day passed in.
QDateTime reminderWithTime(const QDateTime &day, const QTime &time)
{
    return QDateTime(day.date(), QTime(time.hour(), time.minute()));
}

// The step is 30 times 24 hours, after which only the date is kept: 5 March 2024 14:20 leads to 4
// April 2024, and the time is then set to 09:00.
QDateTime defaultReminderDue(const QDateTime &now)
{
    return QDateTime(now.toLocalTime().addSecs(30LL * 24 * 60 * 60).date(), QTime(9, 0));
}

QString reminderSavedText(const QDateTime &due, const std::optional<QString> &rrule, bool alertsOn)
{
    // Tested first, as no alert time may be promised while alerts are off, whatever the repeat
    // rule.
    if (!alertsOn)
        return QStringLiteral("Reminder saved on this device. Enable notifications in system settings to get alerts.");
    const QString dueText = dateTimeText(due);
    const std::optional<QString> label = ReminderRecord::labelForRrule(rrule);
    // A rule without a known label is confirmed with the plain sentence instead of empty brackets.
    if (!rrule || !label)
        return QStringLiteral("Reminder saved. Alert at ") + dueText + QLatin1Char('.');
    return QStringLiteral("Reminder saved (") + *label + QStringLiteral("). Next alert ") + dueText
        + QLatin1Char('.');
}

std::optional<QTime> pickReminderTime(QWidget *context, const QTime &initial)
{
    return pickLumenaryTime(context, QStringLiteral("Alert time"), initial, 300);
}

std::optional<ReminderRecord> showAddReminderDialog(QWidget *context, LocalStore &store,
                                                    const ReminderFormOptions &options)
{
    return showAddReminderDialog(context, store, options, ReminderNotifications::instance());
}

std::optional<ReminderRecord> showAddReminderDialog(QWidget *context, LocalStore &store,
                                                    const ReminderFormOptions &options,
                                                    ReminderNotifications &alerts)
{
    // Read before the dialog opens, so the reminder goes to the profile that was active then.
    // Without a profile no dialog appears.
    const std::optional<QString> profileId = store.activeProfileId();
    if (!profileId)
        return std::nullopt;
    // The calling widget may be destroyed while the dialog is open; the guard then turns null and
    // the messages below are not shown on it.
    const QPointer<QWidget> caller(context);
    auto state = std::make_shared<ReminderFormState>();
    state->title = options.initialTitle.value_or(QString());
    state->due = defaultReminderDue(store.clock().now());
    // A day given by the caller replaces the default day but gets the same 09:00.
    if (options.initialDay)
        state->due = QDateTime(*options.initialDay, QTime(9, 0));

    auto *form = new ReminderForm(state, store.clock());
    auto *scroll = new FitScrollArea;
    // The scroll area takes ownership of the form.
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    const QVariant saved = showLumenaryDialog(
        context, QStringLiteral("Add reminder"), std::nullopt, scroll,
        [form](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog, form] {
                if (form->validate())
                    dialog.finish(true);
            });
            return { cancel, save };
        },
        kFormWidth, false);
    // An empty QVariant converts to false and so counts as cancelled, like the Cancel button.
    if (!saved.toBool() || trim(state->title).isEmpty())
        return std::nullopt;

    ReminderRecord reminder;
    try {
        // The title is stored trimmed, the notes exactly as typed.
        reminder = store.addReminder(*profileId, options.kind, trim(state->title), state->due, options.targetCode,
                                     state->rrule, state->notes);
    } catch (const std::exception &error) {
        reportStoreFailure(caller, QStringLiteral("Could not save the reminder: "), error);
        return std::nullopt;
    }
    bool alertsOn = false;
    // The permission is asked for before scheduling, and scheduling is tried whatever the answer.
    // If scheduling throws after a granted permission, alertsOn is already true while armed is
    // false, so the confirmation needs both.
    const bool armed = tryAlert("could not arm the reminder's alert", [&] {
        alertsOn = alerts.ensurePermission();
        alerts.scheduleReminder(reminder);
    });
    if (caller)
        SnackBar::show(caller, reminderSavedText(state->due, state->rrule, alertsOn && armed));
    return reminder;
}

} // namespace corvane
