/*
 * Builds the page that takes a lab report as pasted text, an image or a PDF, matches it to known
 * tests and saves the ticked rows. Images and PDFs fill the text field through _setText and then
 * call parse, which hands the text and its word boxes to matchReportText. The callback
 * _applyMatches replaces the rows and cards, and save stores from those rows. _busy covers reading
 * and matching, _saving covers storing, and parse and save return at once while either is set.
 * _refresh brings buttons and labels in line with that state.
 */
#include "features/import/import_text_screen.h"

#include "data/local_store.h"
#include "features/import/editable_match.h"
#include "features/import/lab_review.h"
#include "features/import/ocr_exception.h"
#include "features/import/ocr_service_desktop.h"
#include "features/import/ocr_service_io.h"
#include "features/import/report_pdf_pick.h"
#include "features/import/review_row_card.h"
#include "lab_report_date.h"
#include "lab_report_read.h"
#include "ocr_layout.h"
#include "platform/clock.h"
#include "platform/file_picker.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/page_route.h"
#include "widgets/page_scroll_area.h"
#include "widgets/snack_bar.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <typeinfo>

namespace corvane {

namespace {

const QString kDefaultTitle = QStringLiteral("Imported report");
const QString kCannotReadImage = QStringLiteral("Could not read that image. Paste the text instead.");

void logFailure(const char *what, const std::exception &error)
{
    qDebug().noquote() << "Corvane: import text:" << what << "failed:" << error.what();
}

QString ocrFailureStatus(const OcrException &error)
{
    switch (error.kind()) {
    case OcrFailKind::unknownFormat:
    case OcrFailKind::decodeFailed:
        return QStringLiteral("Couldn't decode this format — try JPG/PNG or paste text.");
    case OcrFailKind::readFailed:
        return kCannotReadImage;
    // Leaves the switch so that the exception's own message is shown.
    case OcrFailKind::unsupported:
        break;
    }
    return error.message();
}

} // namespace

ImportTextScreen::ImportTextScreen(LocalStore &store, std::function<void()> onSaved, bool autoPickImage,
                                   QWidget *parent)
    : ImportTextScreen(store, std::move(onSaved), autoPickImage, nullptr, nullptr, parent)
{ }

// A null ocr or pdfPicker is replaced by the desktop one, whose dialog has this screen as parent;
// the shorter constructor passes null for both.
ImportTextScreen::ImportTextScreen(LocalStore &store, std::function<void()> onSaved, bool autoPickImage,
                                   std::unique_ptr<OcrPlatform> ocr, std::unique_ptr<FilePicker> pdfPicker,
                                   QWidget *parent)
    : QWidget(parent)
    , autoPickImage(autoPickImage)
    , _store(store)
    , _onSaved(std::move(onSaved))
    , _ocr(std::make_unique<OcrService>(
          ocr ? std::move(ocr)
              : std::make_unique<DesktopOcrService>(
                  std::make_unique<DialogFilePicker>(this, QStringLiteral("Images")))))
    , _pdfPicker(pdfPicker ? std::move(pdfPicker)
                           : std::make_unique<DialogFilePicker>(this, QStringLiteral("PDF")))
{
    setAccessibleName(QStringLiteral("Import report"));
    _reading = new ReportPdfReading(this, *_pdfPicker, QStringLiteral("PDF read failed. Paste the text instead."));
    // A PDF read drives the screen through these two signals: this one sets _busy and the status,
    // and textRead delivers the text.
    connect(_reading, &ReportPdfReading::statusChanged, this, [this](const QString &status, bool busy) {
        _busy = busy;
        _status = status;
        _refresh();
    });
    connect(_reading, &ReportPdfReading::textRead, this, &ImportTextScreen::_pdfRead);

    auto *intro = new TextLabel(
        QStringLiteral(
            "Scan or paste a lab report. Matching uses your on-device catalogue — review before save."),
        TextRole::BodyMedium);
    intro->setWordWrap(true);

    _imageButton = new LumenaryButton(ButtonKind::Tonal, QStringLiteral("Open image"), Glyph::Image);
    connect(_imageButton, &QPushButton::clicked, this, &ImportTextScreen::fromGallery);
    _pdfButton = new LumenaryButton(ButtonKind::Tonal, QStringLiteral("PDF"), Glyph::PictureAsPdf);
    connect(_pdfButton, &QPushButton::clicked, this, &ImportTextScreen::fromPdf);
    _stopButton = new LumenaryButton(ButtonKind::Text, QStringLiteral("Stop reading"));
    connect(_stopButton, &QPushButton::clicked, this, &ImportTextScreen::stopReading);
    auto *roads = new QHBoxLayout;
    roads->setSpacing(12);
    roads->addWidget(_imageButton, 1);
    roads->addWidget(_pdfButton, 1);
    roads->addWidget(_stopButton);

    _statusLabel = new TextLabel(QString(), TextRole::BodySmall);
    _statusLabel->setWordWrap(true);

    _titleField = new TextField(QStringLiteral("Report title"));
    _titleField->setText(kDefaultTitle);

    _matchButton = new LumenaryButton(ButtonKind::Outlined, QStringLiteral("Match tests"));
    connect(_matchButton, &QPushButton::clicked, this, &ImportTextScreen::parse);
    _unread = new TextLabel(QString(), TextRole::BodySmall);
    _unread->setWordWrap(true);
    _unread->setTone(LumenaryColors::Token::Danger);
    _unread->hide();

    _summary = new TextLabel(QString(), TextRole::TitleLarge);
    auto *hint = new TextLabel(QStringLiteral("Uncheck anything that looks wrong before saving."),
                               TextRole::BodySmall);
    hint->setTone(LumenaryColors::Token::InkSubtle);
    auto *cards = new QWidget;
    _cardList = new QVBoxLayout(cards);
    _cardList->setContentsMargins(0, 0, 0, 0);
    _cardList->setSpacing(10);
    _saveButton = new LumenaryButton(ButtonKind::Filled, QString());
    connect(_saveButton, &QPushButton::clicked, this, &ImportTextScreen::save);
    _results = new QWidget;
    auto *results = new QVBoxLayout(_results);
    results->setContentsMargins(0, 8, 0, 0);
    results->setSpacing(8);
    results->addWidget(_summary);
    results->addWidget(hint);
    results->addSpacing(4);
    results->addWidget(cards);
    results->addSpacing(8);
    results->addWidget(_saveButton);

    // The widgets above are made without a parent; they get one, and with it an owner, once their
    // layouts are joined to this page.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 8, 32, 28);
    column->setSpacing(14);
    column->addWidget(new TextLabel(QStringLiteral("Import report"), TextRole::HeadlineMedium));
    column->addWidget(intro);
    column->addLayout(roads);
    column->addWidget(_statusLabel);
    column->addWidget(_titleField);
    column->addWidget(_buildTextField());
    column->addWidget(_matchButton, 0, Qt::AlignLeft);
    column->addWidget(_unread);
    column->addWidget(_results);
    column->addStretch(1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(pageScrollArea(content));

    // Comes last because it touches the buttons, labels and results built above, and gives the
    // save button its first text.
    _refresh();
}

// Child objects would otherwise be deleted by the QWidget base, after members such as _pdfPicker,
// which _reading was given by reference, are gone. Deleting it in the body comes before both.
ImportTextScreen::~ImportTextScreen()
{
    // A read still running stops, and its password dialog closes, while
    // everything it could reach of the screen is still whole.
    delete _reading;
}

QWidget *ImportTextScreen::_buildTextField()
{
    auto *box = new QFrame;
    box->setProperty("kind", QStringLiteral("textField"));
    auto *label = new TextLabel(QStringLiteral("Report text"), TextRole::BodySmall);
    label->setTone(LumenaryColors::Token::InkMuted);
    _textEdit = new QPlainTextEdit;
    _textEdit->setAccessibleName(QStringLiteral("Report text"));
    _textEdit->setFrameShape(QFrame::NoFrame);
    _textEdit->setTabChangesFocus(true);
    _textEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The field is between 8 and 16 text lines high. With a line spacing of 20 and a document
    // margin of 4, margins is 12 and the height runs from 172 to 332 pixels.
    const int line = _textEdit->fontMetrics().lineSpacing();
    const int margins = 2 * static_cast<int>(_textEdit->document()->documentMargin()) + 4;
    _textEdit->setMinimumHeight(8 * line + margins);
    _textEdit->setMaximumHeight(16 * line + margins);
    // The word boxes describe _wordsText only, so the first edit away from it drops them.
    // Comparing the text lets a change of formatting alone pass. Undoing an edit does not bring
    // the words back.
    connect(_textEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (_words && _textEdit->toPlainText() != _wordsText)
            _words.reset();
    });

    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 8, 8, 8);
    column->setSpacing(2);
    column->addWidget(label);
    column->addWidget(_textEdit);
    return box;
}

QString ImportTextScreen::title() const
{
    return _titleField->text();
}

QString ImportTextScreen::text() const
{
    return _textEdit->toPlainText();
}

// The pointers stay owned by _rows and are good only until the next match clears it.
QList<EditableMatch *> ImportTextScreen::rows() const
{
    QList<EditableMatch *> rows;
    for (const auto &row : _rows)
        rows.append(row.get());
    return rows;
}

// Counts ticks alone; a ticked row that is held back or has no value is counted too.
int ImportTextScreen::includedCount() const
{
    return static_cast<int>(
        std::count_if(_rows.begin(), _rows.end(), [](const auto &row) { return row->included; }));
}

void ImportTextScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!autoPickImage || _autoPicked)
        return;
    // After the first frame, so the page is on screen behind the picker.
    QTimer::singleShot(0, this, [this] {
        // _autoPicked is set here and not when the timer is started, so a screen hidden before the
        // timer fires tries again at its next show. If two shows queue two timers, the second
        // finds the flag set.
        if (_autoPicked || !isVisible())
            return;
        _autoPicked = true;
        fromGallery();
    });
}

void ImportTextScreen::_setText(const QString &text, const std::optional<QList<WordBox>> &words)
{
    // setPlainText emits textChanged before it returns, while _wordsText is still the old text.
    // Words assigned before that call would be dropped by the handler, so they are set after it.
    _words.reset();
    _textEdit->setPlainText(text);
    _words = words;
    _wordsText = text;
}

void ImportTextScreen::fromGallery()
{
    if (_busy)
        return;
    // The screen may be deleted while the picker or the recognition runs, so self is tested after
    // those calls before a member is touched.
    const QPointer<ImportTextScreen> self(this);
    std::optional<PickedImage> image;
    try {
        image = _ocr->pickImage();
    } catch (const std::exception &error) {
        // A failed pick is only logged. _busy has not been set yet, so there is nothing to undo.
        logFailure("picking an image", error);
        return;
    }
    if (!self || !image)
        return;
    // Set only once an image is chosen, so cancelling leaves the buttons and the status as they
    // were.
    _busy = true;
    _status = QStringLiteral("Reading text on this device…");
    _refresh();

    std::optional<OcrExtractResult> result;
    try {
        result = _ocr->recognizeXFileDetailed(*image);
    } catch (const OcrException &error) {
        // Logging uses only the exception, so it can come before the test of self.
        qDebug().noquote() << "ocr:" << ocrFailKindText(error.kind()) << error.message();
        if (!self)
            return;
        _busy = false;
        _status = ocrFailureStatus(error);
        _refresh();
        return;
    } catch (const std::exception &error) {
        qDebug().noquote() << "ocr: recognize failed" << typeid(error).name() << ":" << error.what();
        if (!self)
            return;
        _busy = false;
        _status = kCannotReadImage;
        _refresh();
        return;
    }
    if (!self)
        return;
    // Text of blanks alone counts as none. The field keeps what it held, so pasted text survives a
    // failed photo.
    if (!result || trim(result->text).isEmpty()) {
        // The text in the field is not the image's: its words would mislead.
        _words.reset();
        _busy = false;
        _status = QStringLiteral("No text found. Try a clearer photo or paste the values.");
        _refresh();
        return;
    }
    _setText(result->text, result->boxes);
    // Must be cleared before parse, which returns at once while _busy is set.
    _busy = false;
    _status = QStringLiteral("Text extracted on-device. Review matches before saving.");
    _refresh();
    parse();
}

void ImportTextScreen::fromPdf()
{
    if (_busy)
        return;
    // Returns no result here: progress comes through statusChanged, and the text through textRead
    // to _pdfRead.
    _reading->start();
}

void ImportTextScreen::stopReading()
{
    // Changes no state of the screen itself; _busy and the status follow what _reading reports.
    _reading->stop();
}

void ImportTextScreen::_pdfRead(const PickedReportPdf &pdf)
{
    _setText(pdf.read.text, pdf.read.wordBoxes);
    // The file name becomes the title only while the field is blank or holds the default, so a
    // title the user typed is kept.
    const QString title = trim(_titleField->text());
    if (title.isEmpty() || title == kDefaultTitle)
        _titleField->setText(withoutPdfExtension(pdf.file.name));
    // Cleared here whatever statusChanged last reported, since parse would otherwise do nothing.
    _busy = false;
    _status = QStringLiteral("PDF text extracted on-device. Review matches before saving.");
    _refresh();
    parse();
}

void ImportTextScreen::parse()
{
    if (_busy || _saving)
        return;
    _busy = true;
    _refresh();
    // The success callback keeps this copy, so the hints in _applyMatches are judged on the text
    // that was matched, even if the field is edited meanwhile.
    const QString text = _textEdit->toPlainText();
    // Exactly the two callbacks end the busy state set above: _applyMatches on success and
    // _matchingFailed on an error. Until one runs, save is refused as well.
    matchReportText(
        this, _store, text, _words,
        [this, text](const LabReportReading &reading, const std::shared_ptr<const LabTextCatalog> &catalog) {
            _applyMatches(reading, text, catalog);
        },
        [this](const std::exception &error) { _matchingFailed(error); });
}

// The rows and cards of an earlier match stay, because only _applyMatches replaces them.
void ImportTextScreen::_matchingFailed(const std::exception &error)
{
    logFailure("matching", error);
    _busy = false;
    _refresh();
    SnackBar::show(this, QStringLiteral("Could not match tests: ") + QString::fromUtf8(error.what()));
}

void ImportTextScreen::_applyMatches(const LabReportReading &reading, const QString &text,
                                     const std::shared_ptr<const LabTextCatalog> &catalog)
{
    const QList<ParsedLabLine> &lines = reading.lines;
    std::optional<QString> diagnostic;
    QString message;
    // With no lines matched, the text is searched for a likely cause, and the footer test wins if
    // both hold. A cause found goes to the status and the snack bar; the general message goes to
    // the snack bar alone, leaving the status as it was.
    if (lines.isEmpty()) {
        if (ocrLooksLikeFooterWithoutResults(text))
            diagnostic = QStringLiteral(
                "Looks like a report footer (address / page number), not the results table — reframe the "
                "photo or import the PDF.");
        else if (ocrLooksLikeLabelsWithoutValues(text))
            diagnostic
                = QStringLiteral("Couldn't find numbers next to test names — try a flatter photo or PDF.");
        message = diagnostic.value_or(
            QStringLiteral("No known tests matched. Check spelling or enter the panel manually."));
    }
    // The cards edit the old rows; they go first.
    _clearCards();
    _rows.clear();
    for (const ParsedLabLine &line : lines)
        _rows.push_back(EditableMatch::fromLine(line, _store, catalog));
    // Linking compares rows with each other, so it waits until all are made. Each row has its own
    // allocation, so the pointers it stores stay good however _rows grows. It also settles the
    // ticks, which the cards then show.
    linkRowsOfOneTest(rows());
    // A value left out is named, so the line does not vanish from the count.
    const QString unread = unreadLinesNote(reading.unread);
    _unread->setText(unread);
    _unread->setVisible(!unread.isEmpty());
    _busy = false;
    if (diagnostic)
        _status = diagnostic;
    _rebuildCards();
    _refresh();
    if (!message.isEmpty())
        SnackBar::show(this, message);
}

void ImportTextScreen::_clearCards()
{
    // Later: the card whose signal started this may be on the stack.
    for (ReviewRowCard *card : std::as_const(_cards)) {
        // Hidden at once, as the card stays in the layout until the event loop deletes it.
        card->hide();
        card->deleteLater();
    }
    _cards.clear();
}

void ImportTextScreen::_rebuildCards()
{
    _clearCards();
    // Each card edits its row by reference, so the rows must stay in place while the cards are in
    // use.
    for (const auto &row : _rows) {
        auto *card = new ReviewRowCard(*row, ReviewRowCard::Style::ReadOnly);
        // Ticking a row can untick another row of its test.
        connect(card, &ReviewRowCard::changed, this, [this] {
            for (ReviewRowCard *shown : std::as_const(_cards))
                shown->showRow();
            _refresh();
        });
        _cardList->addWidget(card);
        _cards.append(card);
    }
}

void ImportTextScreen::save()
{
    if (_busy || _saving)
        return;
    const std::optional<QString> profileId = _store.activeProfileId();
    // Without an active profile or a ticked row the call ends with no message and no change.
    if (!profileId || includedCount() == 0)
        return;
    const QPointer<ImportTextScreen> self(this);
    // Blocks a second save and a new match, which would replace the rows being stored.
    _saving = true;
    _refresh();
    SavedPanels saved;
    try {
        const QString text = _textEdit->toPlainText();
        const QDateTime now = _store.clock().now();
        // Read as the review screen reads them, with the words while the text is theirs.
        const LabReportDates dates = readReportDates(text, _words.value_or(QList<WordBox>()), now);
        // The primary date wins, then the reported one, then the present time: a report with only
        // a reported date of 3 May is stored under 3 May.
        const QDateTime date = dates.primary.value_or(dates.reported.value_or(now));
        saved = saveReviewedPanels(_store, *profileId, date, _titleField->text(),
                                   groupRowsByPanel(_store, rows()));
    } catch (const std::exception &error) {
        // Nothing was stored: the rows stay, to save again.
        logFailure("saving panels", error);
        // The failure is logged first because that needs nothing of the screen; the lines below
        // do.
        if (!self)
            return;
        _saving = false;
        _refresh();
        SnackBar::show(this, QStringLiteral("Could not save panels: ") + QString::fromUtf8(error.what()));
        return;
    }
    if (!self)
        return;
    _saving = false;
    // Ticked rows are not always saveable, so a save can store nothing. The screen then stays open
    // with its rows, and _onSaved is not called.
    if (saved.count == 0) {
        _refresh();
        SnackBar::show(this, QStringLiteral("Nothing was saved."));
        return;
    }
    SnackBar::show(this, savedMessage(saved));
    if (_onSaved)
        _onSaved();
    // The callback may have deleted the screen, so self is tested once more.
    if (self)
        _close();
}

void ImportTextScreen::_close()
{
    // The route is looked up after the signal, so a slot on closed must not delete the screen
    // directly. Off a route, the signal is all that happens.
    Q_EMIT closed();
    if (Route *route = PageRoute::of(this))
        route->finish();
}

void ImportTextScreen::_refresh()
{
    _imageButton->setEnabled(!_busy);
    _pdfButton->setEnabled(!_busy);
    // Asks _reading and not _busy, so the button shows for a PDF read but not for an image read or
    // matching.
    _stopButton->setVisible(_reading->isReading());
    _matchButton->setEnabled(!_busy && !_saving);
    _matchButton->setText(_busy ? QStringLiteral("Working…") : QStringLiteral("Match tests"));
    _statusLabel->setVisible(_status.has_value());
    _statusLabel->setText(_status.value_or(QString()));

    const int rowCount = static_cast<int>(_rows.size());
    const int included = includedCount();
    // A save stores one value a test: the second of a test is said before.
    const ReviewSaveCounts counts = countReviewSave({ ReviewPanelGroup { {}, {}, rows() } });
    _results->setVisible(rowCount > 0);
    // With five rows and four ticked this reads "4 of 5 kept"; a note on duplicates follows when a
    // test would be stored twice.
    QString summary = QStringLiteral("%1 of %2 kept").arg(included).arg(rowCount);
    if (counts.duplicates > 0)
        summary += kDot + duplicatesNote(counts.duplicates);
    _summary->setText(summary);
    // The label counts the values a save would store, not the ticks: "Save 1 value", "Save 3
    // values".
    if (counts.values == 0)
        _saveButton->setText(QStringLiteral("Nothing selected"));
    else
        _saveButton->setText(QStringLiteral("Save %1 value%2")
                                 .arg(counts.values)
                                 .arg(counts.values == 1 ? QString() : QStringLiteral("s")));
    _saveButton->setEnabled(included > 0 && !_busy && !_saving);
}

} // namespace corvane
