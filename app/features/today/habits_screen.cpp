/*
 * Shows the active profile's habits in three panes (a list, the selected habit's detail and its
 * side cards), drawn from rows that load() reads in one go. load() settles the selection and
 * _render() then refills the panes: the list is built anew, while the detail widget and the side
 * cards are kept where nothing about them changed. Changes made in the detail, the notes card or
 * the editor come back through callbacks that tell the shell first and then reload. Those paths
 * hold a QPointer to the page and check it before going on, in case it is destroyed meanwhile.
 */
#include "features/today/habits_screen.h"
#include "features/today/today_kit.h"

#include "data/json_list_column.h"
#include "data/local_store.h"
#include "error_report.h"
#include "features/today/habit_detail.h"
#include "features/today/habit_editor.h"
#include "features/today/habit_logic.h"
#include "features/today/habit_side_cards.h"
#include "features/today/today_logic.h"
#include "platform/clock.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/elided_label.h"
#include "widgets/glyph_view.h"
#include "widgets/layout_swap.h"
#include "widgets/navigator.h"
#include "widgets/pressable.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;
using today_kit::scrolling;
using today_kit::showAdded;
// A pointer to the function, as a using declaration can't give it another name. A function pointer
// carries no default arguments, so each call passes text, size, weight and colour in full.
const auto styled = today_kit::text;
// The empty list's title, text and button read as one block with air between them.
constexpr int kEmptyTextGap = 6;
constexpr int kEmptyButtonGap = 16;
// The page's insets and the gaps between its three panes.
constexpr int kPageInset = 32;
constexpr int kPaneGap = 20;
// The list and side panes at their own widths, and the narrowest they get
// where the window is too narrow to leave the detail its room.
constexpr int kListWidth = 280;
constexpr int kSideWidth = 260;
constexpr int kNarrowestPane = 220;
// The detail's room for its chips in a row and its buttons beside the title.
constexpr int kDetailRoom = 480;

// The defaults are the full widths, returned as they are when the page has room for all three
// panes.
struct PaneWidths
{
    int list = kListWidth;
    int side = kSideWidth;
};

// Both side panes give up width, half each, before the detail has less
// than its room; neither below the floor.
PaneWidths paneWidths(int pageWidth)
{
    // What the panes share after both insets and both gaps: a page 1034 wide leaves 1034 - 64 - 40
    // = 930.
    const int panes = pageWidth - 2 * kPageInset - 2 * kPaneGap;
    // The detail gets what the list and side leave. Of 930 that is 390, so it is 90 short; from a
    // page width of 1124 up nothing is short.
    const int shortBy = kDetailRoom - (panes - kListWidth - kSideWidth);
    if (shortBy <= 0)
        return {};
    PaneWidths widths;
    // The side gives its half first and may stop at the floor: 260 - 45 = 215 becomes 220, so it
    // gave 40 of the 90.
    widths.side = qMax(kNarrowestPane, kSideWidth - shortBy / 2);
    // The list covers all that the side did not give, not just its own half: 280 - (90 - 40) =
    // 230, and the detail has 930 - 220 - 230 = 480. Once both panes are at the floor, the detail
    // gets narrower.
    widths.list = qMax(kNarrowestPane, kListWidth - (shortBy - (kSideWidth - widths.side)));
    return widths;
}

// One habit of the list.
class HabitTile : public Pressable
{
public:
    // What the tile shows is fixed here, the selection too: a new selection appears because
    // _renderList() builds new tiles.
    HabitTile(const DbRow &habit, const QString &tally, bool selected)
        : _selected(selected)
    {
        setCursor(Qt::PointingHandCursor);
        setCheckable(false);
        const QString title = today_page::habitTitle(habit);
        setAccessibleName(title);
        setAccessibleDescription(tally);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        row->addWidget(new GlyphView(habit_page::habitIconFor(habit), 22, Token::TealDark));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(today_kit::elided(title, 14, QFont::Bold, Token::Ink));
        auto *line = styled(tally, 12, QFont::Normal, Token::InkSubtle);
        line->setObjectName(QStringLiteral("habitTally"));
        // The small minimum and the Ignored policy keep a long tally from pushing the tile wider
        // than its pane.
        line->setMinimumWidth(10);
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(line);
        row->addLayout(texts, 1);
    }

    bool isSelected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(LumenaryColors::color(_selected ? Token::Teal : Token::Border), 1));
        painter.setBrush(LumenaryColors::color(_selected ? Token::SelectedWash : Token::Surface));
        // Half a pixel in on each side, so the 1 pixel outline lies wholly inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }

private:
    bool _selected;
};

} // namespace

// Builds the frame of panes once; later renders only empty and fill the three columns in it. The
// store is held by reference and has to outlive the page.
HabitsScreen::HabitsScreen(LocalStore &store, std::function<void()> onChanged, bool, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _onChanged(std::move(onChanged))
    , _list(new QWidget)
    , _side(new QWidget)
{
    setProperty("surface", QStringLiteral("paper"));
    // A QWidget subclass paints its style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPageInset, 12, kPageInset, 20);
    row->setSpacing(kPaneGap);

    _listColumn = new QVBoxLayout(_list);
    _listColumn->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_list);

    auto *detailCard = new Card;
    _detailColumn = new QVBoxLayout(detailCard);
    _detailColumn->setContentsMargins(12, 16, 12, 0);
    // The one pane with stretch: the other two have fixed widths, so the rest of the page goes to
    // the detail.
    row->addWidget(detailCard, 1);

    auto *sideContent = new QWidget;
    _sideColumn = new QVBoxLayout(sideContent);
    _sideColumn->setContentsMargins(0, 0, 0, 0);
    _sideColumn->setSpacing(12);
    auto *sideOuter = new QVBoxLayout(_side);
    sideOuter->setContentsMargins(0, 0, 0, 0);
    QScrollArea *sideScroll = scrolling(sideContent);
    // In a short window the bar stands beside the cards, not on their border.
    leaveRoomForSlimBar(sideScroll, _sideColumn);
    sideOuter->addWidget(sideScroll);
    row->addWidget(_side);

    _fitPanes();
    // Puts up the loading state first, so the panes have content even when load() fails and
    // returns without rendering. The first loaded() goes out before a caller can connect to it;
    // isLoading() gives the state afterwards.
    _render();
    load();
}

// Defined here, where the classes that the header only declares are complete.
HabitsScreen::~HabitsScreen() = default;

void HabitsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _fitPanes();
}

void HabitsScreen::_fitPanes()
{
    const PaneWidths widths = paneWidths(width());
    _list->setFixedWidth(widths.list);
    _side->setFixedWidth(widths.side);
}

HabitDetailScreen *HabitsScreen::detail() const
{
    return _detail;
}

HabitNotesCard *HabitsScreen::notesCard() const
{
    return _notesCard;
}

// Compares with the profile of the last successful load, so after a failed load for a new profile
// the next rebuild tries again. With the same profile nothing is read.
void HabitsScreen::rebuild()
{
    if (_store.activeProfileId() != _loadedProfileId)
        load();
}

void HabitsScreen::reloadAll()
{
    // A new key makes a new notes card, which reads the day notes.
    ++_notesEpoch;
    load();
    // load() gives the detail the id it already has, so the detail has to be told to read again.
    if (_detail)
        _detail->load();
}

// Reads into locals and takes them over only when both reads succeeded. After a failure the page
// keeps its former rows and selection, and loaded() is not emitted.
void HabitsScreen::load()
{
    const quint64 generation = ++_generation;
    const std::optional<QString> profile = _store.activeProfileId();
    if (!profile) {
        _loadedProfileId.reset();
        _habits.clear();
        _logs90 = {};
        _loading = false;
        _render();
        Q_EMIT loaded();
        return;
    }
    const QDate today = _store.clock().now().date();
    QList<DbRow> habits;
    OrderedMap<QString, HabitDayLogs> logs;
    try {
        habits = _store.listHabits(*profile);
        // From 89 days back through today, which makes 90 dates.
        logs = _store.habitLogsForRange(*profile, today_page::dayKey(today.addDays(-89)),
                                        today_page::dayKey(today));
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("load the habits page"), error);
        return;
    }
    // A load started while this one was reading has raised the counter; its newer rows must not be
    // overwritten by these.
    if (generation != _generation)
        return;
    _habits = habits;
    _logs90 = logs;
    _loadedProfileId = profile;
    _loading = false;
    // Has to come after _habits is replaced and before the render, since all three panes go by the
    // selection.
    _selectedId = habit_page::settledSelection(_selectedId, _habits);
    _render();
    Q_EMIT loaded();
}

QString HabitsScreen::tallyOf(const DbRow &habit) const
{
    return habit_page::tallyLine(habit, _logs90.value(habit.value(QStringLiteral("id")).toString()),
                                 _store.clock().now().date());
}

// Returns a copy, so a caller can keep it while a reload replaces _habits. None also when the
// selected id is no longer in the list.
std::optional<DbRow> HabitsScreen::_selectedHabit() const
{
    if (!_selectedId)
        return std::nullopt;
    for (const DbRow &habit : _habits) {
        if (habit.value(QStringLiteral("id")).toString() == *_selectedId)
            return habit;
    }
    return std::nullopt;
}

// Falls back to the first profile when no profile has the active id; none only when there are no
// profiles.
std::optional<QString> HabitsScreen::_profileName() const
{
    const QList<ProfileRecord> &profiles = _store.profiles();
    if (profiles.isEmpty())
        return std::nullopt;
    for (const ProfileRecord &profile : profiles) {
        if (profile.id == _store.activeProfileId())
            return profile.name;
    }
    return profiles.constFirst().name;
}

void HabitsScreen::_render()
{
    _renderList();
    _renderDetail();
    _renderSide();
    for (QLayout *layout : { static_cast<QLayout *>(_listColumn), static_cast<QLayout *>(_detailColumn),
                             static_cast<QLayout *>(_sideColumn) })
        showAdded(layout);
}

void HabitsScreen::_renderList()
{
    clearLayout(_listColumn);
    if (_loading) {
        _listColumn->addWidget(busyIndicator(QStringLiteral("Loading habits")), 0, Qt::AlignCenter);
        return;
    }
    if (_habits.isEmpty()) {
        _listColumn->addStretch(1);
        auto *title = new TextLabel(QStringLiteral("No habits yet"), TextRole::TitleMedium);
        title->setAlignment(Qt::AlignCenter);
        _listColumn->addWidget(title);
        _listColumn->addSpacing(kEmptyTextGap);
        auto *text = styled(QStringLiteral("Track daily check-ins on this device — not streaks or advice."),
                            13, QFont::Normal, Token::InkSubtle);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        _listColumn->addWidget(text);
        _listColumn->addSpacing(kEmptyButtonGap);
        auto *add = new LumenaryButton(ButtonKind::Filled, QStringLiteral("New habit"), Glyph::Add);
        connect(add, &QPushButton::clicked, this, [this] { promptAdd(); });
        _listColumn->addWidget(add, 0, Qt::AlignCenter);
        _listColumn->addStretch(1);
        return;
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const DbRow &habit : _habits) {
        const QString id = habit.value(QStringLiteral("id")).toString();
        auto *tile = new HabitTile(habit, tallyOf(habit), _selectedId == id);
        // The id is captured by value, because the row it came from is gone after the next load.
        connect(tile, &QAbstractButton::clicked, this, [this, id] { openDetail(id); });
        column->addWidget(tile);
    }
    column->addStretch(1);
    _listColumn->addWidget(scrolling(content));
}

// Swaps between the hint and the detail, so that at most one of them is current. Both pointers are
// cleared as soon as their widget is retired, and a later call then builds a new one.
void HabitsScreen::_renderDetail()
{
    if (!_selectedId) {
        retireWidget(_detail);
        _detail = nullptr;
        const QString text = _habits.isEmpty()
            ? QStringLiteral("Add a habit from + New habit to get started.")
            : QStringLiteral("Select a habit");
        if (!_detailHint) {
            _detailHint = styled(text, 14, QFont::Normal, Token::InkSubtle);
            static_cast<QLabel *>(_detailHint)->setAlignment(Qt::AlignCenter);
            static_cast<QLabel *>(_detailHint)->setWordWrap(true);
            _detailColumn->addWidget(_detailHint);
        }
        static_cast<QLabel *>(_detailHint)->setText(text);
        return;
    }
    retireWidget(_detailHint);
    _detailHint = nullptr;
    if (!_detail) {
        _detail = new HabitDetailScreen(
            _store, *_selectedId, [this] { _detailChanged(); }, true, false);
        _detailColumn->addWidget(_detail);
    } else {
        // The same detail widget is moved to the new habit instead of being rebuilt.
        _detail->setHabitId(*_selectedId);
    }
}

void HabitsScreen::_renderSide()
{
    const std::optional<DbRow> habit = _selectedHabit();
    // Without a habit the side column would stand empty: the detail takes its room.
    _side->setVisible(habit.has_value());
    // The epoch is part of the key, so raising it makes a new notes card for the same habit:
    // "notes-h1-2" becomes "notes-h1-3".
    const QString key = habit ? QStringLiteral("notes-") + habit->value(QStringLiteral("id")).toString()
            + QLatin1Char('-') + QString::number(_notesEpoch)
                              : QString();
    // Same row and same key: the cards stay, and the notes are not read again for a mere redraw.
    if (habit == _sideHabit && key == _notesKey)
        return;
    _sideHabit = habit;
    _notesKey = key;
    clearLayout(_sideColumn);
    _notesCard = nullptr;
    if (!habit)
        return;
    _sideColumn->addWidget(new HabitSettingsCard(
        *habit, [this] { _edit(); }, _profileName()));
    _notesCard = new HabitNotesCard(_store, *habit, [this] { _notesChanged(); });
    _notesCard->setObjectName(key);
    _sideColumn->addWidget(_notesCard);
    const QStringList codes = habitChartCodes(*habit);
    if (!codes.isEmpty())
        _sideColumn->addWidget(new HabitTrendsCard(_store, codes));
    _sideColumn->addStretch(1);
}

// The width of the whole window decides, not that of the page. In the narrow case _selectedId
// stays as it was, and the opened page gets load() as a callback to refresh this list.
void HabitsScreen::openDetail(const QString &habitId)
{
    QWidget *host = window();
    if (host && host->width() >= inPlaceWidth) {
        _selectedId = habitId;
        _render();
        return;
    }
    HabitDetailScreen::openOver(this, _store, habitId, _onChanged, [this] { load(); });
}

void HabitsScreen::promptAdd()
{
    const QPointer<HabitsScreen> self(this);
    const bool saved = editHabitOrLog(this, _store);
    if (!saved || !self)
        return;
    if (_onChanged)
        _onChanged();
    if (self)
        load();
}

// The notes card is replaced before load(), so it is renewed even if that load fails. load() then
// rebuilds the side only if the habit's row itself has changed. The detail is not reloaded, as the
// change came from there.
void HabitsScreen::_detailChanged()
{
    const QPointer<HabitsScreen> self(this);
    if (_onChanged)
        _onChanged();
    if (!self)
        return;
    ++_notesEpoch;
    _renderSide();
    load();
}

// As for a change in the detail, but here the detail has not seen the new note and must read
// again.
void HabitsScreen::_notesChanged()
{
    const QPointer<HabitsScreen> self(this);
    _detailChanged();
    if (self && _detail)
        _detail->load();
}

void HabitsScreen::_edit()
{
    const std::optional<DbRow> habit = _selectedHabit();
    if (!habit)
        return;
    const QPointer<HabitsScreen> self(this);
    const bool saved = editHabitOrLog(this, _store, *habit);
    if (!saved || !self)
        return;
    if (_onChanged)
        _onChanged();
    if (!self)
        return;
    // Forces new side cards even where the saved row equals the shown one; the key alone would not
    // change, since the epoch stays.
    _sideHabit.reset();
    load();
    if (_detail)
        _detail->load();
}

} // namespace corvane
