/*
 * Lets the user check the lab values found in a PDF and then saves them as panels, with the file
 * attached when its content is at hand. Control runs from pickPdf() through the reading object to
 * _pdfRead(), on to _parse() and _applyMatches(), which build the rows and their groups, and ends
 * in save(). Handlers change the fields and then call _showState(), which writes the whole state
 * into the header, the list and the preview. _rows owns the rows while the other parts receive
 * plain pointers, so the list is emptied before the rows are replaced. _busy blocks picking and
 * saving during reading and matching.
 */
#include "features/import/report_review_screen.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "ecma_regex.h"
#include "error_report.h"
#include "features/import/editable_match.h"
#include "features/import/report_pdf_pick.h"
#include "features/import/report_preview_pane.h"
#include "features/import/review_date_field.h"
#include "features/import/review_entry_list.h"
#include "lab_report_date.h"
#include "ocr_layout.h"
#include "ocr_normalize.h"
#include "platform/clock.h"
#include "platform/file_picker.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/page_header.h"
#include "widgets/page_route.h"
#include "widgets/report_title.h"
#include "widgets/snack_bar.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// _pdfRead() compares the title with this text to tell whether a file name may replace it.
const QString kDefaultTitle = QStringLiteral("Imported report");
// Compared with the width of the matched pane, not of the screen. With the 520 pixel preview, a
// gap of 20 and margins of 32 on both sides, the screen must be 1244 pixels wide to reach it.
constexpr int kFieldsSideBySideWidth = 640;

} // namespace

// Null stands for the default picker, which is a file dialog, and the default text extractor.
ReportReviewScreen::ReportReviewScreen(LocalStore &store, std::function<void()> onSaved, QWidget *parent)
    : ReportReviewScreen(store, std::move(onSaved), nullptr, nullptr, parent)
{ }

// _showState() touches the reading object, the preview and the widgets made by both build methods,
// so its first call has to come last.
ReportReviewScreen::ReportReviewScreen(LocalStore &store, std::function<void()> onSaved,
                                       std::unique_ptr<FilePicker> picker,
                                       std::shared_ptr<const PdfTextExtractor> extractor, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _onSaved(std::move(onSaved))
    , _picker(picker ? std::move(picker) : std::make_unique<DialogFilePicker>(this, QStringLiteral("PDF")))
{
    setAccessibleName(QStringLiteral("Review report"));
    _reading = new ReportPdfReading(this, *_picker, QStringLiteral("PDF read failed."), std::move(extractor));
    // _busy follows the read here; matching sets it again by itself in _parse().
    connect(_reading, &ReportPdfReading::statusChanged, this, [this](const QString &status, bool busy) {
        _busy = busy;
        _status = status;
        _showState();
    });
    // The text is cleared first because _readFailed() ends by showing the state. When matching
    // fails, _readFailed() is called without this step and the text that was read stays on view.
    connect(_reading, &ReportPdfReading::failed, this, [this] {
        // No text of the new file came: the earlier one's goes with its rows.
        _previewText.clear();
        _readFailed();
    });
    connect(_reading, &ReportPdfReading::textRead, this, &ReportReviewScreen::_pdfRead);
    _preview = new ReportPreviewPane;
    connect(_preview, &ReportPreviewPane::choosePdfRequested, this, &ReportReviewScreen::pickPdf);
    connect(_preview, &ReportPreviewPane::showAllPagesRequested, this, [this](bool showAll) {
        // A choice that is already in force needs no refresh; the pane keeps its own chip checked.
        if (_showAllPages == showAll)
            return;
        _showAllPages = showAll;
        _showState();
    });

    auto *body = new QHBoxLayout;
    body->setSpacing(20);
    body->addWidget(_preview);
    body->addWidget(_buildMatchedPane(), 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 8, 32, 28);
    column->setSpacing(20);
    column->addWidget(_buildHeader());
    column->addLayout(body, 1);

    _showState();
}

// Left to Qt's deletion of children, _reading would go only after _picker, which it holds by
// reference, had been destroyed.
ReportReviewScreen::~ReportReviewScreen()
{
    // A read still running stops, and its password dialog closes, while
    // everything it could reach of the screen is still whole.
    delete _reading;
}

void ReportReviewScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Side by side, the title and the date leave the matches more room.
    const bool wide = _matchedPane->width() >= kFieldsSideBySideWidth;
    // In a row the two fields may differ in height, so both are held to the top; stacked, they go
    // back to filling their cells.
    _fields->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _fields->setAlignment(_dateField, wide ? Qt::AlignTop : Qt::Alignment());
    _fields->setAlignment(_titleField, wide ? Qt::AlignTop : Qt::Alignment());
}

QWidget *ReportReviewScreen::_buildHeader()
{
    auto *header = new PageHeader(QStringLiteral("Review report"));
    _subtitle = header->addLine(new TextLabel(QString(), TextRole::BodyMedium));
    _statusLabel = header->addLine(new TextLabel(QString(), TextRole::BodySmall));
    _stopButton = new LumenaryButton(ButtonKind::Text, QStringLiteral("Stop reading"));
    connect(_stopButton, &QPushButton::clicked, this, &ReportReviewScreen::stopReading);
    header->addAction(_stopButton);
    _cancelButton = new LumenaryButton(ButtonKind::Outline, QStringLiteral("Cancel"));
    connect(_cancelButton, &QPushButton::clicked, this, &ReportReviewScreen::_close);
    header->addAction(_cancelButton);
    _saveButton = new LumenaryButton(ButtonKind::Ink, QStringLiteral("Save values"));
    connect(_saveButton, &QPushButton::clicked, this, &ReportReviewScreen::save);
    header->addAction(_saveButton);
    return header;
}

QWidget *ReportReviewScreen::_buildMatchedPane()
{
    auto *pane = new QWidget;
    _matchedPane = pane;
    _titleField = new TextField(QStringLiteral("Report title"));
    _titleField->setText(_title);
    // textEdited comes from typing alone, so setText() in _pdfRead() does not run this handler.
    connect(_titleField->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        _title = text;
        _showState();
    });
    _dateField = new ReviewDateField;
    connect(_dateField, &ReviewDateField::pickRequested, this, &ReportReviewScreen::pickCollectedDate);

    _summary = new TextLabel(QString(), TextRole::LabelLarge);
    _summary->setWeight(QFont::Bold);
    _summary->setTone(LumenaryColors::Token::Teal);
    _summaryRest = new TextLabel(QString(), TextRole::BodyMedium);
    _summaryRest->setTone(LumenaryColors::Token::InkSubtle);
    auto *summary = new QHBoxLayout;
    summary->setSpacing(8);
    summary->addWidget(_summary);
    summary->addWidget(_summaryRest);
    summary->addStretch(1);

    _list = new ReviewEntryList;
    // An edit or a new page filter refreshes the counts and the views but leaves the groups as
    // they are.
    connect(_list, &ReviewEntryList::rowChanged, this, &ReportReviewScreen::_showState);
    connect(_list, &ReviewEntryList::pageFilterChanged, this, &ReportReviewScreen::_showState);

    _fields = new QBoxLayout(QBoxLayout::TopToBottom);
    _fields->setSpacing(12);
    _fields->addWidget(_titleField, 1);
    _fields->addWidget(_dateField, 1);

    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addLayout(_fields);
    column->addLayout(summary);
    column->addWidget(_list, 1);
    return pane;
}

// The pointers belong to _rows and die when _applyMatches() or _readFailed() clears it, so they
// must not be kept past that.
QList<EditableMatch *> ReportReviewScreen::rows() const
{
    QList<EditableMatch *> rows;
    for (const auto &row : _rows)
        rows.append(row.get());
    return rows;
}

QList<const EditableMatch *> ReportReviewScreen::_constRows() const
{
    QList<const EditableMatch *> rows;
    for (const auto &row : _rows)
        rows.append(row.get());
    return rows;
}

// Counts what a save would store, worked out from the groups, not the rows that are merely ticked.
int ReportReviewScreen::includedCount() const
{
    return countReviewSave(_groups).values;
}

int ReportReviewScreen::duplicateCount() const
{
    return countReviewSave(_groups).duplicates;
}

// Empty when no profile is active and also when the active id is not among the stored profiles;
// the subtitle then leaves the name out.
std::optional<QString> ReportReviewScreen::_profileName() const
{
    const std::optional<QString> &active = _store.activeProfileId();
    if (!active)
        return std::nullopt;
    for (const ProfileRecord &profile : _store.profiles()) {
        if (profile.id == *active)
            return profile.name;
    }
    return std::nullopt;
}

// _busy covers matching as well as reading, so a new file cannot be picked while the last one's
// text is still being matched.
void ReportReviewScreen::pickPdf()
{
    if (_busy)
        return;
    _reading->start();
}

void ReportReviewScreen::stopReading()
{
    _reading->stop();
}

void ReportReviewScreen::_pdfRead(const PickedReportPdf &pdf)
{
    // A title that the user or an earlier file has already set is kept.
    if (_title == kDefaultTitle) {
        _title = displayReportTitle(withoutPdfExtension(pdf.file.name));
        _titleField->setText(_title);
    }
    // Path, content and name are kept for save(), which attaches the file.
    _pdfPath = pdf.file.path;
    _pdfBytes = pdf.file.bytes;
    _pdfName = pdf.file.name;
    _previewText = pdf.read.text;
    // Lasts only until _parse() sets _busy again; the status written here stays on view while
    // matching runs.
    _busy = false;
    _status = QStringLiteral("PDF text extracted on-device. Review matches before saving.");
    _showState();
    _parse(pdf.read.text, pdf.read.wordBoxes);
}

// Drops all that came from a file, so nothing of an earlier report can be saved under the failed
// one. The title and the preview text are left to the caller.
void ReportReviewScreen::_readFailed()
{
    // The cards edit the old rows; they go first.
    _list->setRows({}, {});
    _groups.clear();
    _rows.clear();
    _pdfPath.clear();
    _pdfBytes.clear();
    _pdfName.reset();
    _collectedAt.reset();
    _dateLabel.reset();
    _busy = false;
    _status = QStringLiteral("PDF read failed.");
    _showState();
}

void ReportReviewScreen::_parse(const QString &text, const std::optional<QList<WordBox>> &boxes)
{
    _busy = true;
    _showState();
    // The text is captured by value, as _applyMatches() needs it after this method's argument may
    // have gone. _busy stays set until one of the two callbacks clears it.
    matchReportText(
        this, _store, text, boxes,
        [this, text](const LabReportReading &reading, const std::shared_ptr<const LabTextCatalog> &catalog) {
            _applyMatches(text, reading, catalog);
        },
        [this](const std::exception &error) {
            logFailure(QStringLiteral("match the PDF's text"), error);
            _readFailed();
        });
}

void ReportReviewScreen::_applyMatches(const QString &text, const LabReportReading &reading,
                                       const std::shared_ptr<const LabTextCatalog> &catalog)
{
    // A copy, because the reading is const and the sort works in place. The rows are then built in
    // this sorted order.
    QList<ParsedLabLine> lines = reading.lines;
    sortForReview(lines);
    // The cards edit the old rows; they go first.
    _list->setRows({}, {});
    _groups.clear();
    _rows.clear();
    for (const ParsedLabLine &line : std::as_const(lines))
        _rows.push_back(EditableMatch::fromLine(line, _store, catalog));
    // Needs the full set of rows, so it waits until the loop has made them all.
    linkRowsOfOneTest(rows());
    _previewText = text;
    _busy = false;
    // A new report opens on its full text, whatever view the last one was left in.
    _showAllPages = true;
    // Comes before the status, which reads _collectedAt and _dateLabel; the other way round it
    // would name the previous report's date.
    _applyDates(reading.dates);
    _status = _statusAfterMatching(lines, text);
    if (!reading.unread.isEmpty())
        *_status += QLatin1Char(' ') + unreadLinesNote(reading.unread);
    // The list takes the groups together with the rows, and _showState() counts from them, so they
    // are rebuilt before both.
    _rebuildPanelGroups();
    _list->setRows(rows(), _groups);
    _showState();
}

QString ReportReviewScreen::_statusAfterMatching(const QList<ParsedLabLine> &lines, const QString &text) const
{
    const int pages = ReportPreviewPane::pageCount(text);
    if (lines.isEmpty()) {
        // The checks run from the most specific cause to the general message, and the first that
        // fits is used.
        if (ocrLooksLikeFooterWithoutResults(text))
            return QStringLiteral(
                "Looks like a report footer (address / page number), not the results table — "
                "reframe the photo or import the PDF.");
        if (ocrLooksLikeLabelsWithoutValues(text))
            return QStringLiteral("Couldn't find numbers next to test names — try a flatter photo or PDF.");
        return QStringLiteral(
                   "No known tests matched across %1 page(s). Try All pages view, or enter a panel "
                   "manually.")
            .arg(pages);
    }
    // A QHash has no order of its own, so this list remembers the pages as they first appear.
    // Lines on pages 1, 1 and 3 give "p1:2 · p3:1".
    QList<int> pageOrder;
    QHash<int, int> perPage;
    for (const ParsedLabLine &line : lines) {
        if (!perPage.contains(line.page))
            pageOrder.append(line.page);
        ++perPage[line.page];
    }
    QStringList counts;
    for (int page : std::as_const(pageOrder))
        counts << QStringLiteral("p%1:%2").arg(page).arg(perPage.value(page));
    QString date;
    if (_collectedAt) {
        date = QStringLiteral(" · check date ") + reviewDateText(*_collectedAt);
        if (_dateLabel)
            date += QStringLiteral(" (") + *_dateLabel + QLatin1Char(')');
    }
    // The date is joined on after the arg() calls, so a percent sign in its label cannot be taken
    // for a placeholder.
    return QStringLiteral("%1 page(s) · %2 matches (%3)").arg(pages).arg(lines.size()).arg(counts.join(" · "))
        + date + QStringLiteral(". Review by panel, then save.");
}

void ReportReviewScreen::_applyDates(const LabReportDates &dates)
{
    // The reported date stands in when there is no primary one. If both are missing, the field
    // stays empty and save() falls back to the current time.
    _collectedAt = dates.primary ? dates.primary : dates.reported;
    _dateLabel = dates.label;
}

void ReportReviewScreen::_rebuildPanelGroups()
{
    _groups = groupRowsByPanel(_store, rows());
}

void ReportReviewScreen::pickCollectedDate()
{
    // The date picker waits for the user, and the screen may be gone when it returns.
    const QPointer<ReportReviewScreen> self(this);
    const QDateTime now = _store.clock().now();
    // The choice runs from 1 January thirty years back up to tomorrow; a clock in 2030 starts it
    // at 1 January 2000.
    const QDate first(now.date().year() - 30, 1, 1);
    const QDate last = now.date().addDays(1);
    // A date still ahead of the clock, or none at all, makes the picker open on today.
    const QDate initial = _collectedAt && *_collectedAt <= now ? _collectedAt->date() : now.date();
    std::optional<QDate> picked;
    try {
        picked = pickLumenaryDate(this, first, initial, last);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("pick the date"), error);
        return;
    }
    if (!self || !picked)
        return;
    // The new label replaces the one taken from the report, so the status line and the field no
    // longer credit the report with this date.
    _collectedAt = localMidnight(*picked);
    _dateLabel = QStringLiteral("Set manually");
    _showState();
}

void ReportReviewScreen::save()
{
    // Saving needs an active profile and no read or matching in progress; otherwise the call does
    // nothing.
    const std::optional<QString> profileId = _store.activeProfileId();
    if (!profileId || _busy)
        return;
    const QPointer<ReportReviewScreen> self(this);
    SavedPanels saved;
    std::optional<ReportFile> file;
    try {
        if (_groups.isEmpty())
            _rebuildPanelGroups();
        file = _reviewedFile();
        const QDateTime date = _collectedAt.value_or(_store.clock().now());
        saved = saveReviewedPanels(_store, *profileId, date, _title, _groups, file);
    } catch (const std::exception &error) {
        // Nothing was stored: the screen stays as it was, to save again.
        logFailure(QStringLiteral("save panels"), error);
        if (self)
            SnackBar::show(this, QStringLiteral("Could not save panels: ") + errorText(error));
        return;
    }
    // Without a first saved panel there is nothing to announce, and the screen stays open.
    if (!self || !saved.first)
        return;
    QString message = savedMessage(saved);
    if (!saved.fileKept)
        message += QStringLiteral(" (PDF not attached)");
    SnackBar::show(this, message);
    if (_onSaved)
        _onSaved();
    // _onSaved() is the owner's code and may have deleted this screen, so the pointer is tested
    // again.
    if (self)
        _close();
}

std::optional<ReportFile> ReportReviewScreen::_reviewedFile() const
{
    // The content read when the report was picked is what was reviewed: the
    // file may have changed or gone since.
    ReportFile file { _pdfBytes, QStringLiteral("application/pdf"),
                      _pdfName.value_or(QStringLiteral("lab-report.pdf")) };
    // The disk is read only when the picker gave a path without content.
    if (file.bytes.isEmpty() && !_pdfPath.isEmpty()) {
        QFile onDisk(_pdfPath);
        if (onDisk.open(QIODevice::ReadOnly))
            file.bytes = onDisk.readAll();
    }
    // A file that cannot be read is said after the save; it stops nothing.
    if (file.bytes.isEmpty())
        return std::nullopt;
    return file;
}

void ReportReviewScreen::_close()
{
    // Listeners hear of the closing before the route ends. On a screen that no route holds, the
    // signal is all that happens.
    Q_EMIT closed();
    if (Route *route = PageRoute::of(this))
        route->finish();
}

LumenaryButton *ReportReviewScreen::dateButton() const
{
    return _dateField->button();
}

TextLabel *ReportReviewScreen::dateValueLabel() const
{
    return _dateField->valueLabel();
}

TextLabel *ReportReviewScreen::dateNoteLabel() const
{
    return _dateField->noteLabel();
}

std::optional<int> ReportReviewScreen::pageFilter() const
{
    return _list->pageFilter();
}

QList<Chip *> ReportReviewScreen::pageChips() const
{
    return _list->pageChips();
}

QList<QWidget *> ReportReviewScreen::listEntries() const
{
    return _list->madeEntries();
}

QString ReportReviewScreen::listMessage() const
{
    return _list->message();
}

// Every view is written from the fields here, so a handler only has to change fields and call
// this. It is safe to repeat, as it derives all texts anew.
void ReportReviewScreen::_showState()
{
    const int rowCount = static_cast<int>(_rows.size());
    // What a save would store: a second row of a test is not stored.
    const ReviewSaveCounts counts = countReviewSave(_groups);
    const int included = counts.values;
    const int panelCount = counts.panels;

    QStringList parts;
    const QString title = trim(_title);
    if (!title.isEmpty())
        parts << title;
    const std::optional<QString> profileName = _profileName();
    if (profileName)
        parts << QStringLiteral("for ") + *profileName;
    // With 12 rows of which 10 would be stored, the subtitle reads "10 of 12 to save".
    if (rowCount > 0)
        parts << QStringLiteral("%1 of %2 to save").arg(included).arg(rowCount);
    _subtitle->setText(parts.join(kDot));
    _statusLabel->setVisible(_status.has_value());
    _statusLabel->setText(_status.value_or(QString()));

    // Nothing to store gives the plain wording, two panels give "Save 2 panels", and a single
    // panel with 7 values gives "Save panel (7)".
    if (included == 0)
        _saveButton->setText(QStringLiteral("Save values"));
    else if (panelCount > 1)
        _saveButton->setText(QStringLiteral("Save %1 panels").arg(panelCount));
    else
        _saveButton->setText(QStringLiteral("Save panel (%1)").arg(included));
    _saveButton->setEnabled(included > 0 && !_busy);
    // Asks the read itself rather than _busy, which is also set during matching, where this button
    // has nothing to stop.
    _stopButton->setVisible(_reading->isReading());

    _dateField->showDate(_collectedAt, _dateLabel);

    _summary->setText(panelCount > 1 ? QStringLiteral("%1 to save · %2 panels").arg(included).arg(panelCount)
                                     : QStringLiteral("%1 to save").arg(included));
    // Counts rows that cannot be saved as they stand: 12 rows with 10 saveable give "2 excluded".
    // Duplicates have a note of their own.
    const int excluded = rowCount
        - static_cast<int>(std::count_if(_rows.begin(), _rows.end(),
                                         [](const auto &row) { return row->isSaveable(); }));
    QStringList rest;
    if (excluded > 0)
        rest << QStringLiteral("%1 excluded").arg(excluded);
    if (counts.duplicates > 0)
        rest << duplicatesNote(counts.duplicates);
    // With nothing left out and no duplicates, the line gives the total of matches instead.
    if (rest.isEmpty())
        rest << QStringLiteral("%1 matched").arg(rowCount);
    _summaryRest->setText(rest.join(kDot));

    _list->showMadeEntriesAgain();
    // Being busy wins over existing rows, so the last report's matches do not show as if they
    // belonged to the new file.
    if (_busy)
        _list->showMessage(QStringLiteral("Matching…"));
    else if (_list->anyRowShown())
        _list->showEntries();
    else
        _list->showMessage(_rows.empty() ? QStringLiteral("Matched values appear here.")
                                         : QStringLiteral("No matches on this page."));

    // The values follow the order of the fields in ReportPreview, so a field added there must be
    // matched here.
    _preview->setPreview(
        { _title, profileName, _previewText, _constRows(), _showAllPages, _collectedAt, _busy });
}

} // namespace corvane
