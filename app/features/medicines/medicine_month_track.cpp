/*
 * Shows one medicine's month as three figures, a calendar and a legend. Data runs one way: _load
 * reads the day states from the store, countMonthDays turns them into figures, and _render passes
 * both to the tiles and the grid. Changing the month or the medicine sets the loading flag and
 * calls _load again, which reads synchronously and clears the flag even after an error. Counting
 * and laying out cells are free functions without widgets, so they can be checked by themselves.
 * The calendar and the legend take their colours separately and have to be kept in step.
 */
#include "features/medicines/medicine_month_track.h"

#include "data/local_store.h"
#include "error_report.h"
#include "platform/clock.h"
#include "text_util.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/date_text.h"
#include "widgets/flow_layout.h"
#include "widgets/stat_tile.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <functional>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;

constexpr int kGap = 4;
// The form of the keys in DoseDayStates. Parsing in countMonthDays and lookup in monthGridCells
// both depend on it; with another form days would drop out of the figures and read as None in the
// calendar.
const QString kDayKey = QStringLiteral("yyyy-MM-dd");
const QString kNotScheduledMark = QStringLiteral("×");

// The shown month is kept as its first day, which gives the weekday for the grid and makes
// stepping by months exact.
QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

// A dose day gone by with nothing logged keeps the card's fill; its ring
// stands out from the card in both themes, so a missed dose shows.
QColor missedRing()
{
    return LumenaryColors::inkSubtle();
}

// One entry of the legend: a 12 px swatch, filled or ringed as the day it
// stands for, or the "not scheduled" mark.
class LegendSwatch : public QWidget
{
public:
    // Colours are passed as functions and asked for at each paint, so the swatch does not hold on
    // to a colour from an earlier theme. An empty fill function selects the mark, and the ring is
    // then ignored.
    explicit LegendSwatch(std::function<QColor()> fill, std::function<QColor()> ring = {})
        : _fill(std::move(fill))
        , _ring(std::move(ring))
    {
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!_fill) {
            QFont font = LumenaryTheme::font(TextRole::LabelMedium);
            font.setPixelSize(11);
            painter.setFont(font);
            painter.setPen(LumenaryColors::inkMuted());
            painter.drawText(rect(), Qt::AlignCenter, kNotScheduledMark);
            return;
        }
        painter.setPen(_ring ? QPen(_ring(), 1.5) : QPen(Qt::NoPen));
        painter.setBrush(_fill());
        // A ring is drawn inside the square, as a fill covers it.
        const qreal inset = _ring ? 0.75 : 0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 3, 3);
    }

private:
    std::function<QColor()> _fill; // none: the mark
    std::function<QColor()> _ring;
};

QWidget *legendEntry(const QString &label, std::function<QColor()> fill, std::function<QColor()> ring = {})
{
    auto *entry = new QWidget;
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new LegendSwatch(std::move(fill), std::move(ring)));
    auto *text = new TextLabel(label, TextRole::BodySmall);
    text->setTone(Token::InkSubtle);
    row->addWidget(text);
    return entry;
}

} // namespace

// Keys that are not dates and days after today are passed over, whatever their state. For example,
// six Done, one Partial, one Skipped, one None and two Off days up to today give counted 9, taken
// 6, partial 1 and skipped 1.
MonthTrackCounts countMonthDays(const DoseDayStates &states, const QDate &today)
{
    MonthTrackCounts counts;
    for (const auto &[key, state] : states) {
        const QDate day = QDate::fromString(key, kDayKey);
        if (!day.isValid() || day > today)
            continue;
        switch (state) {
        case DoseDayState::Done:
            ++counts.counted;
            ++counts.taken;
            break;
        case DoseDayState::Partial:
            ++counts.counted;
            ++counts.partial;
            break;
        case DoseDayState::Skipped:
            ++counts.counted;
            ++counts.skipped;
            break;
        // A dose day with nothing logged raises the total alone, so it lowers the share taken
        // without having a figure of its own. Today falls under this as well until something is
        // logged.
        case DoseDayState::None:
            ++counts.counted;
            break;
        // These are not dose days to be judged yet or at all, so they stay out of the total.
        case DoseDayState::Off:
        case DoseDayState::Future:
            break;
        }
    }
    return counts;
}

QList<MonthGridCell> monthGridCells(const QDate &month, const DoseDayStates &states)
{
    const QDate first = firstOfMonth(month);
    // Qt numbers Monday as 1 and Sunday as 7, so a month that starts on a Wednesday gets two
    // blanks and one that starts on a Monday gets none. The blanks are default cells with day 0,
    // which the painter skips.
    QList<MonthGridCell> cells(first.dayOfWeek() - 1);
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        const QString key = QDate(first.year(), first.month(), day).toString(kDayKey);
        cells.append({ day, states.value(key, DoseDayState::None) });
    }
    return cells;
}

// The calendar of the month: the weekday initials, then a square cell per
// day drawn by its state.
class MonthGrid : public QWidget
{
public:
    MonthGrid()
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(QStringLiteral("Month calendar"));
    }

    void setCells(QList<MonthGridCell> cells)
    {
        _cells = std::move(cells);
        // The number of week rows differs between months, so the layout must ask for the height
        // again; a repaint alone would keep the old one.
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Adding 6 before dividing rounds up to whole weeks, and the extra row holds the weekday
        // initials. Two blanks and 30 days make 32 cells, so 5 week rows and 6 in all; at a width
        // of 320 a cell is 42 px and the height is 6 × 42 + 5 × 4 = 272.
        const int rows = 1 + int((_cells.size() + 6) / 7);
        return rows * _cellSize(width) + (rows - 1) * kGap;
    }
    QSize sizeHint() const override { return { 320, heightForWidth(320) }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int size = _cellSize(width());
        // Indexes run row by row over seven columns, with the initials in 0 to 6. Sizes are whole
        // pixels, so a few pixels may stay free on the right: at 320 the cells and gaps take 318.
        const auto cellRect = [size](int index) {
            return QRectF((index % 7) * (size + kGap), (index / 7) * (size + kGap), size, size);
        };

        QFont font = LumenaryTheme::font(TextRole::BodySmall);
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(LumenaryColors::inkSubtle());
        static const char *const initials[] = { "M", "T", "W", "T", "F", "S", "S" };
        for (int i = 0; i < 7; ++i)
            painter.drawText(cellRect(i), Qt::AlignCenter, QString::fromLatin1(initials[i]));

        for (int i = 0; i < _cells.size(); ++i) {
            // The offset of 7 steps over the row of initials. Blanks take up their place without
            // being drawn, which puts the 1st under its weekday.
            if (_cells.at(i).day > 0)
                _paintDay(painter, cellRect(7 + i), _cells.at(i));
        }
    }

private:
    // Six gaps lie between seven columns. The lower bound of 1 keeps the size positive while the
    // widget is still too narrow for the gaps.
    static int _cellSize(int width) { return std::max(1, (width - 6 * kGap) / 7); }

    // The defaults are no fill, no outline and the day number in the normal ink; a state changes
    // just what sets it apart. The fills for Done, Partial, Skipped and None are repeated in the
    // legend built by MedicineMonthTrack, so change both together.
    static void _paintDay(QPainter &painter, const QRectF &box, const MonthGridCell &cell)
    {
        QColor fill = Qt::transparent;
        QColor text = LumenaryColors::ink();
        QPen outline = Qt::NoPen;
        QFont font = LumenaryTheme::font(TextRole::BodySmall);
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        QString content = QString::number(cell.day);
        switch (cell.state) {
        case DoseDayState::Off:
            fill = LumenaryColors::chip();
            text = LumenaryColors::inkMuted();
            font.setPixelSize(14);
            font.setWeight(QFont::Bold);
            // The mark takes the place of the day number, so the meaning does not rest on colour
            // alone.
            content = kNotScheduledMark;
            break;
        case DoseDayState::Done:
            fill = LumenaryColors::teal();
            text = Qt::white;
            break;
        case DoseDayState::Partial:
            fill = withOpacity(LumenaryColors::teal(), 0.38);
            break;
        case DoseDayState::Skipped:
            fill = LumenaryColors::orangeTint();
            text = LumenaryColors::orangeText();
            break;
        case DoseDayState::Future:
            text = withOpacity(LumenaryColors::inkSubtle(), 0.45);
            font.setWeight(QFont::Normal);
            break;
        case DoseDayState::None:
            fill = LumenaryColors::surface();
            outline = QPen(missedRing(), 1);
            break;
        }
        painter.setPen(outline);
        painter.setBrush(fill);
        // The half pixel puts the 1 px outline of a None day on pixel centres and inside the cell.
        // The same box is used without an outline, so filled days have the same size.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.setFont(font);
        painter.setPen(text);
        painter.drawText(box, Qt::AlignCenter, content);
    }

    QList<MonthGridCell> _cells;
};

// Builds the widgets once; later changes go through _render. Those created in the initialiser list
// have no parent at first and get one when they are put into the layouts below. The starting month
// comes from the store's clock.
MedicineMonthTrack::MedicineMonthTrack(LocalStore &store, const MedicalItem &medication, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _medication(medication)
    , _month(firstOfMonth(store.clock().now().date()))
    , _progress(busyIndicator(QStringLiteral("Loading the month"), 120))
    , _thisMonth(new StatTile(QStringLiteral("This month"), QStringLiteral("—")))
    , _partial(new StatTile(QStringLiteral("Partial days"), QStringLiteral("0")))
    , _skipped(new StatTile(QStringLiteral("Skipped"), QStringLiteral("0")))
    , _title(new TextLabel(QString(), TextRole::TitleMedium))
    , _grid(new MonthGrid)
    , _instructions(new QWidget)
    , _instructionsText(new TextLabel(QString(), TextRole::BodyMedium))
{
    setAccessibleName(QStringLiteral("Month track"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    outer->addWidget(card);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(22, 20, 22, 16);

    cardColumn->addWidget(_progress, 0, Qt::AlignCenter);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The tiles wrap in a narrow rail rather than run past its edge.
    auto *statsBox = new QWidget;
    auto *stats = new FlowLayout(statsBox, 10);
    for (StatTile *tile : { _thisMonth, _partial, _skipped }) {
        tile->valueLabel()->setPixelSize(15);
        stats->addWidget(tile);
    }
    column->addWidget(statsBox);
    column->addSpacing(22);

    auto *header = new QHBoxLayout;
    auto *previous = new IconButton(Glyph::ChevronLeft, QStringLiteral("Previous month"), 22, Token::Ink);
    auto *next = new IconButton(Glyph::ChevronRight, QStringLiteral("Next month"), 22, Token::Ink);
    connect(previous, &QAbstractButton::clicked, this, [this] { shiftMonth(-1); });
    connect(next, &QAbstractButton::clicked, this, [this] { shiftMonth(1); });
    _title->setWeight(QFont::Bold);
    _title->setAlignment(Qt::AlignCenter);
    // A long month's name takes two lines in the narrow rail.
    _title->setWordWrap(true);
    header->addWidget(previous);
    header->addWidget(_title, 1);
    header->addWidget(next);
    column->addLayout(header);
    column->addSpacing(8);

    auto *key = new TextLabel(QStringLiteral("X = not scheduled that day"), TextRole::BodySmall);
    key->setTone(Token::InkSubtle);
    column->addWidget(key);
    column->addSpacing(12);
    column->addWidget(_grid);
    column->addSpacing(14);

    auto *legendBox = new QWidget;
    auto *legend = new FlowLayout(legendBox, 14);
    legend->addWidget(legendEntry(QStringLiteral("Taken"), [] { return LumenaryColors::teal(); }));
    legend->addWidget(
        legendEntry(QStringLiteral("Partial"), [] { return withOpacity(LumenaryColors::teal(), 0.38); }));
    legend->addWidget(legendEntry(QStringLiteral("Skipped"), [] { return LumenaryColors::orangeTint(); }));
    legend->addWidget(
        legendEntry(QStringLiteral("Missed"), [] { return LumenaryColors::surface(); }, missedRing));
    // No fill function is given, so the swatch draws the "not scheduled" mark.
    legend->addWidget(legendEntry(QStringLiteral("Not scheduled"), {}));
    column->addWidget(legendBox);

    auto *instructionsColumn = new QVBoxLayout(_instructions);
    // The space above the instructions belongs to their own box, so it disappears with the box
    // when there is no text.
    instructionsColumn->setContentsMargins(0, 22, 0, 0);
    instructionsColumn->setSpacing(6);
    auto *instructionsHeading = new TextLabel(QStringLiteral("Instructions"), TextRole::TitleSmall);
    instructionsHeading->setWeight(QFont::Bold);
    instructionsColumn->addWidget(instructionsHeading);
    _instructionsText->setPixelSize(13);
    _instructionsText->setTone(Token::InkSubtle);
    _instructionsText->setWordWrap(true);
    instructionsColumn->addWidget(_instructionsText);
    column->addWidget(_instructions);
    column->addStretch(1);

    // The whole month shows: the rail it stands in scrolls.
    _body = content;
    cardColumn->addWidget(_body, 1);

    _load();
}

// The comparison has to be made before the stored medicine is replaced. With the same id the month
// and its states stay as they are and the new instructions are drawn without reading the store;
// changed doses do not show through this path.
void MedicineMonthTrack::setMedication(const MedicalItem &medication)
{
    const bool another = medication.id != _medication.id;
    _medication = medication;
    if (another) {
        // Another medicine's track opens on the current month.
        _month = firstOfMonth(_store.clock().now().date());
        _loading = true;
        _load();
    } else {
        _render();
    }
}

void MedicineMonthTrack::shiftMonth(int delta)
{
    // The first day exists in every month, so no date is cut short on the way: one step back from
    // 1 January gives 1 December of the year before.
    _month = firstOfMonth(_month).addMonths(delta);
    _loading = true;
    _load();
}

// Read from the tiles themselves, so this gives the displayed text, dash included, and not the raw
// counts.
QStringList MedicineMonthTrack::figures() const
{
    return { _thisMonth->value(), _partial->value(), _skipped->value() };
}

QString MedicineMonthTrack::monthTitle() const
{
    return _title->text();
}

void MedicineMonthTrack::_load()
{
    DoseDayStates states;
    try {
        states = _store.medicationMonthDayStates(_medication.id, _month);
    } catch (const std::exception &error) {
        // An empty month, not a progress indicator that never ends.
        logFailure(QStringLiteral("load the month of a medicine"), error);
        states = {};
    }
    // Counting must come before the states are moved into the member, as the local map is not to
    // be relied on afterwards. Figures and calendar thus come from the same reading of the store.
    _counts = countMonthDays(states, _store.clock().now().date());
    _states = std::move(states);
    _loading = false;
    _render();
}

// Shows either the progress bar or the content. While loading it stops early, so the tiles and the
// grid keep their former values until _load has fresh ones.
void MedicineMonthTrack::_render()
{
    _progress->setVisible(_loading);
    _body->setVisible(!_loading);
    if (_loading)
        return;
    // With no dose day so far a dash stands in place of "0 of 0"; otherwise the text reads like "6
    // of 9", full days out of dose days up to today.
    _thisMonth->setValue(_counts.counted == 0
                             ? QStringLiteral("—")
                             : QStringLiteral("%1 of %2").arg(_counts.taken).arg(_counts.counted));
    _partial->setValue(QString::number(_counts.partial));
    _skipped->setValue(QString::number(_counts.skipped));
    _title->setText(monthYearText(_month));
    _grid->setCells(monthGridCells(_month, _states));
    // Trimming only decides whether the section shows, so instructions made of spaces hide it. The
    // text itself is set as stored.
    const QString instructions = trim(_medication.instructions.value_or(QString()));
    _instructions->setVisible(!instructions.isEmpty());
    _instructionsText->setText(_medication.instructions.value_or(QString()));
}

} // namespace corvane
