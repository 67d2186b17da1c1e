/*
 * Builds the cards of the today page: a shell with a title row, the grid of the last seven days
 * with its colour key, the family card and the health footer. The week grid and the footer take
 * their data in the constructor and don't change afterwards, so new data needs a new widget. The
 * family card reads the store itself, and load() replaces its counts and then its lines. The small
 * painted widgets look up their colours on every paint, so a repaint is enough to follow a change
 * of colours.
 */
#include "features/today/today_cards.h"
#include "features/today/today_kit.h"

#include "data/local_store.h"
#include "error_report.h"
#include "features/settings/health_connect_screen.h"
#include "platform/clock.h"
#include "theme/lumenary_marks.h"
#include "widgets/action_row.h"
#include "widgets/action_row.h"
#include "widgets/avatar.h"
#include "widgets/buttons.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/glyph_view.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/navigator.h"
#include "widgets/text_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;
using today_kit::scrolling;
using today_kit::showAdded;
// Taken as a function pointer to give it a local name, which works only while today_kit::text has
// a single overload.
const auto styled = today_kit::text;
using today_page::CellState;

// The icon tile of a grid row.
class RowIconTile : public QWidget
{
public:
    // Medicine, habit and steps rows differ only in the colour pair chosen when painting; the
    // glyph comes from the row.
    RowIconTile(Glyph glyph, today_page::GridRowKind kind)
        : _glyph(glyph)
        , _kind(kind)
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor tile;
        QColor icon;
        switch (_kind) {
        case today_page::GridRowKind::Medicine:
            tile = LumenaryMarks::color(LumenaryMarks::Mark::PurpleTint);
            icon = LumenaryMarks::color(LumenaryMarks::Mark::Purple);
            break;
        case today_page::GridRowKind::Habit:
            tile = LumenaryColors::color(Token::SelectedWash);
            icon = LumenaryColors::color(Token::TealDark);
            break;
        case today_page::GridRowKind::Steps:
            tile = LumenaryColors::color(Token::BlueTint);
            icon = LumenaryColors::color(Token::Blue);
            break;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tile);
        painter.drawRoundedRect(rect(), 8, 8);
        // Drawn at the screen's pixel ratio to stay sharp. The size of 15 is in logical pixels, so
        // centring gives (28 - 15) / 2 = 6.5 on both axes.
        const QPixmap pixmap = renderGlyph(_glyph, icon, 15, devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - 15) / 2.0, (height() - 15) / 2.0), pixmap);
    }

private:
    Glyph _glyph;
    today_page::GridRowKind _kind;
};

// The dashed line between the medicine and habit rows and the steps row.
class DashedLine : public QWidget
{
public:
    DashedLine() { setFixedHeight(17); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(LumenaryColors::color(Token::Border), 1));
        const qreal y = height() / 2.0;
        // A dash of 4 pixels starts every 7, at 0, 7, 14 and so on. The last one may run past the
        // right edge, where it is clipped.
        for (int x = 0; x < width(); x += 7)
            painter.drawLine(QPointF(x, y), QPointF(x + 4, y));
    }
};

// One entry of the week grid's key.
class KeySwatch : public QWidget
{
public:
    // These looks follow the cells of TodayDayCell, which paints its own colours: a change to one
    // has to be carried over to the other, or the key no longer explains the grid.
    enum class Look { Done, Partial, NotDone, Today, Steps };

    explicit KeySwatch(Look look)
        : _look(look)
    {
        setFixedSize(16, 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill;
        QPen pen = Qt::NoPen;
        switch (_look) {
        case Look::Done:
            fill = LumenaryColors::color(Token::Teal);
            break;
        case Look::Partial:
            fill = LumenaryColors::color(Token::Teal);
            // Partly done is the done colour made translucent, not a colour of its own.
            fill.setAlphaF(0.35);
            break;
        case Look::NotDone:
            fill = LumenaryColors::color(Token::Chip);
            break;
        case Look::Today:
            fill = LumenaryColors::color(Token::Surface);
            pen = QPen(LumenaryColors::color(Token::Ink), 1.4);
            break;
        case Look::Steps:
            fill = LumenaryColors::color(Token::Blue);
            break;
        }
        painter.setPen(pen);
        painter.setBrush(fill);
        // The inset is half of the 1.4 pen, so the outline of the today swatch isn't cut off at
        // the widget's edge. The other looks have no pen but keep the same shape.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7), 4, 4);
        if (_look == Look::Done) {
            // Centres the 10 pixel check in the 16 by 12 swatch: (16 - 10) / 2 = 3 and (12 - 10) /
            // 2 = 1.
            painter.drawPixmap(
                QPointF(3, 1),
                renderGlyph(Glyph::Check, LumenaryColors::onAccent(), 10, devicePixelRatioF()));
        } else if (_look == Look::NotDone) {
            QFont font = this->font();
            font.setPixelSize(10);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(LumenaryColors::color(Token::InkSubtle));
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("–"));
        }
    }

private:
    Look _look;
};

} // namespace

// Puts the key into a bottom sheet over the given widget. The content is complete before open() is
// called.
void openWeekGridKey(QWidget *context)
{
    auto *sheet = new Route(Route::Kind::Sheet);
    sheet->setAccessibleName(QStringLiteral("Week grid key"));
    auto *column = new QVBoxLayout(sheet->panel());
    column->setContentsMargins(20, 12, 20, 24);
    column->setSpacing(0);
    column->addWidget(new DragHandle(sheet->panel()), 0, Qt::AlignHCenter);
    column->addSpacing(14);
    auto *title = new TextLabel(QStringLiteral("Week grid key"), TextRole::TitleMedium);
    title->setWeight(QFont::Bold);
    column->addWidget(title);
    column->addSpacing(12);
    auto *keys = new QWidget;
    // The entries flow onto further lines where the sheet is too narrow for all of them in one.
    auto *flow = new FlowLayout(keys, 12);
    const std::pair<KeySwatch::Look, const char *> items[] = {
        { KeySwatch::Look::Done, "Done" },
        { KeySwatch::Look::Partial, "Partly done (shows %)" },
        { KeySwatch::Look::NotDone, "Not done" },
        { KeySwatch::Look::Today, "Today, updates as you log" },
        { KeySwatch::Look::Steps, "Step goal reached" },
    };
    for (const auto &[look, label] : items) {
        // Swatch and label share one widget, so the flow can't break a line between them.
        auto *item = new QWidget;
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new KeySwatch(look));
        row->addWidget(styled(QString::fromUtf8(label), 11, QFont::Normal, Token::InkSubtle));
        flow->addWidget(item);
    }
    column->addWidget(keys);
    sheet->open(context);
}

// The card takes over the action and the body by adding them to its layouts. The action may be
// null, and the header then holds only the title; the body is always added and gets all height
// beyond the header.
TodayCardShell::TodayCardShell(const QString &title, QWidget *action, QWidget *body, QWidget *parent)
    : Card(parent)
    , _title(new ElidedLabel(title, TextRole::TitleLarge))
{
    // The accessible name is the full title, even where the label shows it shortened.
    setAccessibleName(title);
    _title->setWeight(QFont::Bold);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    _header = new QWidget;
    auto *header = new ActionRow(_header);
    header->setSpacing(-1);
    header->setText(_title);
    if (action)
        header->addAction(action);
    column->addWidget(_header);
    column->addWidget(body, 1);
}

// Gives cards that stand side by side equally high headers, so their bodies start on one line.
// With hints of 32, 40 and 36 all three become 40. Needs two passes, as the tallest is known only
// after the first; an empty list does nothing.
void TodayCardShell::alignHeaders(const QList<TodayCardShell *> &cards)
{
    int height = 0;
    for (const TodayCardShell *card : cards)
        height = std::max(height, card->_header->sizeHint().height());
    // A fixed height does not follow later changes, so the headers have to be aligned again after
    // their content changes.
    for (TodayCardShell *card : cards)
        card->_header->setFixedHeight(height);
}

QString TodayCardShell::title() const
{
    return _title->fullText();
}

TodayDayCell::TodayDayCell(CellState state, bool isToday, const QString &label, QWidget *parent)
    : QWidget(parent)
    , _state(state)
    , _isToday(isToday)
    , _label(label)
{
    // The width follows the grid column while the height stays at 30, so the cells of a row line
    // up whatever their state.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(30);
}

void TodayDayCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The grid has no horizontal spacing; the 3 pixels on each side make the gap of 6 between
    // neighbouring boxes.
    const QRectF box = QRectF(rect()).adjusted(3, 0, -3, 0);
    QColor fill;
    QColor text = LumenaryColors::color(Token::InkSubtle);
    // Complete days keep their solid fill even when they are today.
    const bool complete = _state == CellState::Done || _state == CellState::StepsMet;
    switch (_state) {
    case CellState::Done:
        fill = LumenaryColors::color(Token::Teal);
        break;
    case CellState::Partial:
        fill = LumenaryColors::color(Token::Teal);
        fill.setAlphaF(0.28);
        text = LumenaryColors::color(Token::TealDark);
        break;
    case CellState::StepsMet:
        fill = LumenaryColors::color(Token::Blue);
        text = LumenaryColors::onAccent();
        break;
    case CellState::StepsPartial:
        fill = LumenaryColors::color(Token::BlueTint);
        text = LumenaryColors::color(Token::BlueText);
        break;
    case CellState::None:
        fill = LumenaryColors::color(Token::Chip);
        break;
    }
    // Today, as long as it is incomplete, is drawn as an open box: the fill from the switch gives
    // way to the surface colour, and the text to one that reads on it. A partly reached step goal
    // today thus has blue text in a dark outline, while the same state yesterday has a tinted fill
    // and no outline.
    const bool outlined = _isToday && !complete;
    if (outlined) {
        fill = LumenaryColors::color(Token::Surface);
        const bool steps = _state == CellState::StepsMet || _state == CellState::StepsPartial;
        text = LumenaryColors::color(steps ? Token::BlueText : Token::TealDark);
    }
    // Today has the outline in every state, complete or not.
    painter.setPen(_isToday ? QPen(LumenaryColors::color(Token::Ink), 1.6) : Qt::NoPen);
    painter.setBrush(fill);
    // Half of the 1.6 pen, which keeps the outline inside the box.
    painter.drawRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), 9, 9);
    // The check takes the place of the label, so a label given to a done cell is not shown.
    if (_state == CellState::Done) {
        const QPixmap check = renderGlyph(Glyph::Check, LumenaryColors::onAccent(), 15, devicePixelRatioF());
        painter.drawPixmap(QPointF(box.center().x() - 7.5, box.center().y() - 7.5), check);
        return;
    }
    QFont font = this->font();
    if (!_label.isEmpty()) {
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(text);
        // StepsMet arrives here too: it is complete, but shows its label instead of a check.
        painter.drawText(box, Qt::AlignCenter, _label);
    } else if (_state == CellState::None && !outlined) {
        font.setPixelSize(13);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(LumenaryColors::color(Token::InkSubtle));
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("–"));
    }
}

// Takes over the footer in either case: it is deleted when there is nothing to show, and otherwise
// becomes a child of the card. The caller must not use its pointer after an empty input.
TodayWeekGrid::TodayWeekGrid(const today_page::WeekGridInput &input, const QDate &today, QWidget *footer,
                             QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (today_page::weekGridIsEmpty(input)) {
        // No layout will take the footer on this path, so it would be left without an owner.
        delete footer;
        auto *hint = styled(QStringLiteral("Add medicines, habits, or steps to see a week grid here."), 12,
                            QFont::Normal, Token::InkSubtle);
        hint->setWordWrap(true);
        outer->addWidget(hint);
        outer->addStretch(1);
        return;
    }
    const QList<QDate> days = today_page::lastSevenDays(today);
    // The same list of days goes into the rows and into the headings below, which is what keeps
    // cell i of a row under heading i.
    _rows = today_page::weekGridRows(input, days);

    auto *card = new Card;
    card->setAccessibleName(QStringLiteral("Last 7 days"));
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    auto *heading = new TextLabel(QStringLiteral("Last 7 days"), TextRole::TitleLarge);
    heading->setWeight(QFont::Bold);
    header->addWidget(heading, 1);
    auto *info = new IconButton(Glyph::Info, QStringLiteral("What the colours mean"), 20, Token::InkSubtle);
    header->addWidget(info);
    column->addLayout(header);
    column->addSpacing(12);

    auto *grid = new QGridLayout;
    // No spacing here, because each day cell already insets its own box.
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(8);
    // Column 0 holds the row label, 1 to 7 the days and 8 the count. The stretches add up to 5 + 7
    // * 2 + 2 = 21, so with 630 pixels the label gets about 150 and the other columns 60 each,
    // where the contents allow it.
    grid->setColumnStretch(0, 5);
    for (int i = 0; i < 7; ++i)
        grid->setColumnStretch(1 + i, 2);
    grid->setColumnStretch(8, 2);
    const QString todayKey = today_page::dayKey(today);
    for (int i = 0; i < days.size(); ++i) {
        const bool isToday = days.at(i) == today;
        auto *cell
            = styled(today_page::dayHeading(days.at(i), isToday), 11,
                     isToday ? QFont::ExtraBold : QFont::DemiBold, isToday ? Token::Teal : Token::InkSubtle);
        cell->setAlignment(Qt::AlignCenter);
        cell->setContentsMargins(2, 0, 2, 0);
        // An explicit minimum replaces the one from the text, so a heading can't widen its column
        // and push the cells below it out of step.
        cell->setMinimumWidth(10);
        // "Today 14 Sep" is wider than a day's column in a narrow window.
        cell->setWordWrap(true);
        grid->addWidget(cell, 0, 1 + i);
    }
    auto *week = styled(QStringLiteral("This week"), 11, QFont::Bold, Token::InkSubtle);
    week->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(week, 0, 8);

    // Row 0 holds the headings.
    int gridRow = 1;
    for (const today_page::GridRow &row : _rows) {
        // The line stands directly above the steps row and takes a grid row of its own: after two
        // habits in rows 1 and 2 it is in row 3 and the steps in row 4. When steps are the only
        // row there is nothing to divide, and the line is left out.
        if (row.kind == today_page::GridRowKind::Steps && _rows.size() > 1) {
            grid->addWidget(new DashedLine, gridRow++, 0, 1, 9);
        }
        auto *label = new QWidget;
        // Lets the label column shrink below the width of its texts, which are elided instead.
        label->setMinimumWidth(10);
        auto *labelRow = new QHBoxLayout(label);
        labelRow->setContentsMargins(0, 0, 0, 0);
        labelRow->setSpacing(10);
        labelRow->addWidget(new RowIconTile(row.icon, row.kind));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(today_kit::elided(row.title, 14, QFont::DemiBold, Token::Ink));
        texts->addWidget(today_kit::elided(row.subtitle, 12, QFont::Normal, Token::InkSubtle));
        labelRow->addLayout(texts, 1);
        grid->addWidget(label, gridRow, 0);
        for (int i = 0; i < row.cells.size(); ++i) {
            // Relies on a row having no more cells than there are days, since days.at(i) is read
            // with the same index.
            const today_page::GridCell &cell = row.cells.at(i);
            auto *view = new TodayDayCell(cell.state, today_page::dayKey(days.at(i)) == todayKey, cell.label);
            // The painted cell has no text for a screen reader, so it is named by row and day.
            view->setAccessibleName(row.title + QStringLiteral(", ") + today_page::dayKey(days.at(i)));
            grid->addWidget(view, gridRow, 1 + i);
        }
        // The total is written as 7, so it holds only as long as the grid covers seven days.
        auto *count
            = styled(QString::number(row.goodDays) + QStringLiteral(" / 7"), 12, QFont::Bold, Token::Ink);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(count, gridRow, 8);
        ++gridRow;
    }
    // Widgets in a layout without a parent have none themselves; with this call they become
    // children of the card, and cells() can find them.
    column->addLayout(grid);
    // Spare height goes between the grid and the divider, which keeps the footer at the bottom of
    // the card.
    column->addStretch(1);
    column->addSpacing(12);
    column->addWidget(new Divider);
    column->addSpacing(12);
    column->addWidget(footer);

    connect(info, &QToolButton::clicked, this, [this] { openWeekGridKey(this); });
}

// Searches the child widgets at every depth instead of keeping a list. Gives an empty list when
// the grid shows only its hint.
QList<TodayDayCell *> TodayWeekGrid::cells() const
{
    return findChildren<TodayDayCell *>();
}

// Loads at once, so the lines are there when the constructor returns. The store is held by
// reference and has to outlive the card.
FamilyTodayCard::FamilyTodayCard(LocalStore &store, std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _onChanged(std::move(onChanged))
    , _column(new QVBoxLayout(this))
{
    _column->setContentsMargins(0, 0, 0, 0);
    load();
}

// Counts doses and habits for every profile, not just the active one. The result is collected in a
// local and taken over as a whole, so an error at one profile drops the new counts of all of them
// and the former ones stay.
void FamilyTodayCard::load()
{
    const quint64 generation = ++_generation;
    const QString today = today_page::dayKey(_store.clock().now().date());
    QHash<QString, today_page::FamilyCounts> counts;
    try {
        for (const ProfileRecord &profile : _store.profiles()) {
            const QList<MedicationDoseSlot> doses = _store.listTodaysDoses(profile.id);
            const QList<DbRow> habits = _store.listHabits(profile.id);
            const OrderedMap<QString, DbRow> logs = _store.habitLogsForDay(profile.id, today);
            counts.insert(profile.id, today_page::familyCounts(doses, habits, logs));
        }
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("load the family card"), error);
        // Renders after a failure too: the names appear, with the former counts or, before the
        // first success, with "…" in their place.
        _render();
        return;
    }
    // A later load has started meanwhile, and its counts are the ones to keep.
    if (generation != _generation)
        return;
    _counts = counts;
    // Stays set from here on, so a later failure shows old counts and not "…" again.
    _loaded = true;
    _render();
}

QString FamilyTodayCard::statusLine(const QString &profileId) const
{
    if (!_loaded)
        return QStringLiteral("…");
    // A profile that the last load did not see yields default counts, not an error.
    const today_page::FamilyCounts counts = _counts.value(profileId);
    return today_page::familyStatusLine(counts.dosesLeft, counts.habitsOpen);
}

// Done out of total, such as "3 of 5", with the same placeholder as the status line before the
// first load.
QString FamilyTodayCard::countText(const QString &profileId) const
{
    if (!_loaded)
        return QStringLiteral("…");
    const today_page::FamilyCounts counts = _counts.value(profileId);
    return QString::number(counts.done) + QStringLiteral(" of ") + QString::number(counts.total);
}

// Replaces all lines through one container widget: deleting it removes the old lines and also
// takes it out of the column.
void FamilyTodayCard::_render()
{
    delete _lines;
    _lines = new QWidget;
    auto *lines = new QVBoxLayout(_lines);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(10);
    if (_store.profiles().isEmpty()) {
        lines->addWidget(styled(QStringLiteral("No profiles yet."), 12, QFont::Normal, Token::InkSubtle));
    }
    const std::optional<QString> active = _store.activeProfileId();
    for (const ProfileRecord &profile : _store.profiles()) {
        auto *line = new QWidget;
        line->setAccessibleName(profile.name);
        auto *row = new ActionRow(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        // The avatar shows the first letter in upper case, "A" for "anna", or a question mark when
        // the name is empty.
        const QString initial = profile.name.isEmpty() ? QStringLiteral("?") : profile.name.left(1).toUpper();
        row->setLead(new Avatar(initial, 0, 14));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = styled(profile.name, 14, QFont::DemiBold, Token::Ink);
        auto *status = styled(statusLine(profile.id), 12, QFont::Normal, Token::InkSubtle);
        status->setObjectName(QStringLiteral("familyStatus"));
        // A long name wraps whole words beside the count and Log, or takes the
        // row's width with them under it.
        for (TextLabel *text : { name, status })
            text->setWordWrap(true);
        texts->addWidget(name);
        texts->addWidget(status);
        row->setText(texts);
        auto *count = styled(countText(profile.id), 12, QFont::Bold, Token::InkSubtle);
        count->setObjectName(QStringLiteral("familyCount"));
        row->addAction(count);
        // The active profile is marked "You" and the others get a Log button. Without an active
        // profile the comparison is false for each row, so all of them get the button.
        if (active == profile.id) {
            row->addAction(styled(QStringLiteral("You"), 12, QFont::Normal, Token::InkSubtle));
        } else {
            auto *log = new LumenaryButton(ButtonKind::Text, QStringLiteral("Log"));
            log->setAccessibleName(QStringLiteral("Log for ") + profile.name);
            // Copied for the click handler, since the profile is only a reference into the store's
            // list.
            const QString id = profile.id;
            connect(log, &QPushButton::clicked, this, [this, id] {
                // The switch comes before the callback, so that whoever reacts to the callback
                // already reads the new active profile. The card doesn't reload itself here.
                _store.switchProfile(id);
                if (_onChanged)
                    _onChanged();
            });
            row->addAction(log);
        }
        lines->addWidget(line);
    }
    lines->addStretch(1);
    _column->addWidget(_lines);
    // A child added to a parent that is already visible stays hidden until it is shown.
    _lines->show();
}

// Reads the day's values once, while being built. The link's handler keeps references to the store
// and the preferences, so both have to outlive the footer.
TodayHealthFooter::TodayHealthFooter(LocalStore &store, Preferences &preferences, QWidget *parent)
    : QWidget(parent)
    , _lead(styled(QString(), 13, QFont::Normal, Token::InkSubtle))
    , _parts(styled(QString(), 13, QFont::Bold, Token::InkSubtle))
{
    const QStringList parts = today_page::footerParts(store.observations(), store.activeProfileId());
    auto *row = new ActionRow(this);
    row->setSpacing(4);
    // Keeps the link beside the first line when the text wraps.
    row->setActionsAtTop(true);
    auto *texts = new QHBoxLayout;
    texts->setSpacing(4);
    if (parts.isEmpty()) {
        _lead->setText(QStringLiteral(
            "Also today: sync sleep, weight, or BP from Health Connect or add them manually."));
        _lead->setWordWrap(true);
        texts->addWidget(_lead, 1, Qt::AlignTop);
        texts->addWidget(_parts);
        // Hidden and left without text; text() goes by the empty text, not by the visibility.
        _parts->hide();
    } else {
        // The readings are bold; they are report values, so they stay plain
        // text in a label of their own.
        _lead->setText(QStringLiteral("Also today, synced from your phone:"));
        // Two readings A and B become "A · B".
        _parts->setText(parts.join(QStringLiteral(" · ")));
        _parts->setWordWrap(true);
        // The lead keeps its own width and the readings wrap in what is left; in the other branch
        // the lead is the one that stretches and wraps.
        texts->addWidget(_lead, 0, Qt::AlignTop);
        texts->addWidget(_parts, 1, Qt::AlignTop);
    }
    row->setText(texts);
    auto *link = new LumenaryButton(ButtonKind::Text, QStringLiteral("Health data →"));
    row->addAction(link);
    connect(link, &QPushButton::clicked, this,
            [this, &store, &preferences] { HealthConnectScreen::open(this, store, preferences, {}); });
}

// The footer as one string: the lead alone when there are no readings, otherwise both labels
// joined by a space.
QString TodayHealthFooter::text() const
{
    return _parts->text().isEmpty() ? _lead->text() : _lead->text() + QLatin1Char(' ') + _parts->text();
}

} // namespace corvane
