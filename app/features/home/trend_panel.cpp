/*
 * Turns stored readings of one test into a column of widgets and keeps that column in step with
 * what the user picks. A click, a range change or a new config alters one piece of state and then
 * calls rebuild(), which reads the series again, makes new widgets above and below the chart and
 * feeds the chart in place. Notes, habits and catalogue texts are cached in members instead, so
 * _loadAnns() and _loadAbout() have to run before the rebuild that shows them. The chart reports
 * points and notes back as list indexes, which are resolved against _numeric and _notes as they
 * stand.
 */
#include "features/home/trend_panel.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "error_report.h"
#include "features/home/about_test_card.h"
#include "features/home/chart_note_dialog.h"
#include "features/home/panel_parts.h"
#include "features/home/trend_chart.h"
#include "number_text.h"
#include "platform/clock.h"
#include "text_util.h"
#include "theme/lumenary_colors.h"
#include "theme/lumenary_marks.h"
#include "theme/lumenary_theme.h"
#include "theme/material_icons.h"
#include "widgets/action_row.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/date_text.h"
#include "widgets/elided_label.h"
#include "widgets/glyph_view.h"
#include "widgets/kit_accessibility.h"
#include "widgets/layout_swap.h"
#include "widgets/lazy_column.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/note_title.h"
#include "widgets/page_scroll_area.h"
#include "widgets/pressable.h"
#include "widgets/report_title.h"
#include "widgets/rounded_box.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/snack_bar.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QButtonGroup>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace corvane {

using namespace panel_parts;

namespace {

using Mark = LumenaryMarks::Mark;

// One source for the badge fill, the open note's outline and the wash of its row, so the three
// match. It is also passed by address as a colour callback, so it has to stay callable without
// arguments.
QColor noteColor()
{
    return LumenaryMarks::color(Mark::Note);
}

// A column of another kind, null included, gives an empty optional instead of a converted value,
// and the caller picks the fallback.
std::optional<QString> textColumn(const DbRow &row, const QString &column)
{
    return row.kind(column) == DbRow::Kind::Text ? std::optional(row.value(column).toString()) : std::nullopt;
}

// The numbered badge of a note row.
class NoteBadge : public QWidget
{
public:
    explicit NoteBadge(int number, QWidget *parent = nullptr)
        : QWidget(parent)
        , _number(number)
    {
        // The square size is what makes the ellipse drawn over rect() a circle, 20 across.
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the default pen would draw an outline around the disc; a pen is set again
        // below for the number.
        painter.setPen(Qt::NoPen);
        painter.setBrush(noteColor());
        painter.drawEllipse(QRectF(rect()));
        QFont font = painter.font();
        font.setPixelSize(10);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(_number));
    }

private:
    int _number;
};

} // namespace

// ---- The panel

TrendPanel::TrendPanel(LocalStore &store, const TrendPanelConfig &config, QWidget *parent,
                       Scrolling scrolling)
    : QWidget(parent)
    , _store(store)
    , _config(config)
{
    _content = new QWidget;
    _contentLayout = column(_content, {}, 12);
    // The chart card stays while the rest is rebuilt: the chart keeps its
    // hover and the pointer it is tracking.
    auto *card = new RoundedBox(
        18, [] { return LumenaryMarks::color(Mark::Plot); },
        [] { return LumenaryMarks::color(Mark::PlotOutline); }, 1);
    // Stays null until here, which changeEvent() relies on: an event can reach the panel before
    // the card exists.
    _chartCard = card;
    auto *cardLayout = column(card);
    _chart = new InteractiveTrendChart;
    _noChart = new QLabel(QStringLiteral("No numeric value to chart yet."));
    _noChart->setTextFormat(Qt::PlainText);
    _noChart->setAlignment(Qt::AlignCenter);
    // The chart and the message share the card, and _updateChartCard() shows one of the two
    // depending on whether there are points.
    cardLayout->addWidget(_chart);
    cardLayout->addWidget(_noChart);
    // The card is the single item of the layout for now. The first rebuild() puts the header part
    // before it and the rest after it, which makes the card item 1.
    _contentLayout->addWidget(card);
    // Connected once here because the chart outlives the rebuilds; connecting in rebuild() would
    // add another call per event each time.
    connect(_chart, &InteractiveTrendChart::pointSelected, this, &TrendPanel::_onPointSelected);
    connect(_chart, &InteractiveTrendChart::noteTapped, this, &TrendPanel::openNote);
    connect(_chart, &InteractiveTrendChart::longPressedDay, this, &TrendPanel::promptNoteForDay);
    auto *layout = column(this);
    if (scrolling == Scrolling::ByHost) {
        // _scroll stays null in this mode, and _savedResults() takes that as the sign to make all
        // its rows at once.
        layout->addWidget(_content);
    } else {
        _scroll = pageScrollArea(_content);
        // The tiles and notes under the chart run on below a short card; the bar says so.
        showSlimScrollBar(_scroll);
        leaveRoomForSlimBar(_scroll, _contentLayout);
        layout->addWidget(_scroll);
    }
    // Both loads come before the first rebuild, which reads _notes, _habits and _about but does
    // not fetch them.
    _loadAnns();
    _loadAbout();
    rebuild();
}

// Rebuilds in any case, so a new display name or compact setting shows at once, while the cached
// notes and texts are fetched again just when the test or the profile differs from the one they
// were loaded for.
void TrendPanel::setConfig(const TrendPanelConfig &config)
{
    // Has to be worked out before _config is overwritten, since it compares against the old
    // parameter code. The loads below then need the new code, so they follow the assignment.
    const bool reload = config.parameterCode != _config.parameterCode || _store.activeProfileId() != _annsProfileId;
    _config = config;
    if (reload) {
        _loadAnns();
        _loadAbout();
    }
    rebuild();
}

QDate TrendPanel::_today() const
{
    return _store.clock().now().date();
}

// The readings of the active profile for this test, cut to the chosen range as of today, and empty
// without a profile. The order matters to callers: the chart expects the oldest first, and the
// saved results walk the list backwards to show the newest first.
QList<ObservationRecord> TrendPanel::_series() const
{
    const std::optional<QString> &profileId = _store.activeProfileId();
    if (!profileId)
        return {};
    return trend_panel::seriesOf(_store.trendFor(*profileId, _config.parameterCode), _range, _today());
}

// The selected id is left alone here; rebuild() settles which reading is selected within the new
// range.
void TrendPanel::setRange(TrendRange range)
{
    _range = range;
    rebuild();
}

// The selection is kept as an id, not a position, because positions shift when the range changes
// or readings are added.
void TrendPanel::selectReading(const QString &id)
{
    _selectedReadingId = id;
    rebuild();
}

// The index counts chart points, not readings of the series, since readings without a number are
// left out of the chart. With readings A (5.1), B (no number) and C (5.6), index 1 means C.
void TrendPanel::_onPointSelected(qsizetype index)
{
    if (index >= 0 && index < _numeric.size())
        selectReading(_numeric.at(index).id);
}

// Serves both a pin on the chart and a row in the list, as the two use positions in _notes. An
// index outside the list is ignored, and choosing the open note again leaves it open.
void TrendPanel::openNote(qsizetype index)
{
    if (index < 0 || index >= _notes.size())
        return;
    _selectedNoteIndex = index;
    rebuild();
}

void TrendPanel::toggleAbout()
{
    _aboutExpanded = !_aboutExpanded;
    rebuild();
}

// Fills the notes and habits for the current profile and test without redrawing, so callers follow
// it with rebuild(). Without a profile both lists and the open note are cleared.
void TrendPanel::_loadAnns()
{
    const std::optional<QString> profileId = _store.activeProfileId();
    // Remembers whose notes were asked for; setConfig() compares it with the active profile to
    // notice a switch.
    _annsProfileId = profileId;
    if (!profileId) {
        _notes.clear();
        _habits.clear();
        _selectedNoteIndex.reset();
        return;
    }
    try {
        // Both queries go into locals first and the members change after both have succeeded. If
        // the habits query throws, the notes on screen are not replaced by half of a new load.
        QList<NoteRecord> notes = noteRecordsOf(_store.notesForChartCode(*profileId, _config.parameterCode));
        QList<DbRow> habits = _store.habitsForChartCode(*profileId, _config.parameterCode);
        _notes = std::move(notes);
        _habits = std::move(habits);
    } catch (const std::exception &error) {
        // The lists keep what they held.
        logFailure(QStringLiteral("load the chart notes"), error);
        return;
    }
    // An open note stays open while its position still exists. With index 2, a list of three notes
    // keeps it and a list of two resets it.
    if (_selectedNoteIndex && (*_selectedNoteIndex < 0 || *_selectedNoteIndex >= _notes.size()))
        _selectedNoteIndex.reset();
}

// Reads the catalogue texts for the current test and folds the card up again, so an expanded card
// does not carry over to another test.
void TrendPanel::_loadAbout()
{
    CatalogTexts about = _store.parameterInfo(_config.parameterCode);
    // A missing entry and an empty one are treated alike: both skip the lookup of names below.
    // Otherwise the names replace the stored text under the same key.
    const QString often = about.value(QStringLiteral("often_tested_with")).value_or(QString());
    if (!often.isEmpty())
        about.insert(QStringLiteral("often_tested_with"), trend_panel::oftenTestedWithNames(often, _store));
    _about = about;
    _aboutExpanded = false;
}

// Works in a fixed order: settle the series and the selection, build the new top part, update the
// chart card, build the new bottom part, then swap both parts in. State has to be changed before
// the call, as the new widgets copy it while they are built.
void TrendPanel::rebuild()
{
    const QList<ObservationRecord> series = _series();
    const std::optional<ObservationRecord> selected = trend_panel::selectedOf(series, _selectedReadingId);
    // The choice may fall on another reading than the one asked for, and its id is then adopted.
    // With no reading at all the old id stays, so the next rebuild asks for it again.
    if (selected && selected->id != _selectedReadingId)
        _selectedReadingId = selected->id;
    QList<ObservationRecord> numeric;
    for (const ObservationRecord &reading : series) {
        if (reading.valueNum)
            numeric.append(reading);
    }
    // Must be the same list that goes to _updateChartCard() below, because _onPointSelected()
    // looks up the chart's indexes here.
    _numeric = numeric;
    _contentLayout->setContentsMargins(_config.compact ? QMargins(0, 0, 0, 8) : QMargins(20, 8, 20, 32));

    auto *top = new QWidget;
    auto *topLayout = column(top, {}, 12);
    topLayout->addWidget(_header(selected));
    if (_config.showRangeSelector)
        topLayout->addWidget(_rangeButtons());

    _updateChartCard(numeric, selected);

    auto *bottom = new QWidget;
    auto *layout = column(bottom, {}, 12);
    // One printed bound is enough for the caption, but it also needs a plotted point. The wording
    // depends on the number of points: one draws no line yet, and several share the band of the
    // selected reading.
    if (selected && (selected->refLow || selected->refHigh) && !numeric.isEmpty()) {
        layout->addWidget(label(numeric.size() == 1
                                    ? QStringLiteral("Single reading shown with this lab’s reference band. More "
                                                     "points will draw a trend line.")
                                    : QStringLiteral("Chart band is for the selected reading only. Each history "
                                                     "row keeps its own lab range and flag."),
                                TextRole::BodySmall, 12));
    }
    layout->addWidget(_summaryCards(series));
    if (!numeric.isEmpty()) {
        auto *legend = new QWidget;
        auto *row = new QHBoxLayout(legend);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new GlyphView(Glyph::StickyNote, 16, LumenaryColors::Token::InkSubtle));
        row->addWidget(
            label(QStringLiteral("Click a pin to read it. Press and hold on the chart to add a note."),
                  TextRole::BodySmall, 12, QFont::Normal, LumenaryColors::Token::InkSubtle),
            1);
        layout->addWidget(legend);
    }
    // _openNoteCard() uses the index without checking it, so the check belongs here.
    if (_selectedNoteIndex && *_selectedNoteIndex >= 0 && *_selectedNoteIndex < _notes.size())
        layout->addWidget(_openNoteCard());
    if (!_notes.isEmpty() || !_habits.isEmpty())
        layout->addWidget(_annotations());
    if (_config.showHistory)
        layout->addWidget(_savedResults(series, selected));
    if (AboutTestCard::hasContent(_about)) {
        auto *about = new AboutTestCard(_about, _aboutExpanded);
        connect(about, &AboutTestCard::toggleRequested, this, &TrendPanel::toggleAbout);
        layout->addWidget(about);
    }
    // Takes up spare height below the last card, so the cards are not stretched to fill the panel.
    layout->addStretch(1);

    // On the first build the order matters: the top part goes in at 0 and moves the chart card to
    // 1, which makes 2 the place right after it. This can run from a click on a widget inside a
    // part being replaced, such as a history row.
    _top = swapInLayout(_contentLayout, _top, top, 0);
    _bottom = swapInLayout(_contentLayout, _bottom, bottom, 2);
}

// Describes the selected reading, which need not have a numeric value: the large text is the value
// as reported. Without a selection it shrinks to one line naming the test.
QWidget *TrendPanel::_header(const std::optional<ObservationRecord> &selected)
{
    if (!selected)
        return label(QStringLiteral("No readings for ") + _config.displayName + QStringLiteral(" yet."),
                     TextRole::BodyMedium);
    auto *header = new QWidget;
    auto *layout = column(header, {}, 4);
    layout->addWidget(label(_config.displayName, TextRole::HeadlineSmall, _config.compact ? 24 : 22, QFont::DemiBold));
    auto *valueRow = new QHBoxLayout;
    valueRow->setSpacing(8);
    auto *value = new TextLabel(selected->valueReported, TextRole::DisplaySmall);
    value->setPixelSize(_config.compact ? 40 : 44);
    valueRow->addWidget(value, 0, Qt::AlignBottom);
    if (!selected->unitReported.isEmpty())
        valueRow->addWidget(new TextLabel(selected->unitReported, TextRole::BodyMedium), 0, Qt::AlignBottom);
    if (selected->flag)
        valueRow->addWidget(new StatusPill(*selected->flag), 0, Qt::AlignBottom);
    valueRow->addStretch(1);
    layout->addLayout(valueRow);
    layout->addWidget(label(dayMonthYearText(selected->observedAt.date()) + kDot
                                + trend_panel::rangeBoundsLabel(*selected),
                            TextRole::BodyMedium, 13));
    layout->addWidget(label(trend_panel::rangeAttribution(*selected, _store.reports()), TextRole::BodySmall, 12,
                            QFont::DemiBold, LumenaryColors::Token::InkSubtle));
    return header;
}

// The buttons are made anew on each rebuild, so their fill and checked state come straight from
// _range and no button group has to keep them exclusive.
QWidget *TrendPanel::_rangeButtons()
{
    auto *strip = new RoundedBox(12, &LumenaryColors::surface, &LumenaryColors::border, 1);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    const std::pair<TrendRange, QString> ranges[] = {
        { TrendRange::y1, QStringLiteral("1Y") },
        { TrendRange::y3, QStringLiteral("3Y") },
        { TrendRange::all, QStringLiteral("All") },
    };
    for (const auto &[range, text] : ranges) {
        auto *button = new LumenaryButton(range == _range ? ButtonKind::FilledInk : ButtonKind::Text, text);
        // A segment of the strip: its own height, not a full button's.
        button->setProperty("segment", true);
        button->setFixedHeight(36);
        button->setCheckable(true);
        button->setChecked(range == _range);
        // The range is copied into the lambda because the loop variable refers to the local array,
        // which is gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, range = range] { setRange(range); });
        row->addWidget(button, 1);
    }
    return strip;
}

// Acts when the theme and the present effect disagree, so repeated calls neither stack shadows nor
// recreate one.
void TrendPanel::_shadeChartCard()
{
    if (LumenaryColors::isDark() && !_chartCard->graphicsEffect()) {
        auto *shadow = new QGraphicsDropShadowEffect(_chartCard);
        // The alpha 0x99 is 153 of 255, a black at 60 percent.
        shadow->setColor(QColor(0, 0, 0, 0x99));
        shadow->setOffset(0, 12);
        shadow->setBlurRadius(28);
        _chartCard->setGraphicsEffect(shadow);
    } else if (!LumenaryColors::isDark() && _chartCard->graphicsEffect()) {
        // Setting a null effect also deletes the installed one, as the widget owns it.
        _chartCard->setGraphicsEffect(nullptr);
    }
}

void TrendPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A theme switched while the panel shows.
    if (_chartCard && (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange))
        _shadeChartCard();
}

// Feeds the lasting chart with fresh data instead of replacing it. The points come from the
// numeric readings, while the band comes from the selected reading alone.
void TrendPanel::_updateChartCard(const QList<ObservationRecord> &numeric,
                                  const std::optional<ObservationRecord> &selected)
{
    _chartCard->setFixedHeight(_config.compact ? 248 : 236);
    _shadeChartCard();
    TrendChartInput input;
    // Dereferences valueNum without a check, so callers must pass only readings that have one, as
    // rebuild() does.
    for (const ObservationRecord &reading : numeric)
        input.points.append({ *reading.valueNum, reading.valueReported, reading.unitReported, reading.observedAt, reading.id });
    // A selected reading without a number still supplies its bounds and bands, but the loop finds
    // no match and selectedIndex stays empty.
    if (selected) {
        input.refLow = selected->refLow;
        input.refHigh = selected->refHigh;
        input.refBands = selected->refBands;
        for (qsizetype i = 0; i < numeric.size(); ++i) {
            if (numeric.at(i).id == selected->id)
                input.selectedIndex = i;
        }
    }
    input.notes = _notes;
    input.habits = _habits;
    // The input is set even when it has no points, so the hidden chart does not hold on to the
    // previous test's readings.
    _chart->setInput(input);
    _chart->setVisible(!numeric.isEmpty());
    _noChart->setVisible(numeric.isEmpty());
}

// Takes the whole series in range, including readings without a number, unlike the chart, which
// gets the filtered list.
QWidget *TrendPanel::_summaryCards(const QList<ObservationRecord> &series)
{
    const trend_panel::Summary summary = trend_panel::summaryOf(series);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const std::pair<QString, trend_panel::SummaryCard> cards[] = {
        { QStringLiteral("Highest"), summary.highest },
        { QStringLiteral("Lowest"), summary.lowest },
        { QStringLiteral("Tests"), summary.tests },
    };
    for (const auto &[caption, card] : cards) {
        auto *tile = new StatTile(caption, card.value);
        tile->setLargeValue(true);
        tile->setDetail(card.subLine);
        layout->addWidget(tile, 1);
    }
    return row;
}

// Needs a valid _selectedNoteIndex; it dereferences the optional and indexes the list directly.
QWidget *TrendPanel::_openNoteCard()
{
    const qsizetype index = *_selectedNoteIndex;
    const NoteRecord &note = _notes.at(index);
    auto *card = new RoundedBox(12, &LumenaryColors::surface, &noteColor, 1.5);
    auto *layout = column(card, QMargins(14, 12, 14, 12), 6);
    // Counts from 1, so index 0 reads "Note 1" and matches its badge in the list. The number is
    // filled in before the date text is appended, so that text is not searched for placeholders.
    layout->addWidget(label(QStringLiteral("Note %1 · ").arg(index + 1) + trend_panel::noteWhen(note),
                            TextRole::BodyMedium, 13, QFont::Bold));
    const QString &body = note.body;
    const QString &title = note.title;
    // The body comes first, then the title, then the plain word "Note". The title gets its own
    // smaller line below only when there is a body too, so a note with just a title does not show
    // it twice.
    layout->addWidget(label(!body.isEmpty()       ? body
                                : title.isEmpty() ? QStringLiteral("Note")
                                                  : title,
                            TextRole::BodyMedium, 14));
    if (!body.isEmpty() && !title.isEmpty())
        layout->addWidget(label(title, TextRole::BodySmall, 12, QFont::Normal, LumenaryColors::Token::InkSubtle));
    layout->addWidget(label(QStringLiteral("Only you see this — for context, not cause and effect."), TextRole::BodySmall,
                            11, QFont::Normal, LumenaryColors::Token::InkSubtle));
    return card;
}

// Lists habits first and notes after them under one heading. The caller leaves the section out
// when both lists are empty.
QWidget *TrendPanel::_annotations()
{
    auto *section = new QWidget;
    auto *layout = column(section, {}, 8);
    QString heading;
    if (!_notes.isEmpty()) {
        // One note gives "All 1 note on this chart" and three give "All 3 notes on this chart".
        // Habits get a heading of their own only when there are no notes.
        heading = QStringLiteral("All %1 note%2 on this chart")
                      .arg(_notes.size())
                      .arg(_notes.size() == 1 ? QString() : QStringLiteral("s"));
    } else {
        heading = QStringLiteral("Habits on this chart");
    }
    layout->addWidget(label(heading, TextRole::TitleSmall, 0, QFont::Bold));
    layout->addWidget(label(QStringLiteral("Shown for context only — not cause and effect."), TextRole::BodySmall, 12,
                            QFont::Normal, LumenaryColors::Token::InkSubtle));
    for (const DbRow &habit : _habits) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new GlyphView(Glyph::Repeat, 16, LumenaryColors::Token::Teal));
        QString text = QStringLiteral("Habit · ") + textColumn(habit, QStringLiteral("title")).value_or(QString());
        // Any value other than null counts as ended; the date itself is not shown.
        if (habit.kind(QStringLiteral("ended_on")) != DbRow::Kind::Null)
            text += QStringLiteral(" (ended)");
        row->addWidget(label(text, TextRole::BodyMedium, 13), 1);
        layout->addLayout(row);
    }
    for (qsizetype i = 0; i < _notes.size(); ++i) {
        const NoteRecord &note = _notes.at(i);
        // An empty optional equals no index, so without an open note no row is highlighted.
        const bool open = _selectedNoteIndex == i;
        auto *row = new PressableBox(
            12,
            open ? ColorOf([] {
                QColor wash = noteColor();
                wash.setAlphaF(0.08f);
                return wash;
            })
                 : ColorOf(),
            [open] { return open ? noteColor() : LumenaryMarks::color(Mark::PlotOutline); });
        const QString when = QStringLiteral("Note %1 · ").arg(i + 1) + trend_panel::noteWhen(note);
        row->setAccessibleName(when);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(10);
        line->addWidget(new NoteBadge(int(i + 1)), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(when, TextRole::BodyMedium, 13, QFont::DemiBold));
        auto *detail = new ElidedLabel(trend_panel::noteText(note), TextRole::BodySmall, 2);
        detail->setPixelSize(12);
        detail->setTone(LumenaryColors::Token::InkSubtle);
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        // The position is captured by value, and it matches _notes because the rows are built
        // again after each load; openNote() checks the range as well.
        connect(row, &QAbstractButton::clicked, this, [this, i] { openNote(i); });
        layout->addWidget(row);
    }
    return section;
}

// Shows the full series, readings without a number included, so those can be selected here
// although the chart has no point for them.
QWidget *TrendPanel::_savedResults(const QList<ObservationRecord> &series,
                                   const std::optional<ObservationRecord> &selected)
{
    auto *section = new QWidget;
    auto *layout = column(section, {}, 8);
    auto *titleRow = new ActionRow;
    titleRow->setSpacing(-1);
    titleRow->setText(label(QStringLiteral("Saved results"), TextRole::TitleSmall, 0, QFont::Bold));
    if (_config.onAddResult) {
        auto *add = new IconButton(Glyph::Add, QStringLiteral("Add result for this test"), 20, LumenaryColors::Token::Teal);
        // The callback is copied into the connection, so a click does not run the function object
        // in _config, which setConfig() may overwrite meanwhile.
        connect(add, &QAbstractButton::clicked, this, [onAdd = _config.onAddResult] { onAdd(); });
        titleRow->addAction(add);
    }
    layout->addLayout(titleRow);
    layout->addWidget(
        label(QStringLiteral("Click a reading to show that report’s printed range on the chart."),
              TextRole::BodySmall, 12, QFont::Normal, LumenaryColors::Token::InkSubtle));
    auto *box = new RoundedBox(14, &LumenaryColors::surface, &LumenaryColors::border, 1);
    // A test read for years has a long history: its rows are made as the
    // panel scrolls to them, newest first.
    const QString selectedId = selected ? selected->id : QString();
    // The series and the selected id are captured by value because rows can be made long after
    // this method has returned.
    auto *rows = new LazyColumn(
        _scroll, int(series.size()),
        [this, series, selectedId](int row, QVBoxLayout *column) {
            // Reverses the order. With three readings, row 0 takes index 2, the newest, and row 2
            // takes index 0, the oldest.
            const ObservationRecord &reading = series.at(series.size() - 1 - row);
            if (row > 0)
                column->addWidget(new Divider);
            // The test for an empty id keeps a reading with an empty id from being marked when
            // nothing is selected.
            column->addWidget(_historyRow(reading, !selectedId.isEmpty() && reading.id == selectedId));
        },
        nullptr, LazyColumn::Placement::PartOfContent);
    // Without a scroll area of its own the panel has no scrolling to trigger more rows, so it asks
    // for them through the last index right away.
    if (!_scroll)
        rows->makeRowsThrough(int(series.size()) - 1);
    column(box, QMargins(1, 1, 1, 1))->addWidget(rows);
    // Keeps the outlined box from collapsing to a bare line when there are no rows.
    if (series.isEmpty())
        box->setMinimumHeight(16);
    layout->addWidget(box);
    return section;
}

// Builds one clickable row. A click on the row selects the reading, and the edit button, present
// only with a callback, hands the whole reading to the page.
QWidget *TrendPanel::_historyRow(const ObservationRecord &reading, bool selected)
{
    auto *row = new PressableBox(13, selected ? ColorOf(&LumenaryColors::selectedWash) : ColorOf(),
                           ColorOf());
    auto *line = new ActionRow(row);
    line->setContentsMargins(14, 10, 10, 10);
    line->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Joined once and used again for the accessible names, so a value of 5.4 with the unit mmol/L
    // is shown and announced as "5.4 mmol/L". Without a unit no trailing space is left.
    QString value = reading.valueReported;
    if (!reading.unitReported.isEmpty())
        value += QLatin1Char(' ') + reading.unitReported;
    auto *valueLabel = label(value, TextRole::BodyMedium, 14, QFont::DemiBold,
                             selected ? LumenaryColors::Token::TealDark : LumenaryColors::Token::Ink);
    texts->addWidget(valueLabel);
    // A single printed bound is enough to show a range; the fallback text needs both to be
    // missing.
    const QString range = !reading.refLow && !reading.refHigh ? QStringLiteral("No printed range")
                                                              : trend_panel::rangeBoundsLabel(reading);
    texts->addWidget(label(dayMonthYearText(reading.observedAt.date()) + kDot + range,
                           TextRole::BodySmall, 12, QFont::Normal, LumenaryColors::Token::InkSubtle));
    line->setText(texts);
    if (reading.flag)
        line->addAction(new StatusPill(*reading.flag));
    if (_config.onEditReading) {
        auto *edit = new IconButton(Glyph::Edit, QStringLiteral("Edit this result"), 18, LumenaryColors::Token::InkSubtle);
        // The same edit button repeats in each row, so its name is tied to the value and date of
        // this one.
        nameForRow(edit, value + QStringLiteral(", ") + dayMonthYearText(reading.observedAt.date()));
        // The reading is copied because the parameter is just a reference and the click comes
        // later.
        connect(edit, &QAbstractButton::clicked, this, [onEdit = _config.onEditReading, reading] { onEdit(reading); });
        line->addAction(edit);
    }
    row->setAccessibleName(value + QStringLiteral(", ") + dayMonthYearText(reading.observedAt.date()));
    connect(row, &QAbstractButton::clicked, this, [this, id = reading.id] { selectReading(id); });
    return row;
}

// Handles a long press on the chart. Without a profile to own the note, or with an invalid moment,
// no dialog opens. The time of day is dropped, since a note belongs to a date.
void TrendPanel::promptNoteForDay(const QDateTime &when)
{
    const std::optional<QString> profileId = _store.activeProfileId();
    if (!profileId || !when.isValid())
        return;
    // The panel may be destroyed while the dialog is open, for instance when its page closes, and
    // this pointer then turns null.
    const QPointer<TrendPanel> self(this);
    const bool saved
        = askForChartNote(this, _store, *profileId, _config.parameterCode, when.date(), _today());
    // The pointer is tested before any member is touched; a cancelled dialog ends here too,
    // without a reload.
    if (!self || !saved)
        return;
    // Loads directly because setConfig() would see the same test and profile and keep the old
    // list, leaving the new note out.
    _loadAnns();
    rebuild();
}

} // namespace corvane
