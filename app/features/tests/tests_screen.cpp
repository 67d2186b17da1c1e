/*
 * Builds the tests page: a searchable, filterable list on the left and the chosen test's trend on
 * the right. Every change of search, filter, sort or selection ends in _update, which filters the
 * derived readings, settles which test is followed, and then renders the list and the pane. The
 * list is built anew each time, while the trend panel is kept as long as its test stays the same.
 * Dialogs and entry pages opened from here may outlast the page, so the code after them first
 * checks that the page still exists.
 */
#include "features/tests/tests_screen.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "features/entry/manual_panel_screen.h"
#include "features/home/trend_panel.h"
#include "features/tests/tests_sort_pill.h"
#include "features/visits/reminder_form.h"
#include "text_util.h"
#include "theme/style_property.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/date_text.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/page_route.h"
#include "widgets/page_scroll_area.h"
#include "widgets/pressable.h"
#include "widgets/search_field.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/sparkline.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;

// Both the heading stored for each known code and the fallback for a code that has none.
const QString kOther = QStringLiteral("Other");

// The status colour of a reading: the line of its sparkline and its value.
Token sparkToken(const ObservationRecord &reading)
{
    // A reading without a flag is coloured as normal.
    switch (reading.flag.value_or(ObservationFlag::normal)) {
    case ObservationFlag::high:
    case ObservationFlag::criticalHigh:
    case ObservationFlag::abnormal:
        return Token::Orange;
    case ObservationFlag::low:
    case ObservationFlag::criticalLow:
        return Token::Blue;
    case ObservationFlag::normal:
        break;
    }
    return Token::Teal;
}

Token valueToken(const ObservationRecord &reading)
{
    // Teal stands for a normal reading here; its value is written in plain ink, so only flagged
    // values carry a colour.
    const Token spark = sparkToken(reading);
    return spark == Token::Teal ? Token::Ink : spark;
}

// A stadium chip of the filter row: ink while chosen, outlined otherwise.
QPushButton *filterChip(const QString &text)
{
    auto *chip = new QPushButton(text);
    chip->setProperty("kind", QStringLiteral("outline"));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAutoDefault(false);
    chip->setFocusPolicy(Qt::StrongFocus);
    return chip;
}

void setChosen(QAbstractButton *chip, bool chosen)
{
    setStyleProperty(chip, "kind", chosen ? QStringLiteral("ink") : QStringLiteral("outline"));
    // The choice is otherwise shown by style alone, so it is also put into words for assistive
    // technology.
    chip->setAccessibleDescription(chosen ? QStringLiteral("Selected") : QString());
}

// One test in the list: name and "unit · day", its sparkline and its latest
// value. The whole row selects the test.
class TestRow : public Pressable
{
public:
    TestRow(const ObservationRecord &reading, const QList<double> &history, bool selected, bool narrowWindow)
        : _selected(selected)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(0);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        auto *name = new ElidedLabel(reading.parameterName, TextRole::TitleSmall);
        name->setPixelSize(14);
        name->setWeight(QFont::Bold);
        name->setTone(selected ? Token::TealDark : Token::Ink);
        const QString day = dayMonthText(reading.observedAt.date());
        // Without a unit the line is the day alone, with no separator left at its start.
        const QString sub = reading.unitReported.isEmpty() ? day : reading.unitReported + kDot + day;
        auto *subLine = new ElidedLabel(sub, TextRole::BodySmall);
        lines->addWidget(name);
        lines->addWidget(subLine);
        row->addLayout(lines, 1);

        // This one test decides the whole right side of the row: text gets no sparkline, a smaller
        // size and wider bounds, while a number stays within 44 to 56 pixels beside its line.
        const bool text = isTextResult(reading);
        if (!text) {
            row->addWidget(new Sparkline(history, sparkToken(reading)), 0,
                           Qt::AlignVCenter);
            row->addSpacing(8);
        }
        auto *value = new ElidedLabel(reading.valueReported, TextRole::TitleSmall, text ? 2 : 1);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Its own width within the bounds below; the name takes the rest.
        value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        value->setWeight(QFont::Bold);
        value->setPixelSize(text ? 13 : 15);
        value->setTone(valueToken(reading));
        if (text) {
            // A narrow window gives text results more room, up to 200 pixels instead of 160.
            value->setMinimumWidth(narrowWindow ? 96 : 88);
            value->setMaximumWidth(narrowWindow ? 200 : 160);
        } else {
            value->setMinimumWidth(44);
            value->setMaximumWidth(56);
        }
        row->addWidget(value, 0, Qt::AlignVCenter);
        setAccessibleName(reading.parameterName);
        setAccessibleDescription(reading.valueReported + kDot + sub);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The selected wash wins over the hover colour, so a selected row looks the same under the
        // pointer; the focus ring is painted last to lie on top of either.
        if (_selected)
            painter.fillRect(rect(), LumenaryColors::selectedWash());
        else if (underMouse())
            painter.fillRect(rect(), LumenaryColors::chip());
        if (hasFocus())
            paintFocusRing(painter, QRectF(rect()), 0, FocusRing::Inset);
    }

private:
    bool _selected;
};

} // namespace

// The member initialisers run in the order the header declares them: _store is bound before
// _derivation, and _trendCard exists before the layout that is set on it. The initial code is kept
// as given and also serves as the first selection. The sort pill starts on the same mode as
// _sortMode, and the two must be changed together.
TestsScreen::TestsScreen(LocalStore &store, std::function<void()> onChanged, bool,
                         const std::optional<QString> &initialCode, QWidget *parent,
                         std::function<void()> openAllTests)
    : QWidget(parent)
    , _store(store)
    , _onChanged(std::move(onChanged))
    , _initialCode(initialCode)
    , _derivation(store)
    , _selectedCode(initialCode)
    , _search(new SearchField(QStringLiteral("Search tests, e.g. TSH, HbA1c")))
    , _allChip(filterChip(QStringLiteral("All")))
    , _flaggedChip(filterChip(QStringLiteral("Flagged · 0")))
    , _sortPill(new TestsSortPill(TestsSortMode::mostTested))
    , _scroll(new ColumnScrollArea)
    , _pane(new QStackedWidget)
    , _trendCard(new Card)
    , _trendLayout(new QVBoxLayout(_trendCard))
{
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", QStringLiteral("paper"));
    // The readings change only with a reload of the store; until then the
    // search and the filters work on what was derived.
    connect(&_store, &LocalStore::changed, this, [this] { _derivation.invalidate(); });

    // A change of the store only marks the derived lists as stale; the visible rows stay until the
    // next _update.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(32, 8, 32, 28);
    row->setSpacing(20);

    auto *left = new QWidget;
    left->setFixedWidth(400);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(_search);
    auto *chips = new QWidget;
    auto *chipFlow = new FlowLayout(chips, 8);
    chipFlow->addWidget(_allChip);
    chipFlow->addWidget(_flaggedChip);
    chipFlow->addWidget(_sortPill);
    // The all-tests page has no entry of its own in the sidebar: it is reached from here.
    if (openAllTests) {
        auto *compare
            = new LumenaryButton(ButtonKind::Text, QStringLiteral("Compare tests"), Glyph::ShowChart);
        connect(compare, &QPushButton::clicked, this, [openAllTests] { openAllTests(); });
        chipFlow->addWidget(compare);
    }
    column->addWidget(chips);
    _scroll->setFrameShape(QFrame::NoFrame);
    // Its rows take the focus, as on every page; the area itself is no stop.
    _scroll->setFocusPolicy(Qt::NoFocus);
    showSlimScrollBar(_scroll);
    _scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);
    row->addWidget(left);

    auto *hint = new TextLabel(QStringLiteral("Select a test to see its trend."), TextRole::BodyMedium);
    hint->setAlignment(Qt::AlignCenter);
    // The hint must be added first: _renderPane switches by index, with 0 for the hint and 1 for
    // the trend card.
    _pane->addWidget(hint);
    _trendLayout->setContentsMargins(20, 20, 20, 20);
    _trendLayout->setSpacing(12);
    auto *reminder
        = new LumenaryButton(ButtonKind::Outlined, QStringLiteral("Set reminder"), Glyph::Notifications);
    connect(reminder, &QPushButton::clicked, this, &TestsScreen::setReminder);
    // The reminder button is the card's first entry; each trend panel is appended after it and so
    // lies below.
    _trendLayout->addWidget(reminder, 0, Qt::AlignLeft);
    _pane->addWidget(_trendCard);
    row->addWidget(_pane, 1);

    // Typing passes false, so the trend panel does not read the store again on each key press.
    connect(_search, &QLineEdit::textChanged, this, [this] { _update(false); });
    connect(_allChip, &QAbstractButton::clicked, this, [this] { setFilter(TestsFilter::all); });
    connect(_flaggedChip, &QAbstractButton::clicked, this, [this] { setFilter(TestsFilter::flagged); });
    connect(_sortPill, &TestsSortPill::modeChosen, this, &TestsScreen::setSortMode);

    _loadSystems();
    _update(true);
    // Set only after the first _update, which uses it to tell a page under construction from one
    // already in use.
    _built = true;
}

TestsScreen::~TestsScreen() = default;

QLineEdit *TestsScreen::searchField() const
{
    return _search;
}

TrendPanel *TestsScreen::trendPanel() const
{
    // Null until a test has first been shown in the pane.
    return _trend;
}

void TestsScreen::_loadSystems()
{
    // Every test is listed under one heading for now; a code met later
    // falls under it too.
    _systems.clear();
    // This covers the readings of all profiles, and runs only when the page is built.
    for (const ObservationRecord &o : _store.observations())
        _systems.insert(o.parameterCode, kOther);
}

void TestsScreen::setFilter(TestsFilter filter)
{
    _filter = filter;
    _update(false);
}

void TestsScreen::setSortMode(TestsSortMode mode)
{
    _sortMode = mode;
    // The mode can also be set by a caller rather than through the pill, so the pill is told here.
    _sortPill->setMode(mode);
    _update(false);
}

void TestsScreen::selectTest(const QString &code)
{
    // The code need not be listed: _update then follows the first listed test, and the selection
    // catches up with it.
    _selectedCode = code;
    _update(false);
}

void TestsScreen::rebuild()
{
    // The store may have changed, so the trend panel is refreshed even when its test stays the
    // same.
    _update(true);
}

// Brings the whole page in line with the current search, filter, sort and selection. The order
// matters: _listed must be filled before the effective code is worked out, and _selectedReading
// must be set before _renderPane uses it. The list is highlighted by _selectedCode and the pane
// follows _selectedReading, so for a moment the two can differ.
void TestsScreen::_update(bool refreshPane)
{
    const TestsDerived &derived = _derivation.current();
    _listed = filterTests(derived, _search->text(), _filter, _sortMode);
    // The count covers the whole profile, whatever the search and filter leave in the list.
    _flaggedChip->setText(QStringLiteral("Flagged · ") + QString::number(derived.flaggedCount));
    setChosen(_allChip, _filter == TestsFilter::all);
    setChosen(_flaggedChip, _filter == TestsFilter::flagged);

    const std::optional<QString> effective = effectiveTestCode(_listed, _selectedCode);
    // With nothing listed this stays empty, which makes the pane show its hint.
    _selectedReading.reset();
    if (effective) {
        for (const ObservationRecord &o : std::as_const(_listed)) {
            if (o.parameterCode == *effective) {
                // A copy, so it does not depend on _listed, which the next _update replaces.
                _selectedReading = o;
                break;
            }
        }
    }
    // The list's highlight follows the chosen code, which catches up with
    // the effective one after this frame. A page being built has shown no
    // frame yet: it starts on the effective code, rather than rendering its
    // list again before its first frame.
    if (effective != _selectedCode && !_built) {
        _selectedCode = effective;
    } else if (effective != _selectedCode && !_catchUpPending) {
        // One catch-up at a time is enough, as it works from whatever is listed when it runs. With
        // A chosen and a query that leaves only B, the pane shows B at once and the highlight
        // follows from the timer. A is then forgotten: clearing the query later does not bring it
        // back.
        _catchUpPending = true;
        // Having the page as its context, the timer's call is dropped if the page is destroyed
        // first.
        QTimer::singleShot(0, this, [this] {
            _catchUpPending = false;
            // Worked out again rather than captured, because the list or the selection may have
            // changed since the timer was set.
            const std::optional<QString> now = effectiveTestCode(_listed, _selectedCode);
            if (now != _selectedCode) {
                _selectedCode = now;
                // This cannot go round in circles: the selection now equals the effective code, so
                // the nested _update starts no further timer.
                _update(false);
            }
        });
    }
    _renderList();
    _renderPane(refreshPane);
}

void TestsScreen::_renderList()
{
    // Read before the content is exchanged, since the position is put back at the end.
    const int scrolled = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _groupNames.clear();
    if (_listed.isEmpty()) {
        auto *empty = new TextLabel(QStringLiteral("No tests yet."), TextRole::BodyMedium);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty, 1);
    } else {
        // Groups by name; rows keep their sorted order inside a group.
        std::map<QString, QList<const ObservationRecord *>> groups;
        // The groups point into _listed, which must stay unchanged until the rows are built.
        for (const ObservationRecord &o : std::as_const(_listed))
            groups[_systems.value(o.parameterCode, kOther)].append(&o);
        // _update has just asked for the same lists, so this normally returns the kept result
        // without deriving again.
        const TestsDerived &derived = _derivation.current();
        for (const auto &[name, rows] : groups) {
            _groupNames.append(name);
            auto *heading = new TextLabel(name, TextRole::BodySmall);
            heading->setWeight(QFont::Bold);
            heading->setContentsMargins(4, 8, 4, 6);
            column->addWidget(heading);
            auto *card = new Card;
            auto *cardColumn = new QVBoxLayout(card);
            cardColumn->setContentsMargins(1, 1, 1, 1);
            cardColumn->setSpacing(0);
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const ObservationRecord &reading = *rows.at(i);
                // Dividers go between rows only: three rows get two.
                if (i > 0)
                    cardColumn->addWidget(new Divider);
                // The window's width is read as the row is built; a later resize alone does not
                // change the row's bounds.
                auto *row = new TestRow(reading, derived.history.value(reading.parameterCode),
                                        _selectedCode == reading.parameterCode, window()->width() < 900);
                // The click needs its own copy of the code: the reading lies in _listed, which
                // selectTest causes to be replaced.
                const QString code = reading.parameterCode;
                connect(row, &QAbstractButton::clicked, this, [this, code] { selectTest(code); });
                cardColumn->addWidget(row);
            }
            column->addWidget(card);
        }
        // Takes up the spare height, so that a short list stays at the top.
        column->addStretch(1);
    }
    // Replacing the content frees the old rows, including the one whose
    // click may be running now: let that click finish first.
    if (QWidget *old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(content);
    _listContent = content;
    if (_scroll->verticalScrollBar())
        _scroll->verticalScrollBar()->setValue(scrolled);
}

void TestsScreen::_renderPane(bool refresh)
{
    // A panel made earlier is left in place behind the hint, and is used again if its test comes
    // back.
    if (!_selectedReading) {
        _pane->setCurrentIndex(0);
        return;
    }
    const QString code = _selectedReading->parameterCode;
    TrendPanelConfig config;
    config.parameterCode = code;
    config.displayName = _selectedReading->parameterName;
    config.showHistory = true;
    config.showRangeSelector = false;
    config.compact = true;
    // The panel holds on to these callbacks, so they take a guarded pointer instead of a bare this
    // and do nothing once the page is gone.
    const QPointer<TestsScreen> self(this);
    config.onEditReading = [self](const ObservationRecord &reading) {
        if (self)
            self->editReading(reading);
    };
    config.onAddResult = [self, code] {
        if (self)
            self->addReading(code);
    };
    // Another test gets a fresh panel.
    if (_trend && _trend->config().parameterCode != code) {
        _trend->hide();
        _trend->deleteLater();
        // Cleared by hand, because the deletion comes later and the guarded pointer would stay set
        // until then; the check below would take the old panel for the current one.
        _trend = nullptr;
    }
    // The panel reads the store when rebuilt; typing or sorting with the
    // same test chosen leaves it as it is.
    if (_trend) {
        // The configuration is set again even if it is unchanged, since that is what makes the
        // panel read the store.
        if (refresh)
            _trend->setConfig(config);
    } else {
        // Made on its card, so it is styled once.
        _trend = new TrendPanel(_store, config, _trendCard);
        _trendLayout->addWidget(_trend, 1);
    }
    _pane->setCurrentIndex(1);
}

void TestsScreen::setReminder()
{
    if (!_selectedReading)
        return;
    // The page may be destroyed while the dialog is open, so nothing of it is touched afterwards
    // without this check.
    const QPointer<TestsScreen> self(this);
    ReminderFormOptions options;
    // For a test named TSH the form opens with the title "Retest TSH".
    options.initialTitle = QStringLiteral("Retest ") + _selectedReading->parameterName;
    options.targetCode = _selectedReading->parameterCode;
    options.kind = QStringLiteral("retest");
    showAddReminderDialog(this, _store, options);
    // Saved or cancelled, the shell refreshes.
    if (self && _onChanged)
        _onChanged();
}

void TestsScreen::addReading(const QString &code)
{
    const QPointer<TestsScreen> self(this);
    // No report is passed, only the code of the test to add a result for; editReading passes the
    // report instead.
    auto *route = new PageRoute(new ManualPanelScreen(_store, _onChanged, std::nullopt, code));
    route->exec(this);
    // The page is rebuilt however the entry page was left, as the result of exec is not looked at.
    if (self)
        rebuild();
}

void TestsScreen::editReading(const ObservationRecord &reading)
{
    const auto &reports = _store.reports();
    // A reading is edited through the report it belongs to; if the store holds no report with that
    // id, nothing opens.
    const auto report = std::find_if(reports.cbegin(), reports.cend(),
                                     [&reading](const ReportRecord &r) { return r.id == reading.reportId; });
    if (report == reports.cend())
        return;
    const QPointer<TestsScreen> self(this);
    auto *route = new PageRoute(new ManualPanelScreen(_store, _onChanged, *report));
    // The reading is not used after this point: it belongs to the caller, and the rebuild may
    // replace the data it came from.
    route->exec(this);
    if (self)
        rebuild();
}

} // namespace corvane
