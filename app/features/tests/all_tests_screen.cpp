/*
 * Builds a page where filter controls, chips, an overlay chart and a legend all reflect one filter
 * and one selection. The filter setters and an accepted chip toggle change that state and then
 * call rebuild(), which reads the store again, derives the offered series and from them the drawn
 * ones, and renders chips, chart and legend anew. A correction to the selection is put off to a
 * timer that runs rebuild() once more. Colours follow a series' position in the drawn list, so
 * chip, line and legend agree. The date pickers and the pushed test page block while open, so
 * their callers check afterwards that this page still exists.
 */
#include "features/tests/all_tests_screen.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "features/tests/multi_trend_chart.h"
#include "features/tests/tests_screen.h"
#include "platform/clock.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/fit_scroll_area.h"
#include "widgets/flow_layout.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/page_route.h"
#include "widgets/pressable.h"
#include "widgets/search_field.h"
#include "widgets/snack_bar.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The page's content starts this far in, as under the top bar; its rows
// keep kInset of that inside them.
constexpr int kPageInset = 32;
constexpr int kInset = 12;
// Two lines of series chips show at once.
constexpr int kChipLinesHeight = 2 * 44;

// The Material "date_range" glyph.
constexpr Glyph kDateRangeGlyph = Glyph(0xe916);

QString dayText(const QDate &date)
{
    return dayMonthYearText(date);
}

// A round dot of one colour.
class Dot : public QWidget
{
public:
    Dot(const QColor &color, int diameter)
        : _color(color)
    {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor _color;
};

// One drawn series under the chart: its colour, name, last value and a mark
// that the tap opens its own page.
class LegendItem : public Pressable
{
public:
    LegendItem(const SeriesMeta &series, const QColor &color)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(0);
        row->addWidget(new Dot(color, 10));
        row->addSpacing(6);
        // The series must hold at least one point, because constLast() may not be called on an
        // empty list. The same text serves as the accessible name and is what legendTexts() reads
        // back.
        const QString text
            = series.name + kDot + all_tests::valueWithUnit(series.points.constLast().reported, series.unit);
        _text = new TextLabel(text, TextRole::BodySmall);
        row->addWidget(_text);
        row->addSpacing(4);
        auto *icon = new QLabel;
        icon->setPixmap(renderGlyph(Glyph::OpenInNew, LumenaryColors::inkSubtle(), 12, devicePixelRatioF()));
        row->addWidget(icon);
        setAccessibleName(text);
        setToolTip(plainToolTip(QStringLiteral("Open ") + series.name));
    }

    QString text() const { return _text->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(LumenaryColors::chip());
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        if (hasFocus())
            paintFocusRing(painter, QRectF(rect()), 8);
    }

private:
    TextLabel *_text;
};

// Holds the plot area and paints the chart card's shadow, in its margins,
// while the chart shows.
class ChartHost : public QWidget
{
public:
    // The chart is passed separately because it is nested deeper, inside the stacked widget given
    // as content, and can be hidden while that content stays visible.
    ChartHost(QWidget *content, QWidget *chart)
        : _chart(chart)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(kInset, 0, kInset, 8);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QList<BoxShadow> shadows = LumenaryChartColors::cardShadow();
        if (shadows.isEmpty() || !_chart->isVisible())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The card's rectangle is needed in this widget's coordinates. mapTo() requires this
        // widget to be an ancestor of the chart, which holds because the chart is a page of the
        // stack laid out here.
        const QRectF card(_chart->mapTo(this, QPoint(0, 0)), _chart->size());
        for (const BoxShadow &shadow : shadows) {
            // A few widening rings stand in for the blur.
            constexpr int steps = 4;
            for (int i = steps; i >= 1; --i) {
                QColor c = shadow.color;
                // The four rings overlap, so each takes an eighth of the shadow's opacity: an
                // alpha of 0.4 gives 0.05 per ring, and the tint deepens towards the card as more
                // rings cover the same spot.
                c.setAlphaF(shadow.color.alphaF() / (steps * 2));
                painter.setBrush(c);
                // The widest ring reaches half the blur radius. With a radius of 8 the rings grow
                // by 4, 3, 2 and 1, and the corner radius grows by the same amount to keep the
                // corners concentric.
                const qreal grow = shadow.blurRadius * i / (2.0 * steps);
                painter.drawRoundedRect(card.translated(shadow.offset).adjusted(-grow, -grow, grow, grow),
                                        14 + grow, 14 + grow);
            }
        }
    }

private:
    QWidget *_chart;
};

} // namespace

// Members are initialised in the order the class declares them, so _legend has to stay declared
// before _legendFlow, which is built on it. The search field is created in the body, before it is
// placed and connected.
AllTestsScreen::AllTestsScreen(LocalStore &store, std::function<void()> onChanged, bool, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _onChanged(std::move(onChanged))
    , _flaggedChip(new Chip(QStringLiteral("Flagged only")))
    , _find(nullptr)
    , _fromButton(new LumenaryButton(ButtonKind::Text, QStringLiteral("From"), kDateRangeGlyph))
    , _toButton(new LumenaryButton(ButtonKind::Text, QStringLiteral("To"), Glyph::CalendarToday))
    , _clearDates(new LumenaryButton(ButtonKind::Text, QStringLiteral("Clear dates")))
    , _body(new QStackedWidget)
    , _chipScroll(new FitScrollArea)
    , _plot(new QStackedWidget)
    , _chart(new MultiTrendChart)
    , _legend(new QWidget)
    , _legendFlow(new FlowLayout(_legend, 12))
{
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", QStringLiteral("paper"));
    // Every row keeps kInset inside the page's margins, where the chart
    // paints its shadow, so that all of them start where the top bar does.
    auto *column = new QVBoxLayout(this);
    // The side margin is 32 - 12 = 20; a row's own inset of 12 brings its content back to 32.
    column->setContentsMargins(kPageInset - kInset, 8, kPageInset - kInset, 28);
    column->setSpacing(0);

    auto *intro = new TextLabel(
        QStringLiteral("Overlay up to 6 tests. Each line is scaled to that test’s own range so "
                       "units can differ — we do not diagnose."),
        TextRole::BodyMedium);
    intro->setTone(LumenaryColors::Token::InkSubtle);
    intro->setWordWrap(true);
    intro->setContentsMargins(kInset, 4, kInset, 4);
    column->addWidget(intro);

    auto *controls = new QWidget;
    auto *controlFlow = new FlowLayout(controls, 8);
    controlFlow->setContentsMargins(kInset, 4, kInset, 4);
    controlFlow->addWidget(_flaggedChip);
    _find = new SearchField(QStringLiteral("Find test"));
    _find->setFixedWidth(200);
    controlFlow->addWidget(_find);
    controlFlow->addWidget(_fromButton);
    controlFlow->addWidget(_toButton);
    controlFlow->addWidget(_clearDates);
    column->addWidget(controls);

    auto *empty = new TextLabel(QStringLiteral("No test values yet for this profile."), TextRole::BodyMedium);
    empty->setAlignment(Qt::AlignCenter);
    // This is page 0 of the stack and the content added further down is page 1. rebuild() selects
    // them by number, so the order of the two calls matters.
    _body->addWidget(empty);
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // The chips wrap rather than run on past the page; beyond two lines they
    // scroll up and down, and the slim bar says so.
    _chipScroll->setMaximumHeight(kChipLinesHeight);
    _chipScroll->setFrameShape(QFrame::NoFrame);
    _chipScroll->viewport()->setAutoFillBackground(false);
    // The chips stop at the inset, as the rows above do.
    auto *chipBox = new QWidget;
    auto *chipRow = new QHBoxLayout(chipBox);
    chipRow->setContentsMargins(kInset, 0, kInset, 0);
    chipRow->addWidget(_chipScroll);
    contentColumn->addWidget(chipBox);
    contentColumn->addSpacing(8);
    auto *none = new TextLabel(QStringLiteral("Select one or more tests to plot."), TextRole::BodyMedium);
    none->setAlignment(Qt::AlignCenter);
    // The hint is page 0 and the chart page 1, the indexes that _renderChart() uses.
    _plot->addWidget(none);
    _plot->addWidget(_chart);
    contentColumn->addWidget(new ChartHost(_plot, _chart), 1);
    _legendFlow->setContentsMargins(kInset, 0, kInset, 0);
    contentColumn->addWidget(_legend);
    _body->addWidget(content);
    column->addWidget(_body, 1);

    // The signals are connected once the widgets exist and before the first rebuild, so user input
    // and code calls go through the same setters.
    connect(_flaggedChip, &QAbstractButton::toggled, this, &AllTestsScreen::setFlaggedOnly);
    connect(_find, &QLineEdit::textChanged, this, &AllTestsScreen::setQuery);
    connect(_fromButton, &QPushButton::clicked, this, &AllTestsScreen::_pickFrom);
    connect(_toButton, &QPushButton::clicked, this, &AllTestsScreen::_pickTo);
    connect(_clearDates, &QPushButton::clicked, this, [this] { setRange(std::nullopt, std::nullopt); });

    // Fills the chips, chart and legend for the first time. It has to come last, since it uses the
    // stacks and layouts set up above.
    rebuild();
}

AllTestsScreen::~AllTestsScreen() = default;

// Serves both the chip's own signal and calls from code. In the second case the chip is brought
// into line with its signals blocked; otherwise setChecked() would emit toggled, enter this method
// again and rebuild twice.
void AllTestsScreen::setFlaggedOnly(bool flaggedOnly)
{
    _filter.flaggedOnly = flaggedOnly;
    if (_flaggedChip->isChecked() != flaggedOnly) {
        const QSignalBlocker blocker(_flaggedChip);
        _flaggedChip->setChecked(flaggedOnly);
    }
    rebuild();
}

// When the user types, the field already holds the query and is left alone, which also keeps the
// text cursor in place. A query set from code is written to the field with signals blocked, so
// that it does not come back through textChanged.
void AllTestsScreen::setQuery(const QString &query)
{
    _filter.query = query;
    if (_find->text() != query) {
        const QSignalBlocker blocker(_find);
        _find->setText(query);
    }
    rebuild();
}

// Both ends are replaced together, so a caller that changes one must pass the other through, as
// the pickers do. Two empty values clear the range.
void AllTestsScreen::setRange(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    _filter.from = from;
    _filter.to = to;
    rebuild();
}

// Offers the current start date or, when none is set, the day 365 days before today by the store's
// clock: on 15 June 2025 that is 15 June 2024. Leaving the picker without a date keeps the filter
// as it was.
void AllTestsScreen::_pickFrom()
{
    const QDate now = _store.clock().now().date();
    // The page may be destroyed while the picker is open. The guarded pointer then turns null and
    // no member is touched afterwards.
    const QPointer<AllTestsScreen> self(this);
    const auto picked = pickLumenaryDate(this, QDate(2000, 1, 1), _filter.from.value_or(now.addDays(-365)),
                                         now, QStringLiteral("From date"));
    if (self && picked)
        setRange(*picked, _filter.to);
}

// Works as _pickFrom() does, but starts from today when no end date is set and passes the start
// date through unchanged.
void AllTestsScreen::_pickTo()
{
    const QDate now = _store.clock().now().date();
    const QPointer<AllTestsScreen> self(this);
    const auto picked
        = pickLumenaryDate(this, QDate(2000, 1, 1), _filter.to.value_or(now), now, QStringLiteral("To date"));
    if (self && picked)
        setRange(_filter.from, *picked);
}

// The helper changes _selection in place and reports when the limit is reached. In that case there
// is nothing to redraw, as the click handler has already put the chip back to its former state.
void AllTestsScreen::toggle(const QString &code)
{
    if (all_tests::toggle(_selection, code) == all_tests::ToggleResult::full) {
        SnackBar::show(this, QStringLiteral("Chart shows up to 6 tests at once"));
        return;
    }
    rebuild();
}

// Blocks until the pushed page closes, then notifies the owner whether or not anything was edited
// there. The page is checked first because _onChanged is one of its members.
void AllTestsScreen::openTest(const QString &code)
{
    const QPointer<AllTestsScreen> self(this);
    auto *route = new PageRoute(new TestsScreen(_store, _onChanged, true, code));
    route->exec(this);
    if (self && _onChanged)
        _onChanged();
}

// Derives all displayed state from the store, the filter and the selection, in that order: the
// drawn list depends on the offered one, and the render steps depend on both.
void AllTestsScreen::rebuild()
{
    _available = all_tests::availableSeries(_store.observations(), _store.activeProfileId(), _filter);
    // The selection keeps only what is offered, and is seeded the first time
    // anything is; the change shows from the next frame.
    const all_tests::SelectionSync synced = all_tests::syncSelection(_available, _selection, _seeded);
    _seeded = synced.seeded;
    // The pending flag keeps repeated rebuilds from queuing several corrections. Having this page
    // as the timer's context cancels the call if the page is destroyed first.
    if (synced.selection != _selection && !_syncPending) {
        _syncPending = true;
        const QSet<QString> next = synced.selection;
        QTimer::singleShot(0, this, [this, next] {
            // Cleared before rebuild(), so that the second pass can queue another correction if
            // the offered series have changed meanwhile. If its sync returns the selection
            // unchanged, the cycle ends there.
            _syncPending = false;
            _selection = next;
            rebuild();
        });
    }
    _drawn = all_tests::drawnSeries(_available, _selection);

    _fromButton->setText(_filter.from ? dayText(*_filter.from) : QStringLiteral("From"));
    _toButton->setText(_filter.to ? dayText(*_filter.to) : QStringLiteral("To"));
    _clearDates->setVisible(_filter.from || _filter.to);
    _body->setCurrentIndex(_available.isEmpty() ? 0 : 1);
    _renderChips();
    _renderChart();
}

// Creates a fresh row of chips on each call instead of updating the old ones, so names, order,
// weights and marks cannot lag behind _available and _selection.
void AllTestsScreen::_renderChips()
{
    QHash<QString, QColor> colors;
    for (qsizetype i = 0; i < _drawn.size(); ++i)
        colors.insert(_drawn.at(i).code, all_tests::seriesColor(i));
    auto *row = new QWidget;
    auto *layout = new FlowLayout(row, 8);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const SeriesMeta &series : std::as_const(_available)) {
        const bool selected = _selection.contains(series.code);
        auto *chip = new Chip(series.name);
        chip->setChecked(selected);
        QFont f = chip->font();
        f.setWeight(selected ? QFont::Bold : QFont::Medium);
        chip->setFont(f);
        if (selected) {
            // A selected series that is not among the drawn ones has no entry in the map and falls
            // back to teal.
            const QColor dot = colors.value(series.code, LumenaryColors::teal());
            QPixmap mark(12, 12);
            mark.fill(Qt::transparent);
            QPainter painter(&mark);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dot);
            painter.drawEllipse(QRectF(0, 0, 12, 12));
            // Painting on the pixmap has to end before the icon takes it.
            painter.end();
            chip->setIcon(QIcon(mark));
        }
        const QString code = series.code;
        // A checkable button flips its state before it emits clicked, hence the reset. The code is
        // captured by value because the loop's series reference does not last until the click.
        connect(chip, &QAbstractButton::clicked, this, [this, code, chip, selected] {
            // The chip shows the page's choice, not its own toggle.
            chip->setChecked(selected);
            toggle(code);
        });
        layout->addWidget(chip);
    }
    // A chip's click can lead here through toggle() and rebuild(), while that chip is still
    // emitting its signal. Handing a new widget to the scroll area would delete the old row at
    // once, so the row is taken out first and deleted from the event loop.
    if (QWidget *old = _chipScroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _chipScroll->setWidget(row);
}

// Builds the colour map by the same rule as _renderChips(), which is what ties a line to its chip.
// The chart ignores an unchanged list, while the legend items are recreated.
void AllTestsScreen::_renderChart()
{
    QHash<QString, QColor> colors;
    for (qsizetype i = 0; i < _drawn.size(); ++i)
        colors.insert(_drawn.at(i).code, all_tests::seriesColor(i));
    _plot->setCurrentIndex(_drawn.isEmpty() ? 0 : 1);
    _chart->setSeries(_drawn, colors);

    _legendFlow->clearLater();
    for (const SeriesMeta &series : std::as_const(_drawn)) {
        auto *item = new LegendItem(series, colors.value(series.code));
        const QString code = series.code;
        connect(item, &QAbstractButton::clicked, this, [this, code] { openTest(code); });
        _legendFlow->addWidget(item);
        // A widget created under a parent that is already on screen starts out hidden.
        item->show();
    }
    _legend->setVisible(!_drawn.isEmpty());
}

// Reads the texts back from the layout, so they come in the order in which _renderChart() added
// the items.
QStringList AllTestsScreen::legendTexts() const
{
    QStringList texts;
    for (int i = 0; i < _legendFlow->count(); ++i) {
        // LegendItem declares no Q_OBJECT, so qobject_cast could not tell it apart; dynamic_cast
        // can, and gives null for other widgets.
        if (auto *item = dynamic_cast<LegendItem *>(_legendFlow->itemAt(i)->widget()))
            texts.append(item->text());
    }
    return texts;
}

} // namespace corvane
