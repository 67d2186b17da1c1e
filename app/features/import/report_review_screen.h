#pragma once

#include "features/import/lab_review.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;

namespace corvane {

class Chip;
class FilePicker;
class LocalStore;
class LumenaryButton;
class PdfTextExtractor;
class ReportPdfReading;
class ReportPreviewPane;
class ReviewDateField;
class ReviewEntryList;
class TextField;
class TextLabel;
struct EditableMatch;
struct PickedReportPdf;

// The PDF road of report import: the user picks a report, its text is read
// on this device (asking for the password of a protected file), matched to
// the catalogue and shown as editable rows by panel beside a preview of the
// text. Saving stores one report per panel and keeps the PDF, encrypted,
// with the first of them.
class ReportReviewScreen : public QWidget
{
    Q_OBJECT

public:
    // `onSaved` runs once after a save stored something, before the screen
    // closes. The PDF is chosen with Qt's file dialog, and read by the
    // default extractor unless one is given.
    ReportReviewScreen(LocalStore &store, std::function<void()> onSaved, QWidget *parent = nullptr);
    ReportReviewScreen(LocalStore &store, std::function<void()> onSaved, std::unique_ptr<FilePicker> picker,
                       std::shared_ptr<const PdfTextExtractor> extractor = nullptr, QWidget *parent = nullptr);
    ~ReportReviewScreen() override;

    // Reads a chosen PDF on a worker, then matches its text; the screen
    // answers meanwhile. Nothing while busy.
    void pickPdf();
    // Ends a PDF read that runs; what the screen showed before stays.
    void stopReading();
    // Stores the included rows; nothing without an active profile or while busy.
    void save();
    void pickCollectedDate();

    // State the tests look at.
    QString title() const { return _title; }
    bool isBusy() const { return _busy; }
    std::optional<QString> status() const { return _status; }
    QString previewText() const { return _previewText; }
    std::optional<QDateTime> collectedAt() const { return _collectedAt; }
    std::optional<QString> dateLabel() const { return _dateLabel; }
    std::optional<int> pageFilter() const;
    QList<EditableMatch *> rows() const;
    const QList<ReviewPanelGroup> &groups() const { return _groups; }
    // The values a save would store, and the ticked rows it would leave out
    // as second rows of a test.
    int includedCount() const;
    int duplicateCount() const;

    // Views the tests look at.
    LumenaryButton *saveButton() const { return _saveButton; }
    LumenaryButton *cancelButton() const { return _cancelButton; }
    // Shown only while a PDF is being read.
    LumenaryButton *stopReadingButton() const { return _stopButton; }
    LumenaryButton *dateButton() const;
    TextField *titleField() const { return _titleField; }
    TextLabel *subtitleLabel() const { return _subtitle; }
    TextLabel *summaryLabel() const { return _summary; }
    // What is left out: unticked rows, and second rows of a test.
    TextLabel *summaryNoteLabel() const { return _summaryRest; }
    TextLabel *dateValueLabel() const;
    TextLabel *dateNoteLabel() const;
    ReportPreviewPane *previewPane() const { return _preview; }
    QList<Chip *> pageChips() const;
    // The list's headings and row cards made so far, in display order.
    QList<QWidget *> listEntries() const;
    // "Matching…", an empty-list message, or empty while entries show.
    QString listMessage() const;

Q_SIGNALS:
    // The screen is done (cancelled or saved); its route closes with it.
    void closed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildHeader();
    QWidget *_buildMatchedPane();

    void _pdfRead(const PickedReportPdf &pdf);
    void _parse(const QString &text, const std::optional<QList<WordBox>> &boxes);
    void _applyMatches(const QString &text, const LabReportReading &reading,
                       const std::shared_ptr<const LabTextCatalog> &catalog);
    void _rebuildPanelGroups();
    void _applyDates(const LabReportDates &dates);
    QString _statusAfterMatching(const QList<ParsedLabLine> &lines, const QString &text) const;
    // The picked PDF's content as it was reviewed; none when it cannot be read.
    std::optional<ReportFile> _reviewedFile() const;
    // A read or matching that broke down leaves nothing of an earlier report
    // to save: its rows beside another file's text could store the wrong file.
    void _readFailed();
    void _close();

    // Brings every count, label, button and the preview up to date with the state.
    void _showState();
    QList<const EditableMatch *> _constRows() const;
    std::optional<QString> _profileName() const;

    LocalStore &_store;
    const std::function<void()> _onSaved;
    std::unique_ptr<FilePicker> _picker;
    ReportPdfReading *_reading = nullptr;

    QString _title = QStringLiteral("Imported report");
    std::vector<std::unique_ptr<EditableMatch>> _rows;
    QList<ReviewPanelGroup> _groups;
    bool _busy = false;
    std::optional<QString> _status;
    QString _previewText;
    bool _showAllPages = true;
    std::optional<QDateTime> _collectedAt;
    std::optional<QString> _dateLabel;
    QString _pdfPath;
    QByteArray _pdfBytes;
    std::optional<QString> _pdfName;

    TextLabel *_subtitle = nullptr;
    TextLabel *_statusLabel = nullptr;
    LumenaryButton *_cancelButton = nullptr;
    LumenaryButton *_saveButton = nullptr;
    LumenaryButton *_stopButton = nullptr;
    ReportPreviewPane *_preview = nullptr;
    // Title and date side by side where the pane is wide, else stacked.
    QBoxLayout *_fields = nullptr;
    QWidget *_matchedPane = nullptr;
    TextField *_titleField = nullptr;
    ReviewDateField *_dateField = nullptr;
    TextLabel *_summary = nullptr;
    TextLabel *_summaryRest = nullptr;
    ReviewEntryList *_list = nullptr;
};

} // namespace corvane
