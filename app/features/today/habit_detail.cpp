/*
 * Shows one habit with its figures, the last months as day cells, the week's bars and, if asked
 * for, side cards. load reads the habit and its logs into _habit and _logs, and _render rebuilds
 * the content from them; later resizes only make _arrange turn rows into columns and back. Taps
 * and buttons lead to openDayLog, edit and deleteHabit, which show a dialog, store the change and
 * tell the owner through _onChanged. Both the dialog and that callback can end the screen's life,
 * so a QPointer is checked before members are used again.
 */
#include "features/today/habit_detail.h"
#include "features/today/today_kit.h"

#include "dart_date.h"
#include "data/json_list_column.h"
#include "data/local_store.h"
#include "error_report.h"
#include "features/today/habit_day_log_dialog.h"
#include "features/today/habit_editor.h"
#include "features/today/habit_logic.h"
#include "features/today/habit_side_cards.h"
#include "features/today/today_logic.h"
#include "notifications/reminder_notifications.h"
#include "platform/clock.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/elided_label.h"
#include "widgets/layout_swap.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_route.h"
#include "widgets/rounded_box.h"
#include "widgets/text_label.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;
using today_kit::scrolling;
using today_kit::showAdded;
const auto styled = today_kit::text;
constexpr int kIconTileSize = 48;
constexpr int kHeaderGap = 12;
// The least width of the title's column with the buttons beside it.
constexpr int kTitleRoom = 180;
constexpr int kChipGap = 10;

// A label over a value on the chip colour.
class StatChipView : public RoundedBox
{
public:
    StatChipView(const QString &label, const QString &value)
        : RoundedBox(12, tokenColor(Token::Chip))
    {
        setObjectName(QStringLiteral("statChip"));
        // Of equal width whatever they hold.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setAccessibleName(label);
        setAccessibleDescription(value);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(2);
        _label = today_kit::elided(label, 11, QFont::Normal, Token::InkSubtle);
        column->addWidget(_label);
        _value = new TextLabel(value, TextRole::HeadlineSmall);
        _value->setPixelSize(18);
        _value->setWeight(QFont::DemiBold);
        _value->setObjectName(QStringLiteral("statValue"));
        // An amount with a long unit takes a second line in a narrow chip.
        _value->setWordWrap(true);
        column->addWidget(_value);
        // Beside a chip whose amount takes two lines, the others keep theirs at the top.
        column->addStretch(1);
    }

    // The least width at which the label reads whole and the value breaks
    // only between words.
    int leastWidth() const
    {
        const QMargins margins = layout()->contentsMargins();
        // With a label of 60, a widest word of 48 and margins of 12 on both sides this gives 84.
        return qMax(_label->sizeHint().width(), _value->widestWord()) + margins.left() + margins.right();
    }

private:
    ElidedLabel *_label;
    TextLabel *_value;
};

// One month of day cells, seven to a row, day 1 first.
class CompactMonthGrid : public QWidget
{
public:
    // month may be any day of the month, as _first is set to its day 1. The states are worked out
    // once, here, so changed logs need a new grid, which _render makes.
    CompactMonthGrid(const QDate &month, const DbRow &habit, const HabitDayLogs &logs, const QDate &today,
                     std::function<void(const QString &)> onTap)
        : _first(month.year(), month.month(), 1)
        , _today(today)
        , _onTap(std::move(onTap))
    {
        for (int d = 0; d < _first.daysInMonth(); ++d)
            _cells.append(habit_page::monthCellState(habit, logs, _first.addDays(d), today));
        // This name is also what paintEvent draws above the cells, so changing it changes the
        // heading.
        setAccessibleName(englishUs().toString(_first, QStringLiteral("MMM")));
        // Without tracking, Qt reports moves only while a button is held, and the cursor would not
        // follow the days.
        setMouseTracking(true);
        setMinimumWidth(70);
        // The cells scale to the width the three months share.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    bool hasHeightForWidth() const override { return true; }
    // Seven cells and six gaps of 3 fill the width, and 20 above them is kept for the month's
    // name. At a width of 160 a cell is about 20.3; 31 days take (31 + 6) / 7 = 5 rows, so the
    // height is 20 + int(101.4 + 12) = 133.
    int heightForWidth(int width) const override
    {
        const qreal cell = (width - 6 * 3) / 7.0;
        const int rows = int((_cells.size() + 6) / 7);
        return 20 + int(rows * cell + (rows - 1) * 3);
    }
    QSize sizeHint() const override { return { 160, heightForWidth(160) }; }

    const QList<habit_page::MonthCell> &cells() const { return _cells; }
    // Taps the day as a click there would.
    void tapDay(int dayOfMonth)
    {
        // dayOfMonth counts from 1, so day 1 adds nothing to _first. Days after today are ignored.
        const QDate day = _first.addDays(dayOfMonth - 1);
        // The tap can end in a reload that replaces this very grid, so no member is used after the
        // call.
        if (day <= _today && _onTap)
            _onTap(today_page::dayKey(day));
    }

protected:
    // Repeats the cell size, the gap of 3 and the 20 on top from heightForWidth; the two have to
    // change together or the last row is cut off. Index 9, the tenth day, lies in row 1 and column
    // 2, both counted from 0.
    QRectF _cellRect(int index) const
    {
        const qreal cell = (width() - 6 * 3) / 7.0;
        return { (index % 7) * (cell + 3), 20 + (index / 7) * (cell + 3), cell, cell };
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(LumenaryColors::color(Token::InkSubtle));
        painter.drawText(QRectF(0, 0, width(), 16), Qt::AlignLeft | Qt::AlignVCenter, accessibleName());
        for (int i = 0; i < _cells.size(); ++i) {
            QColor fill;
            QPen pen = Qt::NoPen;
            switch (_cells.at(i)) {
            case habit_page::MonthCell::Done:
                fill = LumenaryColors::color(Token::Teal);
                break;
            case habit_page::MonthCell::Partial:
                fill = LumenaryColors::color(Token::Teal);
                fill.setAlphaF(0.38);
                break;
            case habit_page::MonthCell::Off:
                fill = LumenaryColors::color(Token::Border);
                fill.setAlphaF(0.25);
                break;
            case habit_page::MonthCell::None:
                fill = LumenaryColors::color(Token::Surface);
                pen = QPen(LumenaryColors::color(Token::Border), 1);
                break;
            }
            painter.setPen(pen);
            painter.setBrush(fill);
            // Half a pixel inwards on each side keeps the outline, which is 1 wide, inside the
            // cell.
            painter.drawRoundedRect(_cellRect(i).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }

    // The gaps, the heading and the space after the month's last day belong to no cell and give
    // -1.
    int _indexAt(const QPointF &point) const
    {
        for (int i = 0; i < _cells.size(); ++i) {
            if (_cellRect(i).contains(point))
                return i;
        }
        return -1;
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int index = _indexAt(event->position());
        // The same limit as in tapDay, so the hand appears only where a click does something.
        const bool tappable = index >= 0 && _first.addDays(index) <= _today;
        setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int index = _indexAt(event->position());
        // Cells count from 0, days from 1.
        if (index >= 0)
            tapDay(index + 1);
    }

private:
    QDate _first;
    QDate _today;
    std::function<void(const QString &)> _onTap;
    QList<habit_page::MonthCell> _cells;
};

// This week's amounts, Monday to Sunday.
class WeekBarsView : public QWidget
{
public:
    // The bars must be seven at most and start with Monday: paintEvent takes the day's letter by
    // index from an array of seven, and the columns share the width by seven.
    WeekBarsView(QList<habit_page::WeekBar> bars, std::function<void(const QString &)> onTap)
        : _bars(std::move(bars))
        , _onTap(std::move(onTap))
    {
        setFixedHeight(140);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("This week"));
    }

protected:
    // Seven columns and six gaps of 8 fill the width: at 188 each column is 20 wide and starts 28
    // after the one before. Painting and clicks both use it, so they agree on where a day is.
    QRectF _column(int i) const
    {
        const qreal w = (width() - 6 * 8) / 7.0;
        return { i * (w + 8), 0, w, qreal(height()) };
    }

    void paintEvent(QPaintEvent *) override
    {
        static const char *letters[] = { "M", "T", "W", "T", "F", "S", "S" };
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = this->font();
        font.setPixelSize(11);
        for (int i = 0; i < _bars.size(); ++i) {
            const habit_page::WeekBar &bar = _bars.at(i);
            const QRectF column = _column(i);
            // Of the fixed height of 140 this leaves 100 for the bars: 16 and 4 go to the amount
            // and its gap above, 6 and 14 to the gap and the letter below. A share of 0.5 gives a
            // bar from 70 down to 120 with its amount at 50 to 66. A share above 1 would push the
            // bar into the amount's room and beyond.
            const qreal barArea = column.height() - 16 - 4 - 6 - 14;
            const qreal barHeight = barArea * bar.share;
            const QRectF barRect(column.left(), 20 + barArea - barHeight, column.width(), barHeight);
            QColor fill = LumenaryColors::color(Token::Teal);
            if (bar.partial)
                fill.setAlphaF(0.38);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(barRect, 6, 6);
            font.setWeight(QFont::DemiBold);
            painter.setFont(font);
            painter.setPen(LumenaryColors::color(Token::InkMuted));
            painter.drawText(QRectF(column.left(), barRect.top() - 20, column.width(), 16), Qt::AlignCenter,
                             bar.amountText);
            font.setWeight(QFont::Normal);
            painter.setFont(font);
            painter.setPen(LumenaryColors::color(Token::InkSubtle));
            painter.drawText(QRectF(column.left(), column.bottom() - 14, column.width(), 14), Qt::AlignCenter,
                             QString::fromLatin1(letters[i]));
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        for (int i = 0; i < _bars.size(); ++i) {
            // The whole column answers and not just the bar, so a day with no amount can be tapped
            // as well.
            if (_column(i).contains(event->position()) && _onTap)
                _onTap(today_page::dayKey(_bars.at(i).day));
        }
    }

private:
    QList<habit_page::WeekBar> _bars;
    std::function<void(const QString &)> _onTap;
};

// The icon tile of the header.
class IconTile : public QWidget
{
public:
    explicit IconTile(Glyph glyph)
        : _glyph(glyph)
    {
        setFixedSize(kIconTileSize, kIconTileSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LumenaryColors::color(Token::TealTint));
        painter.drawRoundedRect(rect(), 12, 12);
        // A glyph of 26 in a tile of 48 leaves 11 on each side. It is rendered for the screen's
        // pixel ratio, so it stays sharp on dense displays.
        painter.drawPixmap(
            QPointF(11, 11),
            renderGlyph(_glyph, LumenaryColors::color(Token::TealDark), 26, devicePixelRatioF()));
    }

private:
    Glyph _glyph;
};

} // namespace

HabitDetailScreen::HabitDetailScreen(LocalStore &store, const QString &habitId,
                                     std::function<void()> onChanged, bool embedded, bool showSideCards,
                                     QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _habitId(habitId)
    , _onChanged(std::move(onChanged))
    , _embedded(embedded)
    , _showSideCards(showSideCards)
    , _outer(new QVBoxLayout(this))
{
    _outer->setContentsMargins(0, 0, 0, 0);
    // Only the screen that stands alone has a surface of its own. A QWidget subclass draws a style
    // sheet's background only with WA_StyledBackground set.
    if (!embedded) {
        setProperty("surface", QStringLiteral("paper"));
        setAttribute(Qt::WA_StyledBackground);
    }
    load();
}

Route *HabitDetailScreen::open(QWidget *context, LocalStore &store, const QString &habitId,
                               std::function<void()> onChanged)
{
    auto *detail = new HabitDetailScreen(store, habitId, std::move(onChanged), false, true);
    // The constructor has already loaded the habit and emitted titleChanged before anyone could
    // connect to it, so the first title is read here. It is empty when no habit was loaded.
    const QString title = detail->habit() ? today_page::habitTitle(*detail->habit()) : QString();
    auto *route = new PageRoute(detail, title);
    connect(detail, &HabitDetailScreen::titleChanged, route, &PageRoute::setTitle);
    route->open(context);
    return route;
}

// Keeps the page below in step: reload runs after each reported change and once more when the
// route finishes. onChanged may destroy the page, so self is tested again before reload. The last
// connection has page as its context and ends with it.
void HabitDetailScreen::openOver(QWidget *page, LocalStore &store, const QString &habitId,
                                 std::function<void()> onChanged, std::function<void()> reload)
{
    const QPointer<QWidget> self(page);
    Route *route = open(page, store, habitId, [self, onChanged, reload] {
        if (!self)
            return;
        if (onChanged)
            onChanged();
        if (self)
            reload();
    });
    connect(route, &Route::finished, page, reload);
}

// The same id again does nothing, so a refresh of the habit on show has to go through load.
void HabitDetailScreen::setHabitId(const QString &habitId)
{
    if (habitId == _habitId)
        return;
    _habitId = habitId;
    _loading = true;
    // Draws the busy state at once, so the former habit is not left on show under the new id.
    _render();
    load();
}

// Reads into locals and touches the members only when everything has been read, so an exception
// leaves _habit and _logs as they were. A habit that is not found is no failure: _habit becomes
// none and _render says so.
void HabitDetailScreen::load()
{
    const quint64 generation = ++_generation;
    const QString habitId = _habitId;
    std::optional<DbRow> habit;
    HabitDayLogs logs;
    try {
        habit = _store.getHabit(habitId);
        if (habit) {
            const auto [first, last] = habit_page::detailWindow(_store.clock().now().date());
            const auto byHabit
                = _store.habitLogsForRange(habit->value(QStringLiteral("profile_id")).toString(),
                                           today_page::dayKey(first), today_page::dayKey(last));
            // value gives empty logs when the habit has none in the window.
            logs = byHabit.value(habitId);
        }
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("load a habit"), error);
        return;
    }
    // A result is kept only if no later load has begun and the id is still the one that was asked
    // for; otherwise it would overwrite newer data with older.
    if (generation != _generation || habitId != _habitId)
        return;
    _habit = habit;
    _logs = logs;
    _loading = false;
    _render();
    if (_habit)
        Q_EMIT titleChanged(today_page::habitTitle(*_habit));
}

// Needs _habit to be set. It leaves _headerRow, _title and _actions behind for _arrange, which
// measures and turns them, so they are valid only as long as this header.
QWidget *HabitDetailScreen::_header()
{
    const DbRow &habit = *_habit;
    auto *header = new QWidget;
    _headerRow = new QBoxLayout(QBoxLayout::LeftToRight, header);
    _headerRow->setContentsMargins(0, 0, 0, 0);
    _headerRow->setSpacing(kHeaderGap);
    auto *identity = new QHBoxLayout;
    identity->setSpacing(kHeaderGap);
    identity->addWidget(new IconTile(habit_page::habitIconFor(habit)), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _title = new TextLabel(today_page::habitTitle(habit), TextRole::HeadlineMedium);
    _title->setPixelSize(26);
    _title->setWeight(QFont::DemiBold);
    _title->setWordWrap(true);
    texts->addWidget(_title);
    // A missing mask goes on as none and not as an empty text, so the label's function can tell
    // the two apart.
    const QVariant mask = habit.value(QStringLiteral("days_mask"));
    QString line = habitScheduleLabel(
        mask.isNull() || !mask.isValid() ? std::nullopt : std::optional<QString>(mask.toString()));
    // Stored as milliseconds since the epoch. It is turned into local time before the date is
    // taken, or a habit made around the turn of a month could be given the neighbouring month.
    const QVariant created = habit.value(QStringLiteral("created_at"));
    if (created.isValid() && !created.isNull())
        line += QStringLiteral(" · since ")
            + monthYearText(QDateTime::fromMSecsSinceEpoch(created.toLongLong()).toLocalTime().date());
    auto *subtitle = styled(line, 13, QFont::Normal, Token::InkSubtle);
    subtitle->setObjectName(QStringLiteral("habitScheduleLine"));
    texts->addWidget(subtitle);
    identity->addLayout(texts, 1);
    _headerRow->addLayout(identity, 1);
    _actions = new QHBoxLayout;
    _actions->setSpacing(kHeaderGap);
    auto *update = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Update today"));
    // The day is worked out at the click, so a screen left open past midnight logs the new day.
    connect(update, &QPushButton::clicked, this,
            [this] { openDayLog(today_page::dayKey(_store.clock().now().date())); });
    _actions->addWidget(update, 0, Qt::AlignTop);
    auto *remove = new IconButton(Glyph::DeleteOutline, QStringLiteral("Delete habit"), 22, Token::InkMuted);
    connect(remove, &QToolButton::clicked, this, [this] { deleteHabit(); });
    _actions->addWidget(remove, 0, Qt::AlignTop);
    if (!_embedded) {
        auto *editButton = new IconButton(Glyph::Edit, QStringLiteral("Edit habit"), 22, Token::InkMuted);
        connect(editButton, &QToolButton::clicked, this, [this] { edit(); });
        _actions->addWidget(editButton, 0, Qt::AlignTop);
    }
    _headerRow->addLayout(_actions);
    _headerRow->setAlignment(_actions, Qt::AlignLeft | Qt::AlignTop);
    return header;
}

// Watches the body and not the screen, because the body sits in a scroll area and its width can
// differ from the screen's. The event is passed on, so the body still handles its own resize.
bool HabitDetailScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _body && event->type() == QEvent::Resize)
        _arrange(_body->width());
    return QWidget::eventFilter(watched, event);
}

// Changes directions and one margin but creates nothing, so it can run at each resize. It relies
// on _title, _actions and _chipRows from the same _render run as _body.
void HabitDetailScreen::_arrange(int bodyWidth)
{
    // _body is null while _render is building, and stays so for the busy and not-found states,
    // which have nothing to arrange.
    if (!_body)
        return;
    const QMargins margins = _body->layout()->contentsMargins();
    const int width = bodyWidth - margins.left() - margins.right();
    // The buttons stand beside the title while it keeps a readable column
    // with each of its words whole, else under it.
    const int buttons = _actions->sizeHint().width() - _actions->contentsMargins().left();
    const int titleRoom = qMax(kTitleRoom, _title->widestWord());
    // The left margin was taken off the buttons' width because this method sets it itself below;
    // counted in, the point of change would depend on the present arrangement. With buttons of 200
    // and no word wider than 180 the limit is 48 + 12 + 180 + 12 + 200 = 452.
    const int besideWidth = kIconTileSize + kHeaderGap + titleRoom + kHeaderGap + buttons;
    const bool beside = width >= besideWidth;
    _headerRow->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Under the title the buttons are moved in by 48 + 12 = 60, which lines them up with the text
    // and not with the icon.
    _actions->setContentsMargins(beside ? 0 : kIconTileSize + kHeaderGap, 0, 0, 0);
    // The chips stand in one row while each has its least width there, else two by two.
    int chipWidth = 0;
    for (const StatChipView *chip : _body->findChildren<StatChipView *>())
        chipWidth = qMax(chipWidth, chip->leastWidth());
    // Four chips and three gaps of 10 must fit, so a least width of 100 needs 430. The widest chip
    // sets the limit for all, as they share the row equally.
    _chipRows->setDirection(width >= 4 * chipWidth + 3 * kChipGap ? QBoxLayout::LeftToRight
                                                                  : QBoxLayout::TopToBottom);
}

// Replaces the whole content each time, so scroll position and widget pointers do not survive a
// call. It has three outcomes: busy, not found, or the full page.
void HabitDetailScreen::_render()
{
    // Cleared before the old content is retired, so that a late resize of the old body no longer
    // matches in eventFilter and _arrange cannot reach widgets on their way out.
    _body = nullptr;
    retireWidget(_content);
    _content = new QWidget;
    _outer->addWidget(_content);
    // Runs on all ways out, the two early returns included, and so shows the content only when it
    // has been filled.
    const auto showContent = qScopeGuard([this] { _content->show(); });
    auto *frame = new QVBoxLayout(_content);
    frame->setContentsMargins(0, 0, 0, 0);
    if (_loading) {
        frame->addWidget(busyIndicator(QStringLiteral("Loading habit")), 0, Qt::AlignCenter);
        return;
    }
    if (!_habit) {
        auto *missing = styled(QStringLiteral("Habit not found"), 14, QFont::Normal, Token::InkSubtle);
        missing->setAlignment(Qt::AlignCenter);
        frame->addWidget(missing, 1);
        return;
    }
    const DbRow &habit = *_habit;
    const QDate today = _store.clock().now().date();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    if (_embedded)
        column->setContentsMargins(4, 0, 4, 16);
    else
        column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(16);
    column->addWidget(_header());

    // Two pairs of chips, side by side or one over the other.
    _chipRows = new QBoxLayout(QBoxLayout::LeftToRight);
    _chipRows->setSpacing(kChipGap);
    QHBoxLayout *pair = nullptr;
    for (const habit_page::StatChip &chip : habit_page::detailChips(habit, _logs, today)) {
        // A new pair begins at the first chip and whenever the present pair holds two, so chips A,
        // B, C and D become the pairs A B and C D. _arrange then only has to turn the row that
        // holds the pairs.
        if (pair == nullptr || pair->count() == 2) {
            pair = new QHBoxLayout;
            pair->setSpacing(kChipGap);
            _chipRows->addLayout(pair, 1);
        }
        pair->addWidget(new StatChipView(chip.label, chip.value), 1);
    }
    column->addLayout(_chipRows);

    auto *monthsLine = new QHBoxLayout;
    monthsLine->addWidget(styled(QStringLiteral("Last 3 months"), 14, QFont::Bold, Token::Ink));
    monthsLine->addStretch(1);
    monthsLine->addWidget(
        styled(QStringLiteral("Lighter = partial day"), 12, QFont::Normal, Token::InkSubtle));
    column->addLayout(monthsLine);
    auto *months = new QHBoxLayout;
    months->setSpacing(12);
    // Shared by the month cells and the week's bars, so a day opens the same log from either.
    const auto tap = [this](const QString &day) { openDayLog(day); };
    for (const QDate &month : habit_page::detailMonths(today))
        months->addWidget(new CompactMonthGrid(month, habit, _logs, today, tap), 1, Qt::AlignTop);
    column->addLayout(months);

    // Yes-or-no habits have no amounts that could be drawn as bars.
    if (today_page::habitKind(habit) != QLatin1String("yes_no")) {
        auto *weekLine = new QHBoxLayout;
        weekLine->addWidget(styled(QStringLiteral("This week"), 14, QFont::Bold, Token::Ink));
        weekLine->addStretch(1);
        const QString unit = habit_page::detailUnit(habit);
        auto *unitLabel
            = styled(unit.isEmpty() ? QStringLiteral("amount") : unit, 12, QFont::Normal, Token::InkSubtle);
        unitLabel->setObjectName(QStringLiteral("weekUnit"));
        weekLine->addWidget(unitLabel);
        column->addLayout(weekLine);
        column->addWidget(new WeekBarsView(habit_page::weekBars(habit, _logs, today), tap));
    }

    if (_showSideCards) {
        column->addWidget(new HabitSettingsCard(
            habit, [this] { edit(); }, std::nullopt));
        // Without chart codes there is nothing to plot, and the trends card is left out.
        const QStringList codes = habitChartCodes(habit);
        if (!codes.isEmpty())
            column->addWidget(new HabitTrendsCard(_store, codes));
    }
    column->addStretch(1);

    // Set only now that the header and the chips are complete, because from here on a resize makes
    // _arrange use them.
    _body = body;
    body->installEventFilter(this);
    // Until the column is laid out, the detail's own width stands for it.
    _arrange(width());
    frame->addWidget(scrolling(body));
}

void HabitDetailScreen::openDayLog(const QString &day)
{
    if (!_habit)
        return;
    const QPointer<HabitDetailScreen> self(this);
    // Holds the QPointer and not this, since the dialog may still call it after the screen has
    // been destroyed.
    const auto changed = [self] {
        if (self && self->_onChanged)
            self->_onChanged();
    };
    bool result = false;
    try {
        // The dialog calls changed at each stored change, so the owner follows at once, while this
        // screen reloads only after the dialog has closed.
        result = showHabitDayLogDialog(this, *_habit, day, changed, _store);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("log a habit day"), error);
    }
    if (!result || !self)
        return;
    changed();
    // The callback just made may have destroyed the screen, so self is asked again before load.
    if (self)
        load();
}

// Nothing is reported or reloaded unless the editor says it saved. The owner is told first, and
// the screen reloads only if it outlived that.
void HabitDetailScreen::edit()
{
    if (!_habit)
        return;
    const QPointer<HabitDetailScreen> self(this);
    const bool saved = editHabitOrLog(this, _store, *_habit);
    if (!saved || !self)
        return;
    if (_onChanged)
        _onChanged();
    if (self)
        load();
}

void HabitDetailScreen::deleteHabit()
{
    if (!_habit)
        return;
    // A copy, because a load during the dialog can replace _habit while the message and the id are
    // still needed.
    const DbRow habit = *_habit;
    const QString id = habit.value(QStringLiteral("id")).toString();
    const QPointer<HabitDetailScreen> self(this);
    auto *text = new TextLabel(habit_page::deleteMessage(habit), TextRole::BodyMedium);
    text->setWordWrap(true);
    const QVariant answer = showLumenaryDialog(
        this, QStringLiteral("Delete habit?"), std::nullopt, text,
        [](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *remove = new LumenaryButton(ButtonKind::Danger, QStringLiteral("Delete"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(remove, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(true); });
            return { cancel, remove };
        },
        LumenaryDialog::defaultMaxWidth, false);
    // An invalid answer reads as false, so only the "Delete" button goes on.
    if (!answer.toBool() || !self)
        return;
    try {
        // The store comes first: if it throws, the habit still exists, so its reminder is kept and
        // no change is reported.
        _store.softDeleteHabit(id);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("delete a habit"), error);
        return;
    }
    try {
        (_alerts ? *_alerts : ReminderNotifications::instance()).cancelDailyHabit(id);
    } catch (const std::exception &) {
        // The platform may offer no cancel; the deletion stands.
    }
    // The owner hears of the deletion before the route closes. It may destroy the screen in
    // response, which is why self is tested next.
    if (_onChanged)
        _onChanged();
    // An embedded screen does not close itself; what happens to it is up to the owner's callback.
    if (!self || _embedded)
        return;
    if (Route *route = PageRoute::of(this))
        route->finish();
}

} // namespace corvane
