/*
 * Shows the active profile's records as a list on the left and the chosen one in detail on the
 * right. A filter choice or a click changes one member and calls _render, which settles the
 * selection and draws both sides from it. Reports are read from the store on each render, but
 * visits and documents are cached, so _loadExtras has to run first when those may have changed;
 * rebuild does both and is what the detail panes call after a change. The list is rebuilt only
 * when its content differs, and panes are kept where possible, so scroll position, focus and
 * loaded data survive.
 */
#include "features/records/records_screen.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "error_report.h"
#include "features/records/day_report_pane.h"
#include "features/records/report_detail.h"
#include "features/records/report_groups.h"
#include "features/records/report_values.h"
#include "features/visits/care_screen.h"
#include "text_util.h"
#include "widgets/clinical_attachments.h"
#include "widgets/date_text.h"
#include "widgets/glyph_view.h"
#include "widgets/layout_swap.h"
#include "widgets/lazy_column.h"
#include "widgets/page_scroll_area.h"
#include "widgets/report_title.h"
#include "widgets/selectable_card.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/text_label.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

constexpr int kCardGap = 8;

struct ValueCounts
{
    int values = 0;
    int flagged = 0;
};

// Counts the whole store in one pass, so a list row needs only a lookup. A report without
// observations has no entry, and value() then gives zeros.
QHash<QString, ValueCounts> countValues(const LocalStore &store)
{
    QHash<QString, ValueCounts> counts;
    for (const ObservationRecord &observation : store.observations()) {
        ValueCounts &count = counts[observation.reportId];
        ++count.values;
        if (isFlagged(observation))
            ++count.flagged;
    }
    return counts;
}

TextLabel *detailLine(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::BodySmall);
    label->setWordWrap(true);
    return label;
}

TextLabel *emptyText(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::BodyMedium);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Day keys are "yyyy-MM-dd", so text order is date order: "2024-10-02" sorts before "2024-09-30"
// here, newest first.
QStringList descendingDays(const ReportGroups &days)
{
    QStringList keys;
    for (const auto &[key, reports] : days)
        keys.append(key);
    std::sort(keys.begin(), keys.end(), std::greater<>());
    return keys;
}

QString visitLine(const VisitRecord &visit)
{
    QStringList parts { dayMonthYearText(visit.visitedAt.date()) };
    // A missing or empty provider or clinic is left out, so no stray separator appears.
    for (const auto &part : { visit.providerName, visit.providerClinic }) {
        if (part && !part->isEmpty())
            parts.append(*part);
    }
    return parts.join(kDot);
}

QString documentTitle(const AttachmentRecord &document)
{
    const QString name = trim(document.fileName.value_or(QString()));
    // Trimming only decides whether the name is blank; a usable name is shown untrimmed. An
    // ownerType of "visit" without a file name gives "visit file".
    return name.isEmpty() ? document.ownerType + QStringLiteral(" file") : *document.fileName;
}

} // namespace

// _detailColumn is built on the widget of _detailScroll, and members are initialised in the order
// of their declaration, so _detailScroll must be declared first.
RecordsScreen::RecordsScreen(LocalStore &store, bool, const CareServices &services, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _services(services)
    , _pill(new RecordsFilterPill)
    , _listColumn(new QWidget)
    , _listScroll(pageScrollArea(new QWidget))
    , _hint(emptyText(QString()))
    , _detailArea(new QVBoxLayout)
    , _detailScroll(pageScrollArea(new QWidget))
    , _detailColumn(new QVBoxLayout(_detailScroll->widget()))
{
    setAccessibleName(QStringLiteral("Records"));
    connect(_pill, &RecordsFilterPill::filterChosen, this, &RecordsScreen::setFilter);

    // Both sides run on past a short window: each says so.
    showSlimScrollBar(_listScroll);
    showSlimScrollBar(_detailScroll);
    _listColumn->setFixedWidth(listWidth);
    auto *list = new QVBoxLayout(_listColumn);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    list->addWidget(_pill, 0, Qt::AlignLeft);
    list->addWidget(_listScroll, 1);

    _detailColumn->setContentsMargins(0, 0, 0, 0);
    _detailColumn->setSpacing(0);
    // This stretch stays last: _showDetail inserts a pane above it, which holds a short pane at
    // the top.
    _detailColumn->addStretch(1);
    _detailArea->setSpacing(0);
    // The hint and the scroll area share this space, and _showDetail decides which of them is
    // seen.
    _detailArea->addWidget(_hint, 1);
    _detailArea->addWidget(_detailScroll, 1);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(32, 8, 32, 28);
    row->setSpacing(20);
    row->addWidget(_listColumn);
    row->addLayout(_detailArea, 1);

    // _render reads the cached visits and documents, so they are loaded before it.
    _loadExtras();
    _render();
}

RecordsScreen::~RecordsScreen() = default;

void RecordsScreen::resizeEvent(QResizeEvent *event)
{
    const QMargins margins = layout()->contentsMargins();
    // Margins and spacing take 32 + 32 + 20 = 84 pixels, and what is left beyond detailMinWidth
    // goes to the list. Once the list is down to narrowListWidth it shrinks no further, and the
    // detail side gets narrower instead. The clamp needs narrowListWidth to be no larger than
    // listWidth.
    const int spare = width() - margins.left() - margins.right() - layout()->spacing() - detailMinWidth;
    _listColumn->setFixedWidth(std::clamp(spare, narrowListWidth, listWidth));
    QWidget::resizeEvent(event);
}

QWidget *RecordsScreen::listContent() const
{
    return _listScroll->widget();
}

QWidget *RecordsScreen::detail() const
{
    // isHidden tells whether the hint was hidden on purpose, so the answer also holds before the
    // screen itself is shown, when isVisible would be false for both.
    return _hint->isHidden() ? _detail.data() : _hint;
}

void RecordsScreen::rebuild()
{
    _loadExtras();
    _render();
}

void RecordsScreen::setFilter(RecordsFilter filter)
{
    _filter = filter;
    if (filter == RecordsFilter::byDay) {
        // A day that still has reports stays chosen; otherwise the newest one is taken. This
        // happens only on choosing the filter, so a day that disappears later leads to the hint in
        // _renderDetail.
        const QStringList days = descendingDays(reportsByDay(activeProfileReports(_store)));
        if (!_selectedDay || !days.contains(*_selectedDay))
            _selectedDay = days.isEmpty() ? std::nullopt : std::optional(days.constFirst());
    }
    // Refreshes the cached lists before drawing; the other two filters use only reports, which
    // _render reads itself.
    if (filter == RecordsFilter::visits || filter == RecordsFilter::documents || filter == RecordsFilter::all)
        _loadExtras();
    _render();
}

void RecordsScreen::_loadExtras()
{
    const auto profileId = _store.activeProfileId();
    // Cleared before the early return, so having no active profile reads as an empty list and not
    // as a failed load.
    _extrasFailed = false;
    if (!profileId) {
        _visits.clear();
        _documents.clear();
        return;
    }
    try {
        // Both reads finish before either member changes, so visits and documents come from the
        // same load. If the second read throws, the first result is dropped as well.
        QList<VisitRecord> visits = _store.listVisits(*profileId);
        QList<AttachmentRecord> documents = _store.listAllAttachmentsForProfile(*profileId);
        _visits = std::move(visits);
        _documents = std::move(documents);
    } catch (const std::exception &error) {
        // Nothing of another profile or an older load stays on show.
        logFailure(QStringLiteral("load visits and documents"), error);
        _extrasFailed = true;
        _visits.clear();
        _documents.clear();
    }
}

void RecordsScreen::_render()
{
    _pill->setFilter(_filter);
    const QList<ReportRecord> reports = activeProfileReports(_store);

    // The selection: the stored report while it is listed, else the newest.
    std::optional<QString> reportId;
    // Without a stored selection nothing matches, and the newest report is used.
    const auto stored = std::find_if(reports.cbegin(), reports.cend(), [this](const ReportRecord &report) {
        return _selectedReportId && report.id == *_selectedReportId;
    });
    if (stored != reports.cend())
        reportId = stored->id;
    else if (!reports.isEmpty())
        reportId = reports.constFirst().id;
    // The visit: the selected one while it is listed, else the newest.
    const bool visitListed
        = std::any_of(_visits.cbegin(), _visits.cend(),
                      [this](const VisitRecord &visit) { return _selectedVisitId == visit.id; });
    // Unlike the report, the visit selection is corrected at once, so the list below already
    // highlights it.
    if (!visitListed)
        _selectedVisitId = _visits.isEmpty() ? std::nullopt : std::optional(_visits.constFirst().id);

    // The list goes by the stored selection and the detail by the settled one; they differ until
    // the timer below has run.
    _renderList(reports);
    _renderDetail(reports, reportId);

    // The list highlights the stored selection until the frame ends.
    if (reportId != _selectedReportId) {
        const QPointer<RecordsScreen> self(this);
        // With nothing selected and "a" as the newest report, the pane shows "a" now, and the
        // timer then stores "a" and renders again. That second pass finds both equal and starts no
        // further timer. If the selection has changed in between, the value in seen no longer
        // matches and the late update is dropped.
        QTimer::singleShot(0, this, [self, seen = _selectedReportId, reportId] {
            if (!self || self->_selectedReportId != seen)
                return;
            self->_selectedReportId = reportId;
            self->_render();
        });
    }
}

// Registering the card under its key lets _renderList find it again for the selection and the
// keyboard focus.
SelectableCard *RecordsScreen::_card(const QString &key, const QString &title)
{
    auto *card = new SelectableCard(title);
    _cards.insert(key, card);
    return card;
}

// Works in three steps: gather the rows as plain texts, replace the widgets only if those texts
// differ from the last ones shown, then refresh the highlight. A click that only moves the
// selection therefore leaves the rows alone.
void RecordsScreen::_renderList(const QList<ReportRecord> &reports)
{
    // Each item: its key, then the texts it shows.
    struct Item
    {
        // A two-character prefix for the kind, then the id, as in "r:" or "v:". _makeRow and
        // _isSelected cut the key at that point, so a new prefix must have the same length.
        QString key;
        QStringList texts;
    };
    QList<Item> items;
    const QHash<QString, ValueCounts> counts = countValues(_store);
    QString empty;
    switch (_filter) {
    case RecordsFilter::byDay: {
        const ReportGroups days = reportsByDay(reports);
        for (const QString &key : descendingDays(days)) {
            const QList<ReportRecord> dayReports = days.value(key);
            int values = 0;
            // Adds up the reports of the day: two with 12 and 5 values make 17.
            for (const ReportRecord &report : dayReports)
                values += counts.value(report.id).values;
            const auto day = parseDayKey(key);
            items.append({ QStringLiteral("d:") + key,
                           { day ? dayMonthYearText(*day) : key,
                             countText(dayReports.size(), QStringLiteral("package")) + kDot
                                 + countText(values, QStringLiteral("value")) } });
        }
        empty = QStringLiteral("No day reports yet.");
        break;
    }
    case RecordsFilter::visits:
        for (const VisitRecord &visit : std::as_const(_visits)) {
            const QString reason = visit.reason.value_or(QString());
            items.append({ QStringLiteral("v:") + visit.id,
                           { reason.isEmpty() ? QStringLiteral("Visit") : reason, visitLine(visit) } });
        }
        empty = _extrasFailed ? QStringLiteral("Could not load visits.") : QStringLiteral("No visits yet.");
        break;
    case RecordsFilter::documents:
        for (const AttachmentRecord &document : std::as_const(_documents)) {
            items.append({ QStringLiteral("a:") + document.id,
                           { documentTitle(document),
                             document.ownerType + kDot + QString::number(roundedKilobytes(document.byteSize))
                                 + QStringLiteral(" KB") } });
        }
        empty = _extrasFailed ? QStringLiteral("Could not load documents.") : QStringLiteral("No documents yet.");
        break;
    case RecordsFilter::all:
    case RecordsFilter::reports:
        for (const auto &[month, monthReports] : reportsByMonth(reports)) {
            items.append({ QStringLiteral("m:") + month, { month } });
            for (const ReportRecord &report : monthReports) {
                const ValueCounts count = counts.value(report.id);
                QStringList texts { displayReportTitle(report.title),
                                    dayMonthText(report.collectedAt.date()) + kDot
                                        + countText(count.values, QStringLiteral("value")) };
                // A report without values gets no third text, and _makeRow tests for that. With 12
                // values, 2 of them flagged, it reads "2 flagged"; with none flagged, "In range".
                if (count.values > 0)
                    texts.append(count.flagged > 0
                                     ? QString::number(count.flagged) + QStringLiteral(" flagged")
                                     : QStringLiteral("In range"));
                items.append({ QStringLiteral("r:") + report.id, texts });
            }
        }
        empty = QStringLiteral("No records yet.");
        break;
    }

    // Holds the key and every text of each row, so any visible change forces a rebuild. With no
    // rows the empty text stands in, so going from "No visits yet." to "Could not load visits." is
    // noticed too.
    QStringList signature;
    for (const Item &item : std::as_const(items))
        signature.append(item.key + QLatin1Char('|') + item.texts.join(QLatin1Char('|')));
    if (items.isEmpty())
        signature.append(empty);

    if (signature != _listSignature) {
        _listSignature = signature;
        QString focusedKey;
        // The focused card is about to be replaced, so its key is kept to find its successor.
        for (auto it = _cards.cbegin(); it != _cards.cend(); ++it) {
            if (it.value() && it.value()->hasFocus())
                focusedKey = it.key();
        }
        // Must come before the new rows are made, since those register their cards in the same
        // map.
        _cards.clear();
        if (items.isEmpty()) {
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(emptyText(empty), 1);
            replaceScrollContent(_listScroll, content);
        } else {
            // The rows made before stay made, so the list keeps its place.
            const auto *shown = qobject_cast<const LazyColumn *>(_listScroll->widget());
            // Zero when the list showed the empty text, which is not a LazyColumn.
            const int madeBefore = shown ? shown->madeRows() : 0;
            int focusedRow = -1;
            for (qsizetype row = 0; row < items.size() && focusedRow < 0 && !focusedKey.isEmpty(); ++row) {
                if (items.at(row).key == focusedKey)
                    focusedRow = int(row);
            }
            // Rows can be made long after this function has returned, so the items are captured by
            // value.
            auto *content
                = new LazyColumn(_listScroll, int(items.size()), [this, items](int row, QVBoxLayout *column) {
                      _makeRow(items.at(row).key, items.at(row).texts, row, column);
                  });
            // Takes the index of a row, not a count: with 20 rows made before and the focus in row
            // 25, max(19, 25) makes rows up to 25, so the focused card exists when it is looked up
            // below.
            content->makeRowsThrough(std::max(madeBefore - 1, focusedRow));
            replaceScrollContent(_listScroll, content);
        }
        // A key that is gone, or an empty one, gives null here, and the focus is left alone.
        if (SelectableCard *focused = _cards.value(focusedKey))
            focused->setFocus(Qt::OtherFocusReason);
    }

    // Runs even when the rows were kept, as this is what moves the highlight after a click.
    for (auto it = _cards.cbegin(); it != _cards.cend(); ++it) {
        if (it.value())
            it.value()->setSelected(_isSelected(it.key()));
    }
}

bool RecordsScreen::_isSelected(const QString &key) const
{
    // The id follows the two-character prefix: "r:abc" gives "abc". An empty selection equals no
    // id.
    const QString id = key.mid(2);
    if (key.startsWith(QLatin1String("r:")))
        return _selectedReportId == id;
    if (key.startsWith(QLatin1String("d:")))
        return _selectedDay == id;
    if (key.startsWith(QLatin1String("v:")))
        return _selectedVisitId == id;
    // Documents open on a click and never stay selected.
    return false;
}

// Called by the LazyColumn for one row at a time, with the key and texts gathered in _renderList.
// A month heading is a bare label; the other kinds become cards whose click leads back into this
// screen.
void RecordsScreen::_makeRow(const QString &key, const QStringList &texts, int row, QVBoxLayout *column)
{
    const QString kind = key.left(2);
    const QString id = key.mid(2);
    if (kind == QLatin1String("m:")) {
        auto *heading = new TextLabel(texts.at(0), TextRole::LabelMedium);
        heading->setTone(LumenaryColors::Token::InkMuted);
        // The first heading needs no space above it, as no cards precede it.
        heading->setContentsMargins(2, row > 0 ? 8 : 0, 0, 6);
        column->addWidget(heading);
        return;
    }
    SelectableCard *card = _card(key, texts.at(0));
    card->addLine(detailLine(texts.at(1)));
    if (kind == QLatin1String("r:")) {
        // Caps a long report title at two lines; with a line spacing of 18 pixels that is 36.
        card->titleLabel()->setMaximumHeight(2 * card->titleLabel()->fontMetrics().lineSpacing());
        if (texts.size() > 2) {
            // Compares with the exact text set in _renderList, so rewording it there without doing
            // so here would turn the label orange.
            const bool inRange = texts.at(2) == QLatin1String("In range");
            auto *flags = new TextLabel(texts.at(2), TextRole::LabelMedium);
            flags->setWeight(inRange ? QFont::DemiBold : QFont::Bold);
            flags->setTone(inRange ? LumenaryColors::Token::TealDark : LumenaryColors::Token::Orange);
            card->addLine(flags);
        }
        connect(card, &QAbstractButton::clicked, this, [this, id] { _select(id); });
    } else if (kind == QLatin1String("d:")) {
        card->setTrailing(new GlyphView(Glyph::ChevronRight, 22, LumenaryColors::Token::InkSubtle));
        connect(card, &QAbstractButton::clicked, this, [this, id] { _selectDay(id); });
    } else if (kind == QLatin1String("v:")) {
        connect(card, &QAbstractButton::clicked, this, [this, id] { _selectVisit(id); });
    } else {
        // The row carries only the id, so the record is looked up when the card is made. If it is
        // no longer cached, the card gets neither icon nor click.
        const auto document = std::find_if(_documents.cbegin(), _documents.cend(),
                                           [&id](const AttachmentRecord &a) { return a.id == id; });
        if (document != _documents.cend()) {
            card->setLeading(new GlyphView(Glyph::AttachFile, 20, LumenaryColors::Token::TealDark));
            // Opening from the list says nothing when it fails.
            connect(card, &QAbstractButton::clicked, this, [this, attachment = *document] {
                // The record was copied into the handler, so a reload of _documents does not
                // disturb it. The opener is dereferenced and must be set by then.
                openAttachment(_store, *_services.files.opener, attachment);
            });
        }
    }
    // A card made later, while scrolling, misses the loop at the end of _renderList and so takes
    // its state here.
    card->setSelected(_isSelected(key));
    column->addWidget(card);
    column->addSpacing(kCardGap);
}

// Chooses the right side by filter, with a hint where there is nothing to show. The report id
// comes from _render and may be ahead of the stored selection.
void RecordsScreen::_renderDetail(const QList<ReportRecord> &reports, const std::optional<QString> &reportId)
{
    switch (_filter) {
    case RecordsFilter::byDay: {
        const ReportGroups days = reportsByDay(reports);
        if (!_selectedDay || !days.contains(*_selectedDay)) {
            _hintDetail(QStringLiteral("Select a day to see the complete report."));
            return;
        }
        // Built anew on each render, because the pane reads its values once and has no setter.
        _showDetail(new DayReportPane(_store, *_selectedDay, days.value(*_selectedDay)));
        return;
    }
    case RecordsFilter::visits:
        _renderVisitDetail();
        return;
    case RecordsFilter::documents:
        // A report beside the files would belong to none of them.
        _hintDetail(QStringLiteral("Select a document to open it."));
        return;
    case RecordsFilter::all:
    case RecordsFilter::reports:
        break;
    }
    const auto report = std::find_if(reports.cbegin(), reports.cend(),
                                     [&reportId](const ReportRecord &r) { return reportId == r.id; });
    if (report == reports.cend()) {
        _hintDetail(QStringLiteral("Select a report to inspect values."));
        return;
    }
    // The pane of the same report stays, with what it loaded.
    if (auto *pane = qobject_cast<ReportDetailPane *>(_detail.data());
        pane && pane->report().id == report->id) {
        // Hands the pane the fresh record; _showDetail then sees the same widget and only sets
        // what is visible.
        pane->setReport(*report);
        _showDetail(pane);
        return;
    }
    // The callback may run after the screen is gone. While the screen lives, rebuild finds the
    // same report and keeps the pane that called, as long as the report is still listed.
    const QPointer<RecordsScreen> self(this);
    // A file attached in the pane belongs in Documents too.
    _showDetail(new ReportDetailPane(
        _store, *report,
        [self] {
            if (self)
                self->rebuild();
        },
        _services.files));
}

void RecordsScreen::_renderVisitDetail()
{
    const auto visit = std::find_if(_visits.cbegin(), _visits.cend(),
                                    [this](const VisitRecord &v) { return _selectedVisitId == v.id; });
    if (visit == _visits.cend()) {
        _hintDetail(QStringLiteral("Select a visit to see its details."));
        return;
    }
    // The pane of the same visit stays, with what it loaded.
    if (auto *pane = qobject_cast<VisitDetailPane *>(_detail.data()); pane && pane->visit().id == visit->id) {
        pane->setVisit(*visit);
        // The same flag as when the pane was first shown; without it the empty scroll area would
        // appear beside the pane.
        _showDetail(pane, true);
        return;
    }
    const QPointer<RecordsScreen> self(this);
    _showDetail(new VisitDetailPane(
                    _store, *visit,
                    [self] {
                        if (self)
                            self->rebuild();
                    },
                    _services),
                true);
}

void RecordsScreen::_hintDetail(const QString &text)
{
    _showDetail(nullptr);
    _hint->setText(text);
}

// Swaps the detail widget, or clears it when given null. A pane that scrolls by itself goes
// straight into the detail area, any other into the page's scroll area.
void RecordsScreen::_showDetail(QWidget *detail, bool scrollsItself)
{
    if (detail != _detail.data()) {
        // Later: the pane that started this may still be running.
        retireWidget(_detail);
        _detail = detail;
        if (detail && scrollsItself) {
            _detailArea->addWidget(detail, 1);
            detail->show();
        } else if (detail) {
            // Position 0 lies above the stretch added in the constructor.
            _detailColumn->insertWidget(0, detail);
            detail->show();
        }
    }
    // Outside the check above, so the first call with null, when no pane exists yet, also settles
    // what is seen.
    _hint->setVisible(!detail);
    _detailScroll->setVisible(detail != nullptr && !scrollsItself);
}

void RecordsScreen::_select(const std::optional<QString> &reportId)
{
    // Also overrides a pending update from _render, whose remembered selection no longer matches.
    _selectedReportId = reportId;
    _render();
}

void RecordsScreen::_selectDay(const QString &dayKey)
{
    _selectedDay = dayKey;
    _render();
}

void RecordsScreen::_selectVisit(const QString &visitId)
{
    _selectedVisitId = visitId;
    _render();
}

} // namespace corvane
