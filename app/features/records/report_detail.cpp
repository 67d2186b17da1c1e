/*
 * Shows one report from the store, as a card beside a list or as a scrolling page, and carries out
 * the actions offered on it. Loading reads the files and the nearest visit and ends in a rebuild;
 * a rebuild reads the values again, makes a whole new widget tree and swaps it for the old one.
 * Actions that change the store call _onChanged first and refresh the view afterwards. Dialogs,
 * pages and that callback may destroy the view while one of its methods is still running, so these
 * methods hold a QPointer to it and test it before they touch a member again.
 */
#include "features/records/report_detail.h"

#include "data/local_store.h"
#include "error_report.h"
#include "features/entry/manual_panel_screen.h"
#include "features/records/report_values.h"
#include "features/records/value_table.h"
#include "features/shell/placeholder_page.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/clinical_attachments.h"
#include "widgets/flow_layout.h"
#include "widgets/layout_swap.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_route.h"
#include "widgets/page_scroll_area.h"
#include "widgets/report_title.h"
#include "widgets/snack_bar.h"
#include "widgets/stat_tile.h"
#include "widgets/text_label.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Files are listed and attached under this same owner kind together with the report's id; if the
// two uses differed, a newly attached file would not turn up in the next _load.
const QString kReportOwner = QStringLiteral("report");

StatTile *tile(const QString &caption, const QString &value, const QString &detail,
               std::optional<LumenaryColors::Token> accent = std::nullopt)
{
    auto *stat = new StatTile(caption, value);
    stat->setLargeValue(true);
    stat->setAccent(accent);
    stat->setDetail(detail);
    return stat;
}

// The button of the new content that stands where the focused one stood:
// the one with the same name, else the first.
void refocus(QWidget *content, const QString &focusedName)
{
    // The first button is taken as a fallback and replaced only by an exact name match. With
    // buttons A, B, C and the name B, the target goes from A to B and the loop stops; with an
    // unknown name it stays A.
    QAbstractButton *target = nullptr;
    for (QAbstractButton *button : content->findChildren<QAbstractButton *>()) {
        if (!target || button->accessibleName() == focusedName)
            target = button;
        if (button->accessibleName() == focusedName)
            break;
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace

// Only stores its arguments and sets up an empty layout. Nothing is visible until _load runs,
// which both subclasses call in their own constructors.
ReportDetailView::ReportDetailView(LocalStore &store, const ReportRecord &report,
                                   std::function<void()> onChanged, Form form, FileServices files,
                                   QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _onChanged(std::move(onChanged))
    , _files(std::move(files))
    , _form(form)
    , _report(report)
    , _column(new QVBoxLayout(this))
{
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
}

void ReportDetailView::_setReport(const ReportRecord &report)
{
    // Must be compared before _report is overwritten. With the same id the files and the visit of
    // the last load are kept and just the values are read again.
    const bool another = report.id != _report.id;
    _report = report;
    if (another)
        _load();
    else
        rebuild();
}

void ReportDetailView::_load()
{
    // Stays empty only when the listing throws, which keeps "could not be read" apart from a
    // report that has no files.
    std::optional<QList<AttachmentRecord>> attachments;
    try {
        attachments = _store.listAttachments(kReportOwner, _report.id);
    } catch (const std::exception &error) {
        // Only the files' part says so; the values and the visit still show.
        logFailure(QStringLiteral("list the files of the report"), error);
    }
    std::optional<VisitRecord> visit;
    // Caught separately from the files, so that one failing does not cost the other. After a
    // failure the visit is empty, just as when none was found.
    try {
        visit = nearestVisit(_store.listVisits(_report.profileId), _report.collectedAt);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("find the visit of the report"), error);
    }
    _filesUnreadable = !attachments;
    if (attachments)
        _attachments = *attachments;
    _linkedVisit = visit;
    rebuild();
}

void ReportDetailView::rebuild()
{
    // Focus has to be noted before the swap, because the old buttons are gone afterwards. hadFocus
    // is false when no widget has the focus, so the name is then not read from a null pointer.
    const QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = _content && _content->isAncestorOf(focused);
    const QString focusedName = hadFocus ? focused->accessibleName() : QString();
    setAccessibleName(displayReportTitle(_report.title));

    QWidget *content = _buildContent();
    // For a page _content is the scroll area, made on the first rebuild and reused from then on
    // with new content inside; for a pane _content is the card itself and is replaced each time.
    if (_form == Form::Screen) {
        // The page keeps its scroll position over a rebuild.
        auto *scroll = qobject_cast<QScrollArea *>(_content.data());
        if (!scroll) {
            scroll = pageScrollArea(content);
            _column->addWidget(scroll);
            _content = scroll;
        } else {
            replaceScrollContent(scroll, content);
        }
    } else {
        _content = swapInLayout(_column, _content, content);
    }
    if (hadFocus)
        refocus(content, focusedName);
}

// Returns a tree without a parent, which rebuild puts in place. The values come from the store
// here, while files and visit come from the members that _load filled.
QWidget *ReportDetailView::_buildContent()
{
    const bool pane = _form == Form::Pane;
    const QList<ObservationRecord> values = reportValues(_store, { _report.id });
    const QList<ObservationRecord> flagged = flaggedValues(values);

    QWidget *content = pane ? static_cast<QWidget *>(new Card) : new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(pane ? QMargins(24, 22, 24, 22) : QMargins(32, 8, 32, 28));
    column->setSpacing(0);

    auto *title = new TextLabel(displayReportTitle(_report.title), TextRole::HeadlineMedium);
    title->setPixelSize(pane ? 24 : 28);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(6);
    auto *header
        = new TextLabel(reportHeaderText(_report, values.size(), _attachments.size()), TextRole::BodyMedium);
    header->setPixelSize(13);
    column->addWidget(header);
    column->addSpacing(16);
    column->addWidget(_actions());
    // A pane has no files section, so the message stands right below the actions; the page shows
    // it further down, in place of that section.
    if (_filesUnreadable && pane) {
        column->addSpacing(10);
        column->addWidget(_filesMessage());
    }
    column->addSpacing(18);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    tiles->addWidget(
        tile(QStringLiteral("Values"), QString::number(values.size()), QStringLiteral("all verified")), 1);
    // The accent depends on the count: two flagged values give "2" in orange, none gives "0"
    // without an accent.
    tiles->addWidget(tile(QStringLiteral("Flagged"), QString::number(flagged.size()),
                          flaggedSidesText(flagged),
                          flagged.isEmpty() ? std::nullopt : std::optional(LumenaryColors::Token::Orange)),
                     1);
    tiles->addWidget(tile(QStringLiteral("Linked visit"), QString(), linkedVisitText(_linkedVisit)), 1);
    column->addLayout(tiles);
    column->addSpacing(20);

    const QString empty = QStringLiteral("No values on this report.");
    // The pane is already a card, so its table goes straight in; the page's content is a bare
    // widget and the table gets a card of its own.
    if (pane) {
        column->addWidget(new ValueTable(values, ValueTable::Form::Narrow, empty));
    } else {
        auto *card = new Card;
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(22, 18, 22, 18);
        inner->addWidget(new ValueTable(values, ValueTable::Form::Wide, empty));
        column->addWidget(card);
        if (_filesUnreadable) {
            column->addSpacing(24);
            column->addWidget(_filesMessage());
        } else if (_attachments.isEmpty()) {
            // The section is offered only while the report has no files. Once one is attached, the
            // _load in its callback fills _attachments, and the rebuild leaves the section out and
            // names the action "Open original".
            column->addSpacing(24);
            const QPointer<ReportDetailView> self(this);
            column->addWidget(new ClinicalAttachmentsSection(
                _store, kReportOwner, _report.id,
                [self] {
                    if (self && self->_onChanged)
                        self->_onChanged();
                    // Tested a second time because _onChanged may have destroyed the view.
                    if (self)
                        self->_load();
                },
                QStringLiteral("Original file"),
                QStringLiteral(
                    "Import usually attaches the PDF automatically. Add one here if it is missing."),
                _files));
        }
    }
    column->addStretch(1);
    return content;
}

QWidget *ReportDetailView::_actions()
{
    const bool pane = _form == Form::Pane;
    auto *row = new QWidget;
    // The row wraps, so a narrow pane keeps every action in reach.
    auto *buttons = new FlowLayout(row, 8);
    buttons->setContentsMargins(0, 0, 0, 0);
    // Each button is connected with the view as receiver, so run is a member function without
    // arguments and the connection ends with the view.
    const auto add = [&](ButtonKind kind, const QString &text, void (ReportDetailView::*run)(),
                         std::optional<Glyph> glyph = std::nullopt) {
        auto *button = new LumenaryButton(kind, text, glyph);
        connect(button, &QPushButton::clicked, this, run);
        buttons->addWidget(button);
    };
    // Unknown files can be neither opened nor safely added to.
    if (!_filesUnreadable) {
        add(ButtonKind::Outline,
            _attachments.isEmpty() ? QStringLiteral("Attach original") : QStringLiteral("Open original"),
            &ReportDetailView::_openOriginal, Glyph::Description);
    }
    if (isPageBuilt<ManualPanelScreen>)
        add(ButtonKind::Outline, QStringLiteral("Edit values"), &ReportDetailView::_editValues);
    // The page already is the full report, so just the pane offers this.
    if (pane)
        add(ButtonKind::Outline, QStringLiteral("Full report"), &ReportDetailView::_openFullReport);
    add(ButtonKind::DangerOutline, pane ? QStringLiteral("Delete") : QStringLiteral("Delete report"),
        &ReportDetailView::_confirmDelete);
    return row;
}

QWidget *ReportDetailView::_filesMessage()
{
    auto *message
        = new TextLabel(QStringLiteral("The files of this report could not be read."), TextRole::BodyMedium);
    message->setTone(LumenaryColors::Token::Danger);
    message->setWordWrap(true);
    return message;
}

void ReportDetailView::_openOriginal()
{
    // One button serves both cases, matching the label chosen in _actions. With several files it
    // opens the first.
    if (_attachments.isEmpty()) {
        _attachOriginal();
        return;
    }
    const QPointer<ReportDetailView> self(this);
    // The view is tested after the call, since the message needs it as parent.
    if (!openAttachment(_store, *_files.opener, _attachments.constFirst()) && self)
        SnackBar::show(this, QStringLiteral("Could not open that file."));
}

void ReportDetailView::_attachOriginal()
{
    const QPointer<ReportDetailView> self(this);
    if (!attachPickedFiles(this, *_files.picker, _store, kReportOwner, _report.id) || !self)
        return;
    if (_onChanged)
        _onChanged();
    if (!self)
        return;
    // A full _load, not just rebuild, because the list of files has changed and rebuild does not
    // read it.
    _load();
    SnackBar::show(this, QStringLiteral("File saved encrypted on this device."));
}

void ReportDetailView::_editValues()
{
    const QPointer<ReportDetailView> self(this);
    auto *route = new PageRoute(new ManualPanelScreen(_store, _onChanged, _report));
    // Waits here until the page is closed. A result that is not true, such as an empty one, counts
    // as nothing saved and leaves the view as it is.
    const QVariant saved = route->exec(this);
    if (!self || !saved.toBool())
        return;
    if (_onChanged)
        _onChanged();
    // rebuild is enough here, as it reads the values again.
    if (self)
        rebuild();
}

void ReportDetailView::_openFullReport()
{
    const QPointer<ReportDetailView> self(this);
    // The callback is captured by value, so a change on the opened page still reaches the owner
    // when this pane is gone by then; only the pane's own rebuild depends on self.
    ReportDetailScreen::open(
        this, _store, _report,
        [self, onChanged = _onChanged] {
            if (onChanged)
                onChanged();
            if (self)
                self->rebuild();
        },
        _files);
}

void ReportDetailView::_confirmDelete()
{
    const QPointer<ReportDetailView> self(this);
    const bool confirmed = confirmLumenaryDialog(
        this, QStringLiteral("Delete this report?"),
        QStringLiteral(
            "Values and the original file on this report are removed from this device. This cannot "
            "be undone here."),
        QStringLiteral("Delete"), ButtonKind::Danger);
    if (!self || !confirmed)
        return;
    // If deleting throws, the view stays open with the report still shown, and _onChanged is not
    // called.
    try {
        _store.deleteReport(_report.id);
    } catch (const std::exception &error) {
        SnackBar::showFailure(this, QStringLiteral("delete the report"), error);
        return;
    }
    if (_onChanged)
        _onChanged();
    if (!self)
        return;
    // A pane stays where it is and confirms the deletion; a page has lost its subject and closes
    // itself, if it is inside a route.
    if (_form == Form::Pane) {
        SnackBar::show(this, QStringLiteral("Report deleted."));
    } else if (Route *route = PageRoute::of(this)) {
        route->dismiss();
    }
}

ReportDetailPane::ReportDetailPane(LocalStore &store, const ReportRecord &report,
                                   std::function<void()> onChanged, FileServices files, QWidget *parent)
    : ReportDetailView(store, report, std::move(onChanged), Form::Pane, std::move(files), parent)
{
    _load();
}

void ReportDetailPane::setReport(const ReportRecord &report)
{
    _setReport(report);
}

ReportDetailScreen::ReportDetailScreen(LocalStore &store, const ReportRecord &report,
                                       std::function<void()> onChanged, FileServices files, QWidget *parent)
    : ReportDetailView(store, report, std::move(onChanged), Form::Screen, std::move(files), parent)
{
    _load();
}

// The screen copies the record and loads it before the page is pushed. The returned route may be
// ignored, as _openFullReport does.
Route *ReportDetailScreen::open(QWidget *context, LocalStore &store, const ReportRecord &report,
                                std::function<void()> onChanged, FileServices files)
{
    auto *route = new PageRoute(new ReportDetailScreen(store, report, std::move(onChanged), std::move(files)),
                                displayReportTitle(report.title));
    route->open(context);
    return route;
}

} // namespace corvane
