/*
 * Builds the page from three columns of cards and keeps them in step with the store. load() reads
 * flags, summaries, preferences and reminders into locals, commits them to the members once the
 * reads have succeeded, and then _render() swaps freshly built lists into the cards. Store
 * notifications and rebuild() lead to _requestLoad(), which queues one load, or they set _stale
 * while the page is hidden so that showEvent() asks for the load later. A chip click or a
 * customize sheet changes the selection or the preferences in memory and renders again without a
 * load. _fitColumns() works apart from this and moves the side cards by the window's width.
 */
#include "features/home/home_screen.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "error_report.h"
#include "features/home/body_map.h"
#include "features/home/customize_sheets.h"
#include "features/home/home_logic.h"
#include "features/home/organ_detail_screen.h"
#include "features/home/organ_status_row.h"
#include "features/home/trend_panel.h"
#include "features/records/report_detail.h"
#include "features/records/report_groups.h"
#include "platform/preferences.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/date_text.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/glyph_view.h"
#include "widgets/kit_accessibility.h"
#include "widgets/layout_swap.h"
#include "widgets/page_scroll_area.h"
#include "widgets/pill.h"
#include "widgets/report_title.h"
#include "widgets/rounded_box.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/tab_chip.h"
#include "widgets/text_label.h"
#include "widgets/view_spot.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// These widths also decide where the layout changes in _fitColumns(): 32 + 272 + 440 + 292 + 2 *
// 20 + 32 = 1108. A page 1108 pixels wide still has three columns, one of 1107 is stacked, and
// changing a value here moves that point.
constexpr int kBodyCardWidth = 272;
constexpr int kSideColumnWidth = 292;
constexpr int kGap = 20;
// Left, top, right, bottom. The top and bottom together, 40 pixels, are also what _fitColumns()
// takes off the window's height for the stacked row.
constexpr QMargins kMargins { 32, 12, 32, 28 };
// Below this the chart, its tiles and the chip row of the flagged test no
// longer fit between the fixed side columns.
constexpr int kMinNeedsWidth = 440;
// The side cards' height once they sit under the row in a narrow window.
constexpr int kStackedSideHeight = 320;

// Made on the card that shows it (the column's owner), so it is styled once.
// A card whose list or chart runs on below it says so.
QScrollArea *innerScroll(QWidget *content, QBoxLayout *column)
{
    // A layout's parentWidget() is the widget it is installed on, so the column must already
    // belong to a card. pageCard() sees to that by constructing the column on the card.
    QScrollArea *scroll = pageScrollArea(content, column->parentWidget());
    showSlimScrollBar(scroll);
    return scroll;
}

// A card of the page: a rounded bordered panel with its own column.
Card *pageCard(QVBoxLayout *&column)
{
    // Two results: the card is returned, and its column comes back through the reference, so
    // callers pass the member that _render() later swaps lists into. The card has no parent until
    // a layout takes it.
    auto *card = new Card;
    column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    return card;
}

TextLabel *cardTitle(const QString &text)
{
    auto *title = new TextLabel(text, TextRole::TitleMedium);
    title->setWeight(QFont::Bold);
    // Stays at the top of its card when the card has little to list.
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return title;
}

// Stands in for a list or chart when there is nothing to show. It wraps because the messages can
// be longer than a narrow side card is wide.
TextLabel *centredText(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::BodyMedium);
    label->setTone(LumenaryColors::Token::InkSubtle);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A list of rows with 1-pixel dividers between them, scrolling inside its card.
QWidget *dividedList(const QList<QWidget *> &rows, QBoxLayout *column)
{
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // A divider goes before each row except the first, so four rows get three dividers and the
    // last row has none under it.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            list->addWidget(new Divider);
        list->addWidget(rows.at(i));
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading its
    // rows over the card.
    list->addStretch(1);
    return innerScroll(content, column);
}

// Keeps a panel choice for the active profile; false, logged, when it could not be saved.
template<typename Prefs>
bool saveForActiveProfile(const Prefs &chosen, LocalStore &store, Preferences &preferences, const QString &what)
{
    // Without an active profile nothing is written and the result is still true. The caller then
    // applies the choice in memory, where it lasts until load() reads the preferences again.
    try {
        if (const auto active = store.activeProfileId())
            chosen.save(preferences, *active);
    } catch (const std::exception &error) {
        // Callers return on false before they touch their members, so the page does not go on to
        // show a choice that was not kept.
        logFailure(what, error);
        return false;
    }
    return true;
}

} // namespace

// The store and the preferences are held by reference and must outlive the page. The order of the
// body matters: _fitColumns() needs the four cards and _side, and load() at the end renders into
// the columns, so both run after the layout is complete.
HomeScreen::HomeScreen(LocalStore &store, Preferences &preferences, std::function<void()> onChanged, bool,
                       QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _preferences(preferences)
    , _onChanged(std::move(onChanged))
    , _bodyMap(new BodyMapView({}, 180, 300, std::nullopt))
{
    setAccessibleName(QStringLiteral("Overview"));
    auto *content = new QWidget;
    _page = new QVBoxLayout(content);
    _page->setContentsMargins(kMargins);
    _page->setSpacing(kGap);
    _mainRow = new QHBoxLayout;
    _mainRow->setSpacing(kGap);
    // The stretch of 1 gives spare height to the row of cards; _side gets none when it is later
    // put under the row.
    _page->addLayout(_mainRow, 1);
    auto *row = _mainRow;

    Card *body = pageCard(_bodyColumn);
    _bodyCard = body;
    body->setFixedWidth(kBodyCardWidth);
    auto *bodyHeader = new QHBoxLayout;
    bodyHeader->addWidget(cardTitle(QStringLiteral("Your body")), 1);
    auto *customizeBodyButton
        = new IconButton(Glyph::FilterList, QStringLiteral("Customize"), 18, LumenaryColors::Token::InkMuted);
    // Both Customize buttons carry the same label, so the title of the card is passed along to
    // tell them apart.
    nameForRow(customizeBodyButton, QStringLiteral("Your body"));
    connect(customizeBodyButton, &QToolButton::clicked, this, &HomeScreen::customizeBody);
    bodyHeader->addWidget(customizeBodyButton);
    _bodyColumn->addLayout(bodyHeader);
    _bodyMap->setFixedSize(180, 300);
    _bodyColumn->addWidget(_bodyMap, 0, Qt::AlignHCenter);
    row->addWidget(body);

    Card *needs = pageCard(_needsColumn);
    _needsCard = needs;
    auto *needsHeader = new QHBoxLayout;
    needsHeader->setSpacing(10);
    auto *needsTitle = new TextLabel(QStringLiteral("Needs attention"), TextRole::LabelLarge);
    needsTitle->setWeight(QFont::Bold);
    needsTitle->setTone(LumenaryColors::Token::InkMuted);
    needsHeader->addWidget(needsTitle);
    auto *customizeNeedsButton
        = new IconButton(Glyph::FilterList, QStringLiteral("Customize"), 18, LumenaryColors::Token::InkMuted);
    nameForRow(customizeNeedsButton, QStringLiteral("Needs attention"));
    connect(customizeNeedsButton, &QToolButton::clicked, this, &HomeScreen::customizeAttention);
    needsHeader->addWidget(customizeNeedsButton);
    needsHeader->addStretch(1);
    _needsColumn->addLayout(needsHeader);
    row->addWidget(needs, 1);

    // Built once and moved between the row and the page. A plain QBoxLayout is used because its
    // direction can be switched, which lets the same two cards stand in a column or side by side.
    _side = new QWidget;
    _sideColumn = new QBoxLayout(QBoxLayout::TopToBottom, _side);
    _sideColumn->setContentsMargins(0, 0, 0, 0);
    _sideColumn->setSpacing(kGap);
    _upcomingCard = pageCard(_upcomingColumn);
    _upcomingColumn->addWidget(cardTitle(QStringLiteral("Upcoming · family")));
    _sideColumn->addWidget(_upcomingCard, 1);
    _recentCard = pageCard(_recentColumn);
    _recentColumn->addWidget(cardTitle(QStringLiteral("Recent records")));
    _sideColumn->addWidget(_recentCard, 1);
    row->addWidget(_side);

    // Scrolled by the wheel and its bar only: a drag belongs to the chart.
    _scroll = new ColumnScrollArea(this);
    _scroll->setWidget(content);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setFocusPolicy(Qt::NoFocus);
    showSlimScrollBar(_scroll);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scroll);
    // A new QWidget starts out narrower than the 1108-pixel limit, so this call stacks the side
    // cards. A later resize to a wide window moves them back and gives them their fixed width.
    _fitColumns();

    // The first load runs directly rather than through the queue, so the accessors have data as
    // soon as the constructor returns. Should it fail, the page is rendered from empty lists.
    connect(&_store, &LocalStore::changed, this, &HomeScreen::_onStore);
    load();
}

HomeScreen::~HomeScreen() = default;

// Kept out of the header because turning the QPointer into a raw pointer needs the complete
// TrendPanel type, which the header only declares. Null while the card shows a message instead of
// a trend.
TrendPanel *HomeScreen::needsTrend() const
{
    return _needsTrend;
}

void HomeScreen::rebuild()
{
    if (isVisible())
        _requestLoad();
    else
        _stale = true;
}

// A visible page renders twice. The first pass picks up what is read straight from the store, such
// as observations, reports and the active profile. The queued load then refreshes the members;
// until it has run, body flags, summaries and reminders are still the previous ones.
void HomeScreen::_onStore()
{
    // The lists the page works out at each build changed with the store.
    if (isVisible()) {
        _render();
        _requestLoad();
    } else {
        _stale = true;
    }
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _fitColumns();
}

void HomeScreen::_fitColumns()
{
    // In a narrow window the side cards go side by side under the row, which
    // keeps the page's height, and the page scrolls to them; in a wide one
    // they keep their fixed column beside the flagged test.
    const int wideWidth
        = kMargins.left() + kBodyCardWidth + kMinNeedsWidth + kSideColumnWidth + 2 * kGap + kMargins.right();
    const bool stacked = width() < wideWidth;
    // The cards move only when the mode flips or _side has no parent yet. A resize within one mode
    // falls through to the heights below and leaves the layouts alone.
    if (stacked != _stacked || !_side->parentWidget()) {
        _stacked = stacked;
        // Taken out of both layouts without asking which one holds it, since removeWidget() does
        // nothing for a widget the layout does not contain.
        _mainRow->removeWidget(_side);
        _page->removeWidget(_side);
        _sideColumn->setDirection(stacked ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        for (Card *card : { _upcomingCard, _recentCard }) {
            if (stacked) {
                // setFixedWidth() sets the minimum as well as the maximum, so both have to be
                // lifted here. With the maximum alone lifted, the cards could not shrink below 292
                // pixels.
                card->setMinimumWidth(0);
                card->setMaximumWidth(QWIDGETSIZE_MAX);
            } else {
                card->setFixedWidth(kSideColumnWidth);
            }
        }
        if (stacked)
            _page->addWidget(_side);
        else
            _mainRow->addWidget(_side);
    }
    // When stacked, the two main cards fill the window and the side cards start below them: at a
    // height of 700 the row is at least 700 - 12 - 28 = 660. A window lower than 40 pixels gives 0
    // instead of a negative height, and in wide mode 0 removes the minimum again.
    const int rowHeight = stacked ? qMax(0, height() - kMargins.top() - kMargins.bottom()) : 0;
    _bodyCard->setMinimumHeight(rowHeight);
    _needsCard->setMinimumHeight(rowHeight);
    if (stacked) {
        _side->setFixedHeight(kStackedSideHeight);
    } else {
        // Undoes setFixedHeight(), which had set both limits; otherwise the side column would stay
        // 320 pixels high beside the flagged test.
        _side->setMinimumHeight(0);
        _side->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void HomeScreen::showEvent(QShowEvent *event)
{
    // _stale stays set until load() clears it. The constructor's own load has already done so,
    // which means showing a new page does not cause a second load unless something changed in
    // between.
    QWidget::showEvent(event);
    if (_stale)
        _requestLoad();
}

void HomeScreen::_requestLoad()
{
    // A store notification and the shell's rebuild come together: one load serves both.
    if (_loadPending)
        return;
    _loadPending = true;
    // With this page as the context object, the callback is dropped if the page is destroyed
    // first. The flag is tested again because a direct call of load() may have run meanwhile and
    // cleared it, and the queued one then has nothing left to do.
    QTimer::singleShot(0, this, [this] {
        if (_loadPending)
            load();
    });
}

void HomeScreen::load()
{
    _loadPending = false;
    _stale = false;
    // The last load started decides what shows, so a profile switched
    // meanwhile never shows the previous profile's values.
    const int generation = ++_loadGeneration;
    // Everything is read into locals first, so an exception halfway leaves the members as one
    // matching set from the last good load.
    OrganFlags flags;
    QList<OrganSummary> summaries;
    BodyPanelPrefs bodyPrefs;
    AttentionPrefs attentionPrefs;
    QList<ReminderRecord> reminders;
    try {
        flags = _store.organFlags();
        summaries = _store.organSummaries();
        // The body preferences are loaded against the codes of the current summaries, so the
        // summaries have to be read before them.
        QStringList codes;
        for (const OrganSummary &summary : summaries)
            codes.append(summary.code);
        const std::optional<QString> active = _store.activeProfileId();
        bodyPrefs = BodyPanelPrefs::load(_preferences, codes, active);
        attentionPrefs = AttentionPrefs::load(_preferences, active);
        if (active)
            reminders = _store.dueReminders(*active);
    } catch (const std::exception &error) {
        // The page keeps what it showed (the empty page, on the first load).
        logFailure(QStringLiteral("load the home page"), error);
        _render();
        return;
    }
    if (generation != _loadGeneration)
        return;
    _systemFlags = flags;
    _summaries = summaries;
    _bodyPanelPrefs = bodyPrefs;
    // Must be set before needsAttention() is called below, because that filters with this member
    // and not with the local.
    _attentionPrefs = attentionPrefs;
    // Derived from the preferences and the summaries, so it has to be worked out again whenever
    // one of them changes; customizeBody() repeats the same step.
    _visibleSummaries = BodyPanelPrefs::applyToSummaries(_bodyPanelPrefs, _summaries,
                                                         [](const OrganSummary &s) { return s.code; });
    _reminders = reminders;
    // Worked out once for the load: it reads every reading of the store.
    const QList<ObservationRecord> needs = needsAttention();
    // The new list can be shorter than the one the user chose from, so the old index is brought
    // back into range before it is used.
    _selectedNeedsIndex = home::clampSelection(_selectedNeedsIndex, needs.size());
    _render(needs);
}

QList<ObservationRecord> HomeScreen::flaggedLatest() const
{
    return home::flaggedLatest(_store.observations(), _store.activeProfileId());
}

// flaggedLatest() is the full flagged list and this one is what remains after the user's
// preferences; _needsBody() relies on the difference to choose its message. Each call goes through
// the store's observations again, so code that already has the list passes it to _render(needs).
QList<ObservationRecord> HomeScreen::needsAttention() const
{
    return home::needsAttention(flaggedLatest(), _attentionPrefs);
}

QList<ReportRecord> HomeScreen::recentReports() const
{
    return activeProfileReports(_store);
}

OrganFlags HomeScreen::bodyFlags() const
{
    return BodyPanelPrefs::mapFlags(_bodyPanelPrefs, _systemFlags);
}

// The index is stored as given. _needsChips() and _needsBody() clamp it when they use it.
void HomeScreen::selectNeeds(int index)
{
    _selectedNeedsIndex = index;
    _render();
}

void HomeScreen::customizeAttention()
{
    // The page can be destroyed while the sheet is open, so self is checked before a member is
    // touched. A dismissed sheet gives no value and changes nothing.
    const QPointer<HomeScreen> self(this);
    const std::optional<AttentionPrefs> chosen
        = showCustomizeAttentionSheet(this, flaggedLatest(), _attentionPrefs);
    if (!chosen || !self)
        return;
    if (!saveForActiveProfile(*chosen, _store, _preferences, QStringLiteral("save the Needs attention choice")))
        return;
    // Taken over only after the save went through. Hiding tests can shorten the list, which is why
    // the selection is clamped again before rendering.
    _attentionPrefs = *chosen;
    _selectedNeedsIndex = home::clampSelection(_selectedNeedsIndex, needsAttention().size());
    _render();
}

void HomeScreen::customizeBody()
{
    const QPointer<HomeScreen> self(this);
    // The sheet gets the full summaries, not the visible ones, so that a hidden system can be
    // chosen again. As in customizeAttention(), the page may be gone when it returns.
    const std::optional<BodyPanelPrefs> chosen = showCustomizeBodySheet(this, _summaries, _bodyPanelPrefs);
    if (!chosen || !self)
        return;
    if (!saveForActiveProfile(*chosen, _store, _preferences, QStringLiteral("save the body panel choice")))
        return;
    _bodyPanelPrefs = *chosen;
    _visibleSummaries = BodyPanelPrefs::applyToSummaries(_bodyPanelPrefs, _summaries,
                                                         [](const OrganSummary &s) { return s.code; });
    _render();
}

void HomeScreen::openOrgan(const QString &systemCode)
{
    const QPointer<HomeScreen> self(this);
    Route *route = OrganDetailScreen::open(this, _store, systemCode);
    // Results can be added or edited on the organ page, so its closing asks for a load. Going
    // through _requestLoad() lets this request share one load with a store notification.
    connect(route, &Route::finished, this, [self] {
        if (self)
            self->_requestLoad();
    });
}

void HomeScreen::openReport(const ReportRecord &report)
{
    // Unlike openOrgan(), nothing here waits for the page to close: _onChanged is handed over, and
    // store notifications still bring a reload.
    ReportDetailScreen::open(this, _store, report, _onChanged);
}

// ---- Building

void HomeScreen::_render()
{
    _render(needsAttention());
}

// Takes the list as an argument so that load() does not work it out twice. The chips and the trend
// below must be built from the same list, or the checked chip and the chart could name different
// tests.
void HomeScreen::_render(const QList<ObservationRecord> &needs)
{
    const std::optional<ProfileRecord> profile = home::activeProfile(_store);
    _bodyMap->setFlags(bodyFlags());
    _bodyMap->setSex(profile ? profile->sex : std::nullopt);
    // Each list comes back where the user left it, keyboard included.
    _organs = swapKeepingSpot(_bodyColumn, _organs, _organList());

    _chips = swapKeepingSpot(_needsColumn, _chips, _needsChips(needs));
    QWidget *needsBody = _needsBody(needs);
    // _needsBody() returns the panel already on show when the test has not changed. It is then
    // left where it is, because swapping a widget for itself would take it out of the card.
    if (needsBody != _needs)
        _needs = swapInLayout(_needsColumn, _needs, needsBody);

    _upcoming = swapKeepingSpot(_upcomingColumn, _upcoming, _upcomingList());
    _recent = swapKeepingSpot(_recentColumn, _recent, _recentList());
}

QWidget *HomeScreen::_organList()
{
    QList<QWidget *> rows;
    for (const OrganSummary &summary : _visibleSummaries) {
        auto *row = new OrganStatusRow(summary);
        // The click comes long after the loop has ended, so the handler keeps its own copy of the
        // code.
        const QString code = summary.code;
        connect(row, &QAbstractButton::clicked, this, [this, code] { openOrgan(code); });
        rows.append(row);
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget *row : rows)
        column->addWidget(row);
    column->addStretch(1);
    return innerScroll(content, _bodyColumn);
}

QWidget *HomeScreen::_needsChips(const QList<ObservationRecord> &needs)
{
    // Under the card's title, the chips wrap onto another line rather than
    // scroll sideways: every flagged test stays in sight.
    auto *row = new QWidget;
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *chips = new FlowLayout(row, 8);
    chips->setContentsMargins(0, 0, 0, 0);
    // Clamped exactly as in _needsBody(), so the checked chip and the trend shown belong to the
    // same test.
    const int selected = home::clampSelection(_selectedNeedsIndex, needs.size());
    for (qsizetype i = 0; i < needs.size(); ++i) {
        auto *chip = new TabChip(home::needsChipLabel(needs.at(i)));
        chip->setChecked(i == selected);
        // The captured position fits the list these chips were built from; a render with another
        // list replaces the chips as well.
        connect(chip, &QPushButton::clicked, this, [this, i] { selectNeeds(int(i)); });
        chips->addWidget(chip);
    }
    return row;
}

QWidget *HomeScreen::_needsBody(const QList<ObservationRecord> &needs)
{
    if (needs.isEmpty()) {
        // The message takes the panel's place, so the pointer is cleared. The next flagged test
        // then gets a new panel instead of one that has been swapped out.
        _needsTrend = nullptr;
        // An empty list has two causes. If flaggedLatest() is empty too, nothing is flagged; if
        // not, the preferences hide what is.
        return centredText(
            flaggedLatest().isEmpty()
                ? QStringLiteral("No flagged values. Add a report with the lab’s printed range to "
                                 "see what needs attention.")
                : QStringLiteral("All flagged tests are hidden. Click Customize to show them again."));
    }
    // The list is not empty at this point, so the clamped index refers to a real entry.
    const ObservationRecord &reading = needs.at(home::clampSelection(_selectedNeedsIndex, needs.size()));
    TrendPanelConfig config;
    config.parameterCode = reading.parameterCode;
    config.displayName = reading.parameterName;
    config.showHistory = false;
    config.showRangeSelector = false;
    config.compact = true;
    // Another test builds a fresh panel; the same one is rebuilt in place.
    if (_needsTrend && _needsTrend->config().parameterCode == config.parameterCode) {
        _needsTrend->setConfig(config);
        return _needsTrend;
    }
    // One scroll on the page: the card grows with the test it shows.
    _needsTrend = new TrendPanel(_store, config, nullptr, TrendPanel::Scrolling::ByHost);
    return _needsTrend;
}

QWidget *HomeScreen::_upcomingList()
{
    // Also the result when there is no active profile, since load() then leaves the reminders
    // empty.
    if (_reminders.isEmpty())
        return centredText(QStringLiteral("No reminders due. Add care reminders from Health profile."));
    QList<QWidget *> rows;
    for (const ReminderRecord &reminder : _reminders) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 10, 0, 10);
        layout->setSpacing(12);
        auto *well = new RoundedBox(10, tokenColor(LumenaryColors::Token::TealTint));
        well->setFixedSize(36, 36);
        auto *wellLayout = new QVBoxLayout(well);
        wellLayout->setContentsMargins(0, 0, 0, 0);
        wellLayout->addWidget(new GlyphView(Glyph::CalendarToday, 18, LumenaryColors::Token::TealDark), 0,
                              Qt::AlignCenter);
        layout->addWidget(well);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new ElidedLabel(displayReportTitle(reminder.title), TextRole::BodyMedium);
        title->setPixelSize(14);
        title->setWeight(QFont::Bold);
        texts->addWidget(title);
        auto *due
            = new TextLabel(QStringLiteral("Due ") + dayMonthTimeText(reminder.dueAt), TextRole::BodySmall);
        due->setTone(LumenaryColors::Token::InkSubtle);
        texts->addWidget(due);
        layout->addLayout(texts, 1);
        rows.append(row);
    }
    return dividedList(rows, _upcomingColumn);
}

QWidget *HomeScreen::_recentList()
{
    // Takes the first four reports, or fewer when there are not that many.
    const QList<ReportRecord> reports = recentReports().mid(0, 4);
    if (reports.isEmpty())
        return centredText(QStringLiteral("No reports yet."));
    QStringList ids;
    for (const ReportRecord &report : reports)
        ids.append(report.id);
    // One call counts for the whole list of ids, and the counts are used by position, so ids must
    // stay in the order of reports.
    const QList<int> flaggedCounts = home::flaggedCountsOf(_store.observations(), ids);
    QList<QWidget *> rows;
    for (const ReportRecord &report : reports) {
        auto *row = new PressableBox(12, {});
        row->setAccessibleName(displayReportTitle(report.title));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 10, 4, 10);
        layout->setSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new ElidedLabel(displayReportTitle(report.title), TextRole::BodyMedium);
        title->setPixelSize(14);
        title->setWeight(QFont::Bold);
        texts->addWidget(title);
        auto *date = new TextLabel(dayMonthYearText(report.collectedAt.date()), TextRole::BodySmall);
        date->setTone(LumenaryColors::Token::InkSubtle);
        texts->addWidget(date);
        layout->addLayout(texts, 1);
        // The row is appended at the end of the loop, so rows.size() is the position of the
        // current report: while the third row is built it is 2. Appending earlier would pair each
        // report with the next one's count.
        const int flagged = flaggedCounts.at(rows.size());
        // A count of 0 shows "In range" in teal, a count of 3 shows "3 flagged" in orange.
        layout->addWidget(flagged == 0 ? new Pill(QStringLiteral("In range"), PillTone::Teal)
                                       : new Pill(QString::number(flagged) + QStringLiteral(" flagged"),
                                                  PillTone::Orange),
                          0, Qt::AlignVCenter);
        // The report is captured by value because the list it comes from is local to this method.
        connect(row, &QAbstractButton::clicked, this, [this, report] { openReport(report); });
        rows.append(row);
    }
    return dividedList(rows, _recentColumn);
}

} // namespace corvane
