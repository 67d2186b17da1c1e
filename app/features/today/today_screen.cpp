/*
 * Draws the active profile's day as three cards and a week grid, and writes the habit logs made
 * from it. load() reads the store into local copies, puts them into the members and calls
 * _render(), which retires the whole content widget and builds a new one from those members. Row
 * buttons go through toggleHabit(), which writes one log and loads again; changes made in the dose
 * panel or the family card come back through _refreshAndReload(). The page can be gone when a
 * dialog or _onChanged returns, so code that goes on after one of them checks a QPointer first.
 */
#include "features/today/today_screen.h"
#include "features/today/today_kit.h"

#include "data/local_store.h"
#include "error_report.h"
#include "features/medicines/todays_doses_panel.h"
#include "features/today/habit_amount_dialogs.h"
#include "features/today/habit_detail.h"
#include "features/today/habit_editor.h"
#include "features/today/today_cards.h"
#include "platform/clock.h"
#include "widgets/action_row.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/kit_accessibility.h"
#include "widgets/layout_swap.h"
#include "widgets/navigator.h"
#include "widgets/pressable.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;
using today_kit::scrolling;
using today_kit::showAdded;
const auto styled = today_kit::text;

// The thin rounded bar of an amount habit's progress.
class ProgressLine : public QWidget
{
public:
    // The share is a fraction, not a percentage: 0.25 is read out as 25% and fills a quarter of
    // the bar.
    explicit ProgressLine(double share)
        : _share(share)
    {
        setFixedHeight(6);
        setAccessibleName(QStringLiteral("Progress"));
        setAccessibleDescription(QString::number(qRound(share * 100)) + QLatin1Char('%'));
    }
    double share() const { return _share; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LumenaryColors::color(Token::Chip));
        painter.drawRoundedRect(rect(), 3, 3);
        // At zero the track is left bare. Otherwise the fill starts at the left edge, so a share
        // of 0.4 on a bar 200 wide paints 80.
        if (_share <= 0)
            return;
        painter.setBrush(LumenaryColors::color(Token::Teal));
        painter.drawRoundedRect(QRectF(0, 0, width() * _share, height()), 3, 3);
    }

private:
    double _share;
};

} // namespace

// The first load runs inside the constructor, so its loaded() signal is sent before a caller can
// connect. The page may not have its final width yet; resizeEvent corrects the layout later.
TodayScreen::TodayScreen(LocalStore &store, Preferences &preferences, std::function<void()> onChanged, bool,
                         std::function<void()> onOpenHabits, std::function<void()> onOpenMedicines,
                         QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _preferences(preferences)
    , _onChanged(std::move(onChanged))
    , _onOpenHabits(std::move(onOpenHabits))
    , _onOpenMedicines(std::move(onOpenMedicines))
    , _outer(new QVBoxLayout(this))
{
    setProperty("surface", QStringLiteral("paper"));
    setAttribute(Qt::WA_StyledBackground);
    _outer->setContentsMargins(0, 0, 0, 0);
    _twoBand = _layoutTwoBand();
    load();
}

TodayScreen::~TodayScreen() = default;

// The 64 is the left and right margin of 32 that _render() sets in both layouts, so the cards' own
// room is compared with twoBandWidth. A page 964 wide leaves 900 and has two bands; at 963 it is
// one list. Change the margins and this number together.
bool TodayScreen::_layoutTwoBand() const
{
    return width() - 64 >= twoBandWidth;
}

void TodayScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only crossing the threshold rebuilds the page. _render() stores the new layout in _twoBand,
    // so further resizing on the same side builds nothing, and load() is not run for it.
    if (_layoutTwoBand() != _twoBand)
        _render();
}

// Compares two optionals, so going from a profile to none, or back, also counts as a change. A
// failed load leaves _loadedProfileId as it was, so the next rebuild tries again if the two still
// differ.
void TodayScreen::rebuild()
{
    if (_store.activeProfileId() != _loadedProfileId)
        load();
}

void TodayScreen::load()
{
    // Each load takes a number before it reads. If another load starts before this one has applied
    // its data, the numbers differ at the check below and the older result is dropped.
    const quint64 generation = ++_generation;
    const std::optional<QString> profile = _store.activeProfileId();
    if (!profile) {
        _loadedProfileId.reset();
        _habits.clear();
        _todayLogs = {};
        _weekLogs = {};
        _doses.clear();
        _medicineDayStates = {};
        _medicineNames.clear();
        _stepsByDay.clear();
        _loading = false;
        _render();
        Q_EMIT loaded();
        return;
    }
    const QDateTime now = _store.clock().now();
    const QDate today = now.date();
    // The steps window is the instant six days before now; the week's days
    // are calendar days.
    const QDateTime from = now.addSecs(-6 * 24 * 3600);
    // Read into locals first: if one of the calls in the try block throws halfway, the members
    // still hold one whole earlier day, not a mix of old and new.
    QList<DbRow> habits;
    OrderedMap<QString, DbRow> todayLogs;
    OrderedMap<QString, HabitDayLogs> weekLogs;
    QList<MedicationDoseSlot> doses;
    OrderedMap<QString, DoseDayStates> dayStates;
    QHash<QString, QString> names;
    try {
        habits = _store.listHabits(*profile);
        todayLogs = _store.habitLogsForDay(*profile, today_page::dayKey(today));
        weekLogs = _store.habitLogsForRange(*profile, today_page::dayKey(today.addDays(-6)),
                                            today_page::dayKey(today));
        doses = _store.listTodaysDoses(*profile);
        dayStates = _store.medicationDayStatesLastDays(*profile);
        names = _store.activeMedicationNames(*profile);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("load the today page"), error);
        return;
    }
    if (generation != _generation)
        return;
    _habits = habits;
    _todayLogs = todayLogs;
    _weekLogs = weekLogs;
    _doses = doses;
    _medicineDayStates = dayStates;
    _medicineNames = names;
    _stepsByDay = today_page::stepsByDay(_store.observations(), *profile, from);
    _loadedProfileId = profile;
    _loading = false;
    _render();
    Q_EMIT loaded();
}

// Handed to the dose panel and the family card as their change callback. The shell's refresh runs
// first and may delete this page, so the load is made only if the page is still there.
void TodayScreen::_refreshAndReload()
{
    const QPointer<TodayScreen> self(this);
    if (_onChanged)
        _onChanged();
    if (self)
        load();
}

// Builds the whole content from the members that load() filled. The card pointers are cleared
// together with the old content, so the accessors give null, not a retired card, while only the
// busy indicator shows.
void TodayScreen::_render()
{
    _twoBand = _layoutTwoBand();
    retireWidget(_content);
    _medicinesCard = nullptr;
    _habitsCard = nullptr;
    _familyCard = nullptr;
    _weekGrid = nullptr;
    _content = new QWidget;
    _outer->addWidget(_content);
    // Shown at once, not when the layout gets to it, so the new cards answer right away.
    const auto showContent = qScopeGuard([this] { _content->show(); });
    auto *frame = new QVBoxLayout(_content);
    frame->setContentsMargins(0, 0, 0, 0);
    if (_loading) {
        frame->addWidget(busyIndicator(QStringLiteral("Loading today")), 0, Qt::AlignCenter);
        return;
    }

    auto *medicinesAction = new LumenaryButton(ButtonKind::Text, QStringLiteral("Manage"));
    connect(medicinesAction, &QPushButton::clicked, this, [this] {
        if (_onOpenMedicines)
            _onOpenMedicines();
    });
    _medicinesCard
        = new TodayCardShell(today_page::medicinesTitle(_doses), medicinesAction, _medicinesBody());

    auto *habitsAction = new LumenaryButton(ButtonKind::Text, QStringLiteral("All habits"));
    connect(habitsAction, &QPushButton::clicked, this, [this] {
        if (_onOpenHabits)
            _onOpenHabits();
    });
    const QString habitsTitle = _habits.isEmpty()
        ? QStringLiteral("Habits")
        : QStringLiteral("Habits  ") + today_page::habitSummary(_habits, _todayLogs);
    _habitsCard = new TodayCardShell(habitsTitle, habitsAction, _habitsBody());

    _familyCard = new FamilyTodayCard(_store, [this] { _refreshAndReload(); });
    auto *familyNote = styled(QStringLiteral("Click to log for them"), 12, QFont::Normal, Token::InkSubtle);
    // In two bands a card's body scrolls by itself within the row's share of the height; in the
    // single list the whole page scrolls, so a body is not wrapped again. _medicinesBody() and
    // _habitsBody() make the same choice.
    auto *familyShell
        = new TodayCardShell(QStringLiteral("Family today"), familyNote,
                             _twoBand ? static_cast<QWidget *>(scrolling(_familyCard)) : _familyCard);

    today_page::WeekGridInput grid;
    grid.habits = _habits;
    grid.medicineDayStates = _medicineDayStates;
    grid.medicineNames = _medicineNames;
    grid.firstDoseTimes = today_page::firstDoseTimes(_doses);
    grid.weekLogs = _weekLogs;
    grid.stepsByDay = _stepsByDay;
    _weekGrid
        = new TodayWeekGrid(grid, _store.clock().now().date(), new TodayHealthFooter(_store, _preferences));

    if (_twoBand) {
        frame->setContentsMargins(32, 8, 32, 24);
        frame->setSpacing(16);
        auto *upper = new QHBoxLayout;
        upper->setSpacing(14);
        TodayCardShell::alignHeaders({ _medicinesCard, _habitsCard, familyShell });
        for (QWidget *card : { static_cast<QWidget *>(_medicinesCard), static_cast<QWidget *>(_habitsCard),
                               static_cast<QWidget *>(familyShell) })
            upper->addWidget(card, 1);
        // Cards with only a line to say keep to their height rather than
        // stand tall and empty above the week.
        const bool lists = !_doses.isEmpty() || !_habits.isEmpty();
        // The stretch shares out the height. With a dose or a habit to list, the upper row and the
        // week grid take 45 and 55 parts, so 800 to share gives 360 and 440 where minimum sizes
        // allow. With 0 the row keeps its natural height and the grid takes the rest.
        frame->addLayout(upper, lists ? 45 : 0);
        frame->addWidget(scrolling(_weekGrid), 55);
    } else {
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(32, 8, 32, 24);
        column->setSpacing(0);
        column->addWidget(_medicinesCard);
        column->addSpacing(14);
        column->addWidget(_habitsCard);
        column->addSpacing(14);
        column->addWidget(familyShell);
        column->addSpacing(28);
        column->addWidget(_weekGrid);
        column->addStretch(1);
        frame->addWidget(scrolling(list));
    }
}

QWidget *TodayScreen::_medicinesBody()
{
    if (_doses.isEmpty()) {
        auto *empty = styled(QStringLiteral("No dose times for today. Add schedules under Medicines."), 12,
                             QFont::Normal, Token::InkSubtle);
        empty->setWordWrap(true);
        empty->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        return empty;
    }
    auto *panel = new TodaysDosesPanel(
        _store, [this] { _refreshAndReload(); }, true, TodaysDosesMode::detailList, false);
    return _twoBand ? static_cast<QWidget *>(scrolling(panel)) : panel;
}

QWidget *TodayScreen::_habitsBody()
{
    if (_habits.isEmpty()) {
        auto *empty = styled(QStringLiteral("No habits yet. Use All habits to add one."), 12, QFont::Normal,
                             Token::InkSubtle);
        empty->setWordWrap(true);
        empty->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        return empty;
    }
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const DbRow &habit : _habits)
        column->addWidget(_habitRow(habit));
    column->addStretch(1);
    return _twoBand ? static_cast<QWidget *>(scrolling(list)) : list;
}

// The click handlers below hold the id by value, because the habit reference belongs to _habits
// and a later load replaces that list. They also hold the done state as drawn; a successful
// toggleHabit() builds the row anew with the new state.
QWidget *TodayScreen::_habitRow(const DbRow &habit)
{
    const QString id = habit.value(QStringLiteral("id")).toString();
    const today_page::HabitRowView view = today_page::habitRowView(habit, _todayLogs.find(id));
    // A click anywhere outside the row's buttons opens the habit.
    auto *area = new today_kit::HoverChipArea(12);
    area->setAccessibleName(view.title);
    auto *row = new ActionRow(area);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = styled(view.title, 14, QFont::DemiBold, Token::Ink);
    auto *status = styled(view.status, 12, QFont::Normal, Token::InkSubtle);
    status->setObjectName(QStringLiteral("habitStatus"));
    // Beside the row's buttons a card in a row of three is narrow.
    for (TextLabel *text : { title, status })
        text->setWordWrap(true);
    texts->addWidget(title);
    texts->addSpacing(2);
    texts->addWidget(status);
    if (!view.yesNo) {
        texts->addSpacing(6);
        texts->addWidget(new ProgressLine(view.progress));
    }
    row->setText(texts);
    const bool done = view.state == HabitDayState::Done;
    // A yes/no habit has one button that flips today's state. An amount habit has one that opens
    // the amount dialog, and gets a second one to clear the log only when its state is other than
    // None.
    if (view.yesNo) {
        auto *button = new LumenaryButton(done ? ButtonKind::Tonal : ButtonKind::Outlined,
                                          done ? QStringLiteral("Undo") : QStringLiteral("Mark done"));
        nameForRow(button, view.title);
        connect(button, &QPushButton::clicked, this, [this, id, done] { toggleHabit(id, !done); });
        row->addAction(button);
    } else {
        const bool none = view.state == HabitDayState::None;
        auto *log
            = new LumenaryButton(ButtonKind::Filled, none ? QStringLiteral("Log") : QStringLiteral("Update"));
        nameForRow(log, view.title);
        connect(log, &QPushButton::clicked, this, [this, id] { toggleHabit(id, true); });
        row->addAction(log);
        if (!none) {
            auto *clear = new IconButton(Glyph::DeleteOutline, QStringLiteral("Clear today’s log"), 20,
                                         Token::InkSubtle);
            nameForRow(clear, view.title);
            connect(clear, &QToolButton::clicked, this, [this, id] { toggleHabit(id, false); });
            row->addAction(clear);
        }
    }
    connect(area, &QAbstractButton::clicked, this, [this, id] { openHabit(id); });
    return area;
}

// Finds the habit, asks what must be asked, writes one log and reloads. Clearing asks for
// confirmation first, marking a yes/no habit done asks nothing, and logging an amount opens the
// dialog. An id that is not in _habits is treated as a yes/no habit titled Habit.
void TodayScreen::toggleHabit(const QString &habitId, bool on)
{
    const std::optional<QString> profile = _store.activeProfileId();
    if (!profile)
        return;
    // A copy, not a pointer into _habits: a load that runs while a dialog is open may replace the
    // list.
    std::optional<DbRow> habit;
    for (const DbRow &row : _habits) {
        if (row.value(QStringLiteral("id")).toString() == habitId) {
            habit = row;
            break;
        }
    }
    const QString kind = habit ? today_page::habitKind(*habit) : QStringLiteral("yes_no");
    const std::optional<double> goal = habit ? today_page::habitGoal(*habit) : std::nullopt;
    const QString title = habit ? today_page::habitTitle(*habit) : QStringLiteral("Habit");
    const QVariant unit = habit ? habit->value(QStringLiteral("unit_label")) : QVariant();
    // Taken before the dialogs open, as is the profile, so an amount entered after midnight still
    // goes to the day on which the click was made.
    const QString today = today_page::dayKey(_store.clock().now().date());
    const QPointer<TodayScreen> self(this);
    HabitLogInput progress;
    if (!on && !confirmClearHabitLog(this, title))
        return;
    if (!self)
        return;
    if (kind == QLatin1String("yes_no")) {
        progress.done = on;
    } else {
        progress.goalValue = goal;
        if (on) {
            const DbRow *aggregate = _todayLogs.find(habitId);
            const std::optional<double> current
                = aggregate ? std::optional<double>(today_page::dayValue(aggregate)) : std::nullopt;
            const std::optional<double> total = showHabitAmountLogDialog(
                this, current, goal, title, kind,
                unit.isNull() || !unit.isValid() ? std::nullopt : std::optional<QString>(unit.toString()));
            if (!self || !total)
                return;
            progress.value = *total;
        } else {
            progress.value = 0;
        }
    }
    try {
        _store.setHabitProgress(habitId, *profile, *profile, today, kind, progress);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("log a habit"), error);
        return;
    }
    // Reached only after a successful write; a failed one is logged and leaves the page as it was.
    load();
    if (_onChanged)
        _onChanged();
}

void TodayScreen::openHabit(const QString &habitId)
{
    HabitDetailScreen::openOver(this, _store, habitId, _onChanged, [this] { load(); });
}

// The page is checked twice, since both the editor and the shell's refresh can end with it gone.
// Nothing is reloaded when the editor reports that nothing was saved.
void TodayScreen::promptAdd()
{
    const QPointer<TodayScreen> self(this);
    const bool saved = editHabitOrLog(this, _store);
    if (!saved || !self)
        return;
    if (_onChanged)
        _onChanged();
    if (self)
        load();
}

} // namespace corvane
