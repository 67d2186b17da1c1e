/*
 * Runs the reminders page, with the tools, alert banner, doses card and reminder list on one side
 * and a timer, stopwatch, reminder or doses pane on the other. The reminders, the alert
 * permission, the chosen pane and the selected id are the shared state: actions change them and
 * then call renderPage(), which refreshes the list side and rebuilds the pane only when it would
 * show something different. load() has the reminders and their alerts brought up to date before it
 * lists them. Adding or completing a reminder changes the store first, then the alerts, then
 * reloads the page.
 */
#include "features/visits/reminders_screen.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "features/medicines/dose_wait_views.h"
#include "features/medicines/todays_doses_panel.h"
#include "features/visits/reminder_form.h"
#include "notifications/alert_rearm.h"
#include "notifications/reminder_notifications.h"
#include "text_util.h"
#include "widgets/action_row.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/glyph_view.h"
#include "widgets/page_scroll_area.h"
#include "widgets/snack_bar.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;

// A message that stays until the next one replaces it.
constexpr std::chrono::milliseconds kStayingSnack = std::chrono::hours(1);

// The warning strip: the warning tint behind, its text colour on top.
class AlertsBanner : public QWidget
{
public:
    explicit AlertsBanner(const std::function<void()> &onEnable)
    {
        setAccessibleName(QStringLiteral("Alerts are off"));
        auto *row = new ActionRow(this);
        row->setContentsMargins(14, 10, 8, 10);
        row->setSpacing(10);
        row->setLead(new GlyphView(Glyph::NotificationsOff, 20, Token::OrangeText));
        auto *text = new TextLabel(QStringLiteral("Alerts are off. Enable notifications for reminder banners."),
                                   TextRole::BodySmall);
        text->setTone(Token::OrangeText);
        text->setWordWrap(true);
        row->setText(text);
        auto *enable = new LumenaryButton(ButtonKind::Text, QStringLiteral("Enable"));
        QObject::connect(enable, &QPushButton::clicked, this, onEnable);
        row->addAction(enable);
    }

protected:
    // A plain QWidget subclass paints no background of its own, so the rounded tint is drawn here,
    // under the child widgets.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LumenaryColors::orangeTint());
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
    }
};

// The expanding width lets the tool buttons fill the row between them, while the height stays
// fixed.
Chip *toolButton(Glyph glyph, const QString &label)
{
    auto *chip = new Chip(label);
    chip->setGlyph(glyph, 18, LumenaryColors::Token::InkMuted);
    chip->setMinimumHeight(44);
    chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return chip;
}

// The fixed caption width lines up the values of successive rows. The caption is aligned to the
// top so that it stays beside the first line of a value that wraps.
QWidget *detailRow(const QString &label, const QString &value)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new TextLabel(label, TextRole::BodyMedium);
    caption->setFixedWidth(72);
    caption->setWeight(QFont::DemiBold);
    caption->setTone(Token::InkSubtle);
    layout->addWidget(caption, 0, Qt::AlignTop);
    auto *text = new TextLabel(value, TextRole::BodyMedium);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return row;
}

// Missing notes and notes of spaces only are treated alike. A false result also tells the caller
// that the optional holds a value and may be dereferenced.
bool isBlank(const std::optional<QString> &text)
{
    return !text || trim(*text).isEmpty();
}

// The detail card draws its border at its edge: a pane keeps clear of it.
QWidget *padded(QWidget *pane)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(pane);
    return box;
}

} // namespace

QString reminderDueText(const QDateTime &due)
{
    return dateTimeText(due);
}

QList<CardListItem> reminderListItems(const QList<ReminderRecord> &reminders)
{
    QList<CardListItem> items;
    for (const ReminderRecord &reminder : reminders) {
        QString due = QStringLiteral("Due ") + reminderDueText(reminder.dueAt);
        if (const std::optional<QString> label = ReminderRecord::labelForRrule(reminder.rrule))
            due += QStringLiteral(" · ") + *label;
        // The id serves as the card's key, which is what renderPage() passes to mark the selected
        // card.
        items.append({ .key = reminder.id,
                       .title = reminder.title,
                       .lines = { due },
                       .note = isBlank(reminder.notes) ? QString() : trim(*reminder.notes) });
    }
    return items;
}

// Without a controller handed in, the timer and stopwatch panes use the shared instance. The
// constructor reads no reminders; load() does that.
RemindersScreen::RemindersScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                                 const CareServices &services, DoseWaitController *doseWait, QWidget *parent)
    : CarePage(QStringLiteral("Reminders"), parent)
    , _store(store)
    , _onChanged(std::move(onChanged))
    , _services(services)
    , _doseWait(doseWait ? *doseWait : DoseWaitController::instance())
    , _timerButton(toolButton(Glyph::HourglassEmpty, QStringLiteral("Timer")))
    , _stopwatchButton(toolButton(Glyph::Timer, QStringLiteral("Stopwatch")))
    , _banner(new AlertsBanner([this] { enableAlerts(); }))
    , _list(new CardListView(QStringLiteral("Reminders")))
    , _empty(new TextLabel(QStringLiteral("No reminders yet."), TextRole::BodyMedium))
{
    Q_UNUSED(desktop)
    auto *tools = new QHBoxLayout;
    tools->setSpacing(10);
    tools->addWidget(_timerButton);
    tools->addWidget(_stopwatchButton);
    connect(_timerButton, &QPushButton::clicked, this, [this] { _setPane(RightPane::timer); });
    connect(_stopwatchButton, &QPushButton::clicked, this, [this] { _setPane(RightPane::stopwatch); });
    listColumn()->addLayout(tools);
    // Hidden until a permission check has had its say, so that the warning does not flash up on a
    // page still loading.
    _banner->hide();
    listColumn()->addWidget(_banner);
    auto *test = new LumenaryButton(ButtonKind::Text, QStringLiteral("Test alert in 15s"), Glyph::AddAlert);
    connect(test, &QPushButton::clicked, this, &RemindersScreen::testAlert);
    listColumn()->addWidget(test, 0, Qt::AlignLeft);
    _dosesCard = new TodaysDosesPanel(_store, _onChanged, false, TodaysDosesMode::masterCard, true,
                                      [this] { showDoses(); });
    listColumn()->addWidget(_dosesCard);
    auto *heading = new TextLabel(QStringLiteral("Reminders"), TextRole::TitleSmall);
    heading->setWeight(QFont::Bold);
    listColumn()->addWidget(heading);
    auto *intro = new TextLabel(QStringLiteral("Only reminders you create appear here."), TextRole::BodySmall);
    addList(intro, _list, _empty, Qt::AlignLeft | Qt::AlignTop);
    connect(_list, &CardListView::cardActivated, this, &RemindersScreen::selectReminder);
}

void RemindersScreen::load()
{
    // The calls below may lead to another load being started. The number taken here lets the older
    // one recognise that and leave the newer result in place.
    const int load = startLoad();
    const std::optional<QString> profileId = _store.activeProfileId();
    if (!profileId) {
        // Without a profile the list is emptied and neither the alerts nor the permission are
        // touched.
        _reminders.clear();
        setLoaded();
        renderPage();
        return;
    }
    _dosesCard->reload();
    // Follow-ups, recurring due times and every alert are brought up to date
    // in one place, whether or not this page is ever built.
    AlertRearm &rearm = AlertRearm::of(_store, *_services.alerts);
    // A failure here is only logged: the reminders are still listed, just without freshly armed
    // alerts.
    tryAlert("could not arm the reminder alerts", [&] { rearm.rearmNow(); });
    // Shown as the pass rolled them: in the order of their due times before it.
    QList<ReminderRecord> reminders;
    try {
        const std::optional<QList<ReminderRecord>> rolled = rearm.remindersOf(*profileId);
        // When the pass has no list for this profile, the reminders are read straight from the
        // store.
        reminders = rolled ? *rolled : _store.listReminders(*profileId);
    } catch (const std::exception &error) {
        loadFailed(load, QStringLiteral("Could not load reminders: "), error);
        return;
    }
    bool alertsOn = false;
    // A failed check leaves alertsOn false, so the banner appears rather than alerts being taken
    // for granted.
    tryAlert("could not check notification permission",
             [&] { alertsOn = _services.alerts->ensurePermission(); });
    if (!isNewest(load))
        return;
    _reminders = reminders;
    _alertsOn = alertsOn;
    // Has to follow the assignment of _reminders, since _selected() searches that list. If the
    // selected reminder is missing from the new list, its id is dropped and the page falls back to
    // the timer instead of an empty detail.
    if (_selectedId && !_selected()) {
        _selectedId.reset();
        if (_pane == RightPane::reminder)
            _pane = RightPane::timer;
    }
    setLoaded();
    renderPage();
}

void RemindersScreen::add()
{
    const QPointer<RemindersScreen> self(this);
    const std::optional<ReminderRecord> added = showAddReminderDialog(this, _store, {}, *_services.alerts);
    if (!self || !added)
        return;
    // The page is reloaded before the new reminder is selected, because the pane finds it by its
    // id in _reminders; an id not yet listed would show the "Select a reminder" text. The refresh
    // runs outside code that may destroy the page, hence the second test of self.
    refreshThenLoad(_onChanged)();
    if (self)
        _setPane(RightPane::reminder, added->id);
}

void RemindersScreen::openTool(DoseWaitMode mode)
{
    _setPane(mode == DoseWaitMode::countdown ? RightPane::timer : RightPane::stopwatch);
}

void RemindersScreen::selectReminder(const QString &id)
{
    _setPane(RightPane::reminder, id);
}

void RemindersScreen::showDoses()
{
    _setPane(RightPane::doses);
}

// The store decides what happens to the alert. A returned record means the reminder goes on, and
// its alert is scheduled from that record; no record means it is finished, and its alert is
// cancelled. When the store fails, the alert stays as it was.
void RemindersScreen::complete(const ReminderRecord &reminder)
{
    std::optional<ReminderRecord> advanced;
    try {
        advanced = _store.completeReminder(reminder.id);
    } catch (const std::exception &error) {
        reportStoreFailure(this, QStringLiteral("Could not complete the reminder: "), error);
        return;
    }
    if (advanced)
        tryAlert("could not arm the reminder's alert", [&] { _services.alerts->scheduleReminder(*advanced); });
    else
        tryAlert("could not cancel the reminder's alert", [&] { _services.alerts->cancelReminder(reminder.id); });
    // Comes last because the reload may replace the detail pane, whose button holds the record
    // that the parameter refers to.
    refreshThenLoad(_onChanged)();
}

void RemindersScreen::testAlert()
{
    bool armed = false;
    int pending = 0;
    // If counting the pending alerts throws, armed keeps the answer already received, and the
    // message reports 0 pending.
    tryAlert("could not arm the test alert", [&] {
        armed = _services.alerts->scheduleTestIn();
        pending = _services.alerts->pendingCount();
    });
    if (armed) {
        SnackBar::show(this, QStringLiteral("Test alert in ~15s · %1 pending on this device").arg(pending));
    } else {
        // The long duration keeps the instruction readable while the user is away in the system
        // settings.
        SnackBar::show(this, QStringLiteral("Notifications are off for Corvane. Enable them in System Settings."),
                       kStayingSnack);
        _services.alerts->openSystemNotificationSettings();
    }
    // The permission is asked for again, so that the banner follows its present state and not the
    // outcome of the test.
    bool allowed = false;
    tryAlert("could not check notification permission", [&] { allowed = _services.alerts->ensurePermission(); });
    _alertsOn = allowed;
    renderPage();
}

// The permission is requested twice, and the banner follows the second answer. Refused then
// granted hides the banner and opens nothing; refused twice opens the system settings. An
// exception in the first request leaves both answers false and so also leads to the settings.
void RemindersScreen::enableAlerts()
{
    bool first = false;
    bool second = false;
    tryAlert("could not check notification permission", [&] {
        first = _services.alerts->ensurePermission();
        second = _services.alerts->ensurePermission();
    });
    _alertsOn = second;
    renderPage();
    if (!first && !second) {
        _services.alerts->openSystemNotificationSettings();
        SnackBar::show(
            this,
            QStringLiteral("Turn on notifications for Corvane in System Settings, then click Enable again."));
    }
}

// Every change of pane goes through here except the fallback in load(). The id is kept for the
// reminder pane alone, so no card stays marked behind a timer, stopwatch or doses pane.
void RemindersScreen::_setPane(RightPane pane, const std::optional<QString> &selectedId)
{
    _pane = pane;
    _selectedId = pane == RightPane::reminder ? selectedId : std::nullopt;
    renderPage();
}

// The pointer leads into _reminders and is valid only until that list is next changed. Null means
// that nothing is selected or that the id is not in the list.
const ReminderRecord *RemindersScreen::_selected() const
{
    for (const ReminderRecord &reminder : _reminders) {
        if (_selectedId && reminder.id == *_selectedId)
            return &reminder;
    }
    return nullptr;
}

void RemindersScreen::renderPage()
{
    _timerButton->setChecked(_pane == RightPane::timer);
    _stopwatchButton->setChecked(_pane == RightPane::stopwatch);
    _banner->setVisible(_alertsOn == false);
    _dosesCard->setSelected(_pane == RightPane::doses);
    _list->setItems(reminderListItems(_reminders));
    _list->setSelectedKey(_pane == RightPane::reminder ? _selectedId : std::nullopt);
    _list->setVisible(!_reminders.isEmpty());
    _empty->setVisible(_reminders.isEmpty());
    _renderPane();
}

void RemindersScreen::_renderPane()
{
    const ReminderRecord *selected = _selected();
    // A copy of the whole record is compared, not just its id. A selected reminder whose due time
    // moved from 5 to 12 March therefore gets a new pane, while an unchanged one keeps its
    // widgets.
    const std::optional<ReminderRecord> shownReminder
        = _pane == RightPane::reminder && selected ? std::optional(*selected) : std::nullopt;
    const auto shown = std::make_pair(_pane, shownReminder);
    if (_shown == shown && detail()) {
        // The doses are not part of the comparison, so an open doses pane is told to read them
        // again in place.
        if (_pane == RightPane::doses) {
            for (TodaysDosesPanel *panel : detail()->findChildren<TodaysDosesPanel *>())
                panel->reload();
        }
        return;
    }
    _shown = shown;
    switch (_pane) {
    case RightPane::timer:
        setDetail(padded(new DoseTimerView(_doseWait, true)));
        break;
    case RightPane::stopwatch:
        setDetail(padded(new DoseStopwatchView(_doseWait, true)));
        break;
    case RightPane::reminder:
        // The reminder pane can be open without a listed reminder, for instance when the profile
        // has gone; a hint takes the place of the detail.
        if (selected)
            setDetail(_reminderDetail(*selected));
        else
            setDetail(nullptr, QStringLiteral("Select a reminder, or open Timer / Stopwatch."));
        break;
    case RightPane::doses: {
        QWidget *content
            = padded(new TodaysDosesPanel(_store, _onChanged, false, TodaysDosesMode::detailList, false));
        // The cast relies on padded() giving its box a QVBoxLayout. The stretch keeps the doses at
        // the top of a tall pane.
        static_cast<QVBoxLayout *>(content->layout())->addStretch(1);
        setDetail(pageScrollArea(content));
        break;
    }
    }
}

QWidget *RemindersScreen::_reminderDetail(const ReminderRecord &reminder)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);
    auto *title = new TextLabel(reminder.title, TextRole::TitleLarge);
    title->setWeight(QFont::Bold);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(detailRow(QStringLiteral("Due"), reminderDueText(reminder.dueAt)));
    // A rule without a known label is shown as "Once" too, although the button below goes by
    // isRecurring().
    column->addWidget(detailRow(QStringLiteral("Repeat"),
                                ReminderRecord::labelForRrule(reminder.rrule).value_or(QStringLiteral("Once"))));
    if (!isBlank(reminder.notes)) {
        auto *caption = new TextLabel(QStringLiteral("Notes"), TextRole::LabelMedium);
        caption->setWeight(QFont::Bold);
        caption->setTone(Token::InkSubtle);
        column->addWidget(caption);
        // Shown with their original spacing, whereas the list card trims them.
        auto *notes = new TextLabel(*reminder.notes, TextRole::BodyMedium);
        notes->setWordWrap(true);
        column->addWidget(notes);
    }
    column->addStretch(1);
    auto *done = new LumenaryButton(ButtonKind::Filled,
                                    reminder.isRecurring() ? QStringLiteral("Done this time") : QStringLiteral("Done"));
    done->setMinimumHeight(48);
    // The record is captured by value, since a reload replaces _reminders while this button may
    // still exist.
    connect(done, &QPushButton::clicked, this, [this, reminder] { complete(reminder); });
    column->addWidget(done);
    return box;
}

} // namespace corvane
