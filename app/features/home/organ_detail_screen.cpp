/*
 * Gathers what the active profile has for one body system and shows it beside the trend of one
 * selected test. The functions in namespace organ pick, rank and match records without touching
 * widgets; load() runs them over the store, commits the results to the members and calls
 * _render(), which replaces the whole body of the page. A stack switches between the progress
 * page, the content and the failure message. select() renders again from the members, while the
 * entry pages opened from here lead back to load().
 */
#include "features/home/organ_detail_screen.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "data/organ_summary.h"
#include "data/parameter_systems.h"
#include "ecma_regex.h"
#include "error_report.h"
#include "features/entry/manual_panel_screen.h"
#include "features/home/home_logic.h"
#include "features/home/trend_panel.h"
#include "text_util.h"
#include "widgets/busy_indicator.h"
#include "widgets/card.h"
#include "widgets/date_text.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/glyph_view.h"
#include "widgets/layout_swap.h"
#include "widgets/page_route.h"
#include "widgets/page_scroll_area.h"
#include "widgets/pill.h"
#include "widgets/rounded_box.h"
#include "widgets/status_pill.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace organ {

namespace {

// Words too common to tie an item to one body system. They are compared with lower-case pieces, so
// entries must be lower case. Words under four letters need no entry, because relevanceTokens()
// drops them anyway. The set is built once, on first use.
const QSet<QString> &stopWords()
{
    static const QSet<QString> words {
        "near", "with",  "from", "that", "this", "area",  "test",   "tests", "often", "also",
        "into", "over",  "under", "about", "blood", "body", "gland", "glands", "small", "make",
        "help", "used",  "when", "more", "less",  "like",  "such",  "other", "your",  "their",
    };
    return words;
}

} // namespace

// Ranks readings for sorting, the most serious highest: critical or abnormal 3, high or low 2,
// normal 1, no flag 0. A reading without a flag thus sorts after a normal one, although
// statusChips() counts both as in range.
int weight(const std::optional<ObservationFlag> &flag)
{
    if (!flag)
        return 0;
    switch (*flag) {
    case ObservationFlag::criticalHigh:
    case ObservationFlag::criticalLow:
    case ObservationFlag::abnormal:
        return 3;
    case ObservationFlag::high:
    case ObservationFlag::low:
        return 2;
    case ObservationFlag::normal:
        break;
    }
    return 1;
}

// Keeps the newest reading per test of one profile, then narrows these to the tests of one system
// and sorts them. Without a profile the result is empty. load() relies on the order: the first
// entry becomes the default selection.
QList<ObservationRecord> linkedReadings(const QList<ObservationRecord> &observations,
                                        const std::optional<QString> &profileId,
                                        const QHash<QString, QString> &systems, const QString &systemCode)
{
    QList<ObservationRecord> linked;
    if (!profileId)
        return linked;
    // The latest reading per code, the codes in the order they first occur.
    QStringList codes;
    // The hash has no order of its own, so codes remembers it. Readings A on day 1, B on day 3 and
    // A on day 5 give the codes A, B, with day 5 kept for A.
    QHash<QString, ObservationRecord> latest;
    for (const ObservationRecord &observation : observations) {
        if (observation.profileId != *profileId)
            continue;
        const auto kept = latest.constFind(observation.parameterCode);
        if (kept == latest.cend()) {
            codes.append(observation.parameterCode);
            latest.insert(observation.parameterCode, observation);
        } else if (observation.observedAt > kept->observedAt) {
            // Replaces the kept reading but leaves the code's place in the list. The comparison is
            // strict, so of two readings with the same time the one met first stays.
            latest.insert(observation.parameterCode, observation);
        }
    }
    for (const QString &code : codes) {
        // A test that the map does not know is left out, just like one that belongs to another
        // system.
        const auto system = systems.constFind(code);
        if (system != systems.cend() && *system == systemCode)
            linked.append(latest.value(code));
    }
    // Heavier flags come first and names decide between equal weights, so a critical reading
    // precedes a high one whatever they are called. The sort is stable: readings equal in both
    // keep the order in which their codes first occurred.
    std::stable_sort(linked.begin(), linked.end(), [](const ObservationRecord &a, const ObservationRecord &b) {
        const int wa = weight(a.flag);
        const int wb = weight(b.flag);
        if (wa != wb)
            return wa > wb;
        return a.parameterName < b.parameterName;
    });
    return linked;
}

// Sums up the readings as up to three chips in a fixed order. Two high readings, one normal and
// one without a flag give "2 high" and "2 in range"; a count of zero gets no chip.
QList<StatusChip> statusChips(const QList<ObservationRecord> &latest)
{
    // A single chip without a flag, which StatusChipLabel shows in the neutral tone.
    if (latest.isEmpty())
        return { { QStringLiteral("Not tested yet"), std::nullopt } };
    int high = 0;
    int low = 0;
    int inRange = 0;
    for (const ObservationRecord &reading : latest) {
        // A missing flag is treated as normal and so ends up in the in-range count.
        const ObservationFlag flag = reading.flag.value_or(ObservationFlag::normal);
        if (isHighSideFlag(flag))
            ++high;
        else if (isLowSideFlag(flag))
            ++low;
        else
            ++inRange;
    }
    QList<StatusChip> chips;
    if (high > 0)
        chips.append({ QString::number(high) + QStringLiteral(" high"), ObservationFlag::high });
    if (low > 0)
        chips.append({ QString::number(low) + QStringLiteral(" low"), ObservationFlag::low });
    if (inRange > 0)
        chips.append({ QString::number(inRange) + QStringLiteral(" in range"), ObservationFlag::normal });
    return chips;
}

// Turns descriptive texts into lower-case search words for itemMatches(). "Thyroid gland" gives
// "thyroid" and "thyro", while "gland" is a stop word. Letters outside a to z also separate, so an
// accented word falls into pieces, and those under four characters are dropped.
QSet<QString> relevanceTokens(const QStringList &texts)
{
    static const QRegularExpression separators = ecmaRegex(QStringLiteral("[^a-z0-9]+"));
    QSet<QString> tokens;
    for (const QString &text : texts) {
        for (const QString &piece : text.toLower().split(separators, Qt::SkipEmptyParts)) {
            if (stopWords().contains(piece))
                continue;
            if (piece.size() >= 4)
                tokens.insert(piece);
            // The first five letters are added so that related word forms meet: "hepatic" is not
            // contained in "hepatitis", but "hepat" is. A prefix that is itself a stop word is
            // left out, so "smaller" adds itself but not "small".
            if (piece.size() >= 5 && !stopWords().contains(piece.left(5)))
                tokens.insert(piece.left(5));
        }
    }
    return tokens;
}

// True when at least one token occurs somewhere in the item's text, also inside a longer word. No
// tokens means no match, so a system without usable words shows no related items.
bool itemMatches(const MedicalItem &item, const QSet<QString> &tokens)
{
    if (tokens.isEmpty())
        return false;
    // The fields are joined with a space. Tokens contain no spaces, so a match cannot run from the
    // end of one field into the next. The text is lowered because the tokens are.
    QStringList parts { item.title };
    if (item.subtitle)
        parts.append(*item.subtitle);
    if (item.kind)
        parts.append(*item.kind);
    const QString text = parts.join(QLatin1Char(' ')).toLower();
    return std::any_of(tokens.cbegin(), tokens.cend(), [&text](const QString &token) { return text.contains(token); });
}

// Keeps the order in which the store listed the items.
QList<MedicalItem> filterRelevant(const QList<MedicalItem> &items, const QSet<QString> &tokens)
{
    QList<MedicalItem> relevant;
    for (const MedicalItem &item : items) {
        if (itemMatches(item, tokens))
            relevant.append(item);
    }
    return relevant;
}

} // namespace organ

namespace {

// A small rounded label in a status's colours (corners of 8).
class StatusChipLabel : public Pill
{
public:
    // A chip without a flag, the "Not tested yet" one, has no status to take a tone from and stays
    // neutral.
    explicit StatusChipLabel(const organ::StatusChip &chip)
        : Pill(chip.text, chip.flag ? StatusPill::toneFor(*chip.flag) : PillTone::Neutral)
    {
        setShape(10, 5, 8.0);
    }
};

TextLabel *heading(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::TitleSmall);
    label->setWeight(QFont::Bold);
    return label;
}

TextLabel *small(const QString &text, LumenaryColors::Token tone = LumenaryColors::Token::InkSubtle)
{
    auto *label = new TextLabel(text, TextRole::BodySmall);
    label->setTone(tone);
    return label;
}

TextLabel *centred(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::BodyMedium);
    label->setTone(LumenaryColors::Token::InkSubtle);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// High readings print in orange and low ones in blue. Whatever is neither, a missing flag
// included, stays in plain ink.
LumenaryColors::Token valueTone(const std::optional<ObservationFlag> &flag)
{
    const ObservationFlag f = flag.value_or(ObservationFlag::normal);
    if (isHighSideFlag(f))
        return LumenaryColors::Token::Orange;
    if (isLowSideFlag(f))
        return LumenaryColors::Token::Blue;
    return LumenaryColors::Token::Ink;
}

QWidget *relatedRow(Glyph glyph, const QString &title, const QString &subtitle)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    layout->addWidget(new GlyphView(glyph, 18, LumenaryColors::Token::TealDark), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new ElidedLabel(title, TextRole::BodyMedium);
    titleLabel->setPixelSize(14);
    titleLabel->setWeight(QFont::DemiBold);
    texts->addWidget(titleLabel);
    texts->addWidget(small(subtitle));
    layout->addLayout(texts, 1);
    return row;
}

// Leaves out empty parts so that no separator dangles: an empty subtitle with "Medication" gives
// just "Medication".
QString joinPresent(const QStringList &parts)
{
    QStringList present;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            present.append(part);
    }
    return present.join(kDot);
}

} // namespace

// Builds the three pages of the stack and loads at once, so load() has to come after the pages
// exist. The title shows an ellipsis until a load has finished or failed.
OrganDetailScreen::OrganDetailScreen(LocalStore &store, const QString &systemCode, bool, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _systemCode(systemCode)
    , _title(new TextLabel(QStringLiteral("…"), TextRole::TitleLarge))
    , _stack(new QStackedWidget)
    , _page(nullptr)
{
    setAccessibleName(QStringLiteral("Body system"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _title->setContentsMargins(32, 0, 32, 0);
    column->addWidget(_title);
    column->addWidget(_stack, 1);

    auto *busy = new QWidget;
    auto *busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(busyIndicator(QStringLiteral("Loading body system")), 0, Qt::AlignCenter);
    // The order of these three addWidget() calls matters, since load() and _render() switch by
    // number: 0 is progress, 1 the content, 2 the failure message. A stacked widget starts on the
    // first page added, so progress shows first.
    _stack->addWidget(busy);
    auto *page = new QWidget;
    _page = new QVBoxLayout(page);
    _page->setContentsMargins(32, 8, 32, 28);
    _stack->addWidget(page);
    auto *failed = new QWidget;
    auto *failedLayout = new QVBoxLayout(failed);
    failedLayout->addWidget(centred(QStringLiteral("This area could not be loaded.")));
    _stack->addWidget(failed);

    load();
}

OrganDetailScreen::~OrganDetailScreen() = default;

// Defined here because the QPointer needs the complete TrendPanel type to give out a raw pointer.
// Null while no test is selected.
TrendPanel *OrganDetailScreen::trend() const
{
    return _trend;
}

Route *OrganDetailScreen::open(QWidget *context, LocalStore &store, const QString &systemCode)
{
    // The screen is wrapped in a route, which is returned after opening so that the caller can
    // connect to its end. HomeScreen uses that to reload.
    auto *route = new PageRoute(new OrganDetailScreen(store, systemCode, true));
    route->open(context);
    return route;
}

void OrganDetailScreen::load()
{
    // Each load takes a number, and after reading it compares that with the newest one. A load
    // that was overtaken meanwhile drops its results instead of putting older data over newer.
    const int generation = ++_loadGeneration;
    // Filled completely before a member is changed, so an exception in the reads below leaves the
    // shown data whole.
    QString name;
    QList<ObservationRecord> latest;
    CatalogTexts info;
    QList<MedicalItem> medications;
    QList<MedicalItem> familyHistory;
    QList<MedicalItem> conditions;
    try {
        for (const BodySystem &system : _store.bodySystems()) {
            if (system.code == _systemCode) {
                name = system.name;
                break;
            }
        }
        // A system the catalogue does not list, or lists without a name, is titled by its code
        // with the first letter raised: "heart" becomes "Heart".
        if (name.isEmpty())
            name = _systemCode.left(1).toUpper() + _systemCode.mid(1);
        // One read of the catalogue's code -> system map serves every test.
        latest = organ::linkedReadings(_store.observations(), _store.activeProfileId(),
                                       parameterSystems(_store.catalogDb()), _systemCode);
        info = _store.systemInfo(_systemCode);
        const BodySystemMeta meta = _store.bodySystemMeta(_systemCode);
        // Everything that describes the system feeds the tokens: its code, name, what it covers,
        // its key tests and the names of its parameters. The more of these the catalogue has, the
        // more of the profile's items can match.
        QStringList texts { _systemCode, meta.name.value_or(name) };
        if (meta.covers)
            texts.append(*meta.covers);
        if (const std::optional<QString> keyTests = info.value(QStringLiteral("key_tests")))
            texts.append(*keyTests);
        texts.append(_store.parameterNamesForSystem(_systemCode));
        const QSet<QString> tokens = organ::relevanceTokens(texts);
        // Without an active profile the three lists stay empty, as linkedReadings() does for the
        // tests.
        if (const std::optional<QString> active = _store.activeProfileId()) {
            medications = organ::filterRelevant(_store.listMedications(*active), tokens);
            familyHistory = organ::filterRelevant(_store.listFamilyHistory(*active), tokens);
            conditions = organ::filterRelevant(_store.listConditions(*active), tokens);
        }
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("load the body system ") + _systemCode, error);
        // A first load that fails leaves an empty page, not a progress indicator.
        if (_loading) {
            _loading = false;
            _failed = true;
            _title->setText(_systemCode.left(1).toUpper() + _systemCode.mid(1));
            _stack->setCurrentIndex(2);
        }
        return;
    }
    if (generation != _loadGeneration)
        return;
    _systemName = name;
    _latest = latest;
    _medications = medications;
    _familyHistory = familyHistory;
    _conditions = conditions;
    _whatItDoes = info.value(QStringLiteral("what_it_does"));
    _keyTests = info.value(QStringLiteral("key_tests"));
    _loading = false;
    _failed = false;
    // A reload keeps the user's selection as long as that test is still linked. Otherwise the
    // first reading is chosen, which is the most serious one by the sort in linkedReadings(); with
    // no readings the selection is empty.
    const bool stillLinked = _selectedCode && std::any_of(_latest.cbegin(), _latest.cend(), [this](const auto &r) {
                                 return r.parameterCode == *_selectedCode;
                             });
    if (!stillLinked)
        _selectedCode = _latest.isEmpty() ? std::nullopt : std::optional<QString>(_latest.constFirst().parameterCode);
    _render();
}

// Renders from what the last load stored. A code without a linked reading highlights no row and
// makes _trendSide() show its prompt.
void OrganDetailScreen::select(const QString &parameterCode)
{
    _selectedCode = parameterCode;
    _render();
}

void OrganDetailScreen::_render()
{
    _title->setText(_systemName);
    _stack->setCurrentIndex(1);
    // The new content is built while the old one still exists, because _trendSide() may move the
    // live trend panel from the old card into the new one. Removing the old body first could take
    // the panel with it.
    QWidget *next = _content();
    _body = swapInLayout(_page, _body, next);
}

QWidget *OrganDetailScreen::_content()
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    // The left column has a fixed width of 400 pixels, and the stretch below gives the rest to the
    // trend.
    row->addWidget(_leftColumn());
    row->addWidget(_trendSide(), 1);
    return content;
}

QWidget *OrganDetailScreen::_leftColumn()
{
    auto *left = new QWidget;
    left->setFixedWidth(400);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8);
    for (const organ::StatusChip &chip : organ::statusChips(_latest))
        flow->addWidget(new StatusChipLabel(chip));
    column->addWidget(chips);

    // The card is left out when the catalogue has neither text, so no empty frame appears.
    if (_whatItDoes || _keyTests) {
        column->addSpacing(12);
        auto *blurb = new Card(Card::Shape::Inner);
        auto *blurbColumn = new QVBoxLayout(blurb);
        blurbColumn->setContentsMargins(14, 12, 14, 12);
        blurbColumn->setSpacing(8);
        if (_whatItDoes) {
            auto *what = new TextLabel(*_whatItDoes, TextRole::BodyMedium);
            what->setWordWrap(true);
            blurbColumn->addWidget(what);
        }
        if (_keyTests) {
            // replace() changes the string in place, so it works on a copy and _keyTests keeps its
            // semicolons for the next render. "TSH; T4" is shown as "TSH · T4".
            auto *often = small(QStringLiteral("Often checked: ") + QString(*_keyTests).replace(QLatin1Char(';'), QStringLiteral(" ·")));
            often->setWordWrap(true);
            blurbColumn->addWidget(often);
        }
        column->addWidget(blurb);
    }

    column->addSpacing(16);
    column->addWidget(heading(QStringLiteral("Linked tests")));
    column->addSpacing(8);
    auto *tests = new Card(Card::Shape::Inner);
    auto *testsColumn = new QVBoxLayout(tests);
    // Rows stay inside the rounded border, selected or not.
    testsColumn->setContentsMargins(1, 1, 1, 1);
    if (_latest.isEmpty()) {
        testsColumn->addWidget(centred(QStringLiteral("No results linked yet. Add a panel that covers this area.")));
    } else {
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (qsizetype i = 0; i < _latest.size(); ++i) {
            if (i > 0)
                rows->addWidget(new Divider);
            rows->addWidget(_testRow(_latest.at(i)));
        }
        rows->addStretch(1);
        // The tests scroll within their card, and the card takes the height left over, so the
        // related items below stay in view with a long list.
        testsColumn->addWidget(pageScrollArea(list));
    }
    column->addWidget(tests, 1);

    // The heading and its panel appear only if at least one of the three lists matched something.
    if (!_medications.isEmpty() || !_conditions.isEmpty() || !_familyHistory.isEmpty()) {
        column->addSpacing(16);
        column->addWidget(heading(QStringLiteral("Related in your profile")));
        column->addWidget(small(QStringLiteral("Medications, conditions, and family history that match this area")));
        column->addSpacing(8);
        column->addWidget(_relatedPanel());
    }
    return left;
}

QWidget *OrganDetailScreen::_testRow(const ObservationRecord &reading)
{
    // An empty selection equals no code, so no row is highlighted then.
    const bool selected = _selectedCode == reading.parameterCode;
    // An unselected row passes an empty colour and so asks for no fill of its own.
    auto *row = new PressableBox(0, selected ? tokenColor(LumenaryColors::Token::SelectedWash) : ColorOf {});
    row->setAccessibleName(reading.parameterName);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *name = new ElidedLabel(reading.parameterName, TextRole::BodyMedium);
    name->setPixelSize(14);
    name->setWeight(QFont::DemiBold);
    name->setTone(selected ? LumenaryColors::Token::TealDark : LumenaryColors::Token::Ink);
    texts->addWidget(name);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(8);
    // A reading without a flag gets no pill, and its date moves to the start of the line.
    if (reading.flag)
        meta->addWidget(new StatusPill(*reading.flag));
    auto *date = new ElidedLabel(dayMonthYearText(reading.observedAt.date()), TextRole::BodySmall);
    date->setTone(LumenaryColors::Token::InkSubtle);
    meta->addWidget(date, 1);
    texts->addLayout(meta);
    layout->addLayout(texts, 1);
    auto *values = new QVBoxLayout;
    values->setSpacing(0);
    // Value and unit are shown as the report gave them; nothing is converted here.
    auto *value = new TextLabel(reading.valueReported, TextRole::TitleMedium);
    value->setPixelSize(18);
    value->setWeight(QFont::Bold);
    value->setTone(valueTone(reading.flag));
    value->setAlignment(Qt::AlignRight);
    values->addWidget(value);
    auto *unit = small(reading.unitReported);
    unit->setAlignment(Qt::AlignRight);
    values->addWidget(unit);
    layout->addLayout(values);
    // reading refers to an entry of _latest, which a later load() replaces, so the click handler
    // keeps a copy of the code.
    const QString code = reading.parameterCode;
    connect(row, &QAbstractButton::clicked, this, [this, code] { select(code); });
    return row;
}

QWidget *OrganDetailScreen::_relatedPanel()
{
    QList<QWidget *> rows;
    for (const MedicalItem &item : _medications)
        rows.append(relatedRow(Glyph::Medication, item.title,
                               joinPresent({ item.subtitle.value_or(QString()), QStringLiteral("Medication") })));
    for (const MedicalItem &item : _conditions)
        rows.append(relatedRow(Glyph::MedicalServices, item.title,
                               joinPresent({ item.subtitle.value_or(QString()), QStringLiteral("Condition") })));
    // Family rows are put together differently: the subtitle leads the first line, followed by the
    // title, and the second line names just the kind. The other two groups keep the title alone
    // and put the subtitle beside the kind.
    for (const MedicalItem &item : _familyHistory)
        rows.append(relatedRow(Glyph::FavoriteBorder,
                               joinPresent({ item.subtitle.value_or(QString()), item.title }),
                               QStringLiteral("Family history")));
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        column->addWidget(rows.at(i));
        // The divider follows each row except the last, so the list does not end in a line against
        // the card's border.
        if (i + 1 < rows.size())
            column->addWidget(new Divider);
    }
    auto *panel = new Card(Card::Shape::Inner);
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    auto *scroll = pageScrollArea(list);
    panelColumn->addWidget(scroll);
    // Caps the panel so that many matches scroll inside it and the linked tests above keep their
    // height.
    panel->setMaximumHeight(160);
    return panel;
}

QWidget *OrganDetailScreen::_trendSide()
{
    const auto selected = std::find_if(_latest.cbegin(), _latest.cend(),
                                       [this](const ObservationRecord &r) { return r.parameterCode == _selectedCode; });
    // Reached when nothing is selected or the selected code has no linked reading. The panel is
    // forgotten here, because the old body that holds it is about to be swapped out.
    if (selected == _latest.cend()) {
        _trend = nullptr;
        return centred(QStringLiteral("Select a test to see its trend."));
    }
    TrendPanelConfig config;
    config.parameterCode = selected->parameterCode;
    config.displayName = selected->parameterName;
    config.showHistory = true;
    config.showRangeSelector = true;
    config.compact = true;
    // The panel stores these callbacks, and they can be called after this screen is gone, so they
    // go through a guarded pointer and do nothing in that case.
    const QPointer<OrganDetailScreen> self(this);
    config.onEditReading = [self](const ObservationRecord &reading) {
        if (self)
            self->editReading(reading);
    };
    // Copied because the iterator points into _latest, while the callback runs later, perhaps
    // after a reload has replaced that list.
    const QString code = selected->parameterCode;
    config.onAddResult = [self, code] {
        if (self)
            self->addReading(code);
    };
    auto *card = new Card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    // The panel stays with its test across reloads; another test gets a fresh one.
    if (_trend && _trend->config().parameterCode == code) {
        // The fresh configuration is passed on even for the same test, so the panel has the
        // current name and callbacks after a reload.
        _trend->setConfig(config);
    } else {
        _trend = new TrendPanel(_store, config);
    }
    // Adding the panel to this column also takes it out of its former card. That is how it
    // outlives the old body when _render() swaps the content.
    column->addWidget(_trend);
    return card;
}

// Opens the entry page without a report but with the test's code, so the new result starts from
// this test.
void OrganDetailScreen::addReading(const QString &parameterCode)
{
    _openEntry(new ManualPanelScreen(_store, _reloadIfAlive(), std::nullopt, parameterCode));
}

void OrganDetailScreen::editReading(const ObservationRecord &reading)
{
    // A reading is edited through the report it belongs to, which is looked up by id. If the store
    // no longer lists that report, the call ends without opening anything.
    const QList<ReportRecord> &reports = _store.reports();
    const auto report = std::find_if(reports.cbegin(), reports.cend(),
                                     [&reading](const ReportRecord &r) { return r.id == reading.reportId; });
    if (report == reports.cend())
        return;
    _openEntry(new ManualPanelScreen(_store, _reloadIfAlive(), *report));
}

void OrganDetailScreen::_openEntry(QWidget *entry)
{
    auto *route = new PageRoute(entry);
    // Connected before the route opens, so its end cannot be missed. The entry page was also given
    // a reload callback of its own; a second load merely reads the store again.
    connect(route, &Route::finished, this, _reloadIfAlive());
    route->open(this);
}

// Makes a callback that can be kept longer than this screen lives and does nothing once the screen
// is gone. It calls load() directly, not through a queue as the home page does.
std::function<void()> OrganDetailScreen::_reloadIfAlive()
{
    const QPointer<OrganDetailScreen> self(this);
    return [self] {
        if (self)
            self->load();
    };
}

} // namespace corvane
