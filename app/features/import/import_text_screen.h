#pragma once

#include "data/models.h"
#include "word_box.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPlainTextEdit;
class QVBoxLayout;

namespace corvane {

class FilePicker;
class LocalStore;
class LumenaryButton;
class OcrPlatform;
class OcrService;
class ReportPdfReading;
class ReviewRowCard;
class TextField;
class TextLabel;
struct EditableMatch;
struct LabReportReading;
struct LabTextCatalog;
struct PickedReportPdf;

// The text road of report import: the user pastes a report's text, or reads
// it from a PDF or an image, matches it against the catalogue, unticks what
// looks wrong and stores one report per panel. Values and units stay as
// matched; nothing of the file is kept.
class ImportTextScreen : public QWidget
{
    Q_OBJECT

public:
    // With `autoPickImage` the image picker opens once the screen first shows.
    ImportTextScreen(LocalStore &store, std::function<void()> onSaved, bool autoPickImage,
                     QWidget *parent = nullptr);
    // With the given image recognition and PDF picker (the desktop's when null).
    ImportTextScreen(LocalStore &store, std::function<void()> onSaved, bool autoPickImage,
                     std::unique_ptr<OcrPlatform> ocr, std::unique_ptr<FilePicker> pdfPicker,
                     QWidget *parent = nullptr);
    ~ImportTextScreen() override;

    const bool autoPickImage;

    void fromGallery();
    // Reads a chosen PDF on a worker, then matches its text; the screen
    // answers meanwhile.
    void fromPdf();
    // Ends a PDF read that runs; the form stays as it was.
    void stopReading();
    // Matches the report text; nothing while reading or matching.
    void parse();
    // Stores the ticked rows; nothing without an active profile or a tick.
    void save();

    // State the tests look at.
    bool isBusy() const { return _busy; }
    bool isSaving() const { return _saving; }
    std::optional<QString> status() const { return _status; }
    QString title() const;
    QString text() const;
    bool hasWordBoxes() const { return _words.has_value(); }
    QList<EditableMatch *> rows() const;
    int includedCount() const;
    QList<ReviewRowCard *> cards() const { return _cards; }

    TextField *titleField() const { return _titleField; }
    QPlainTextEdit *textEdit() const { return _textEdit; }
    LumenaryButton *matchButton() const { return _matchButton; }
    LumenaryButton *saveButton() const { return _saveButton; }
    LumenaryButton *imageButton() const { return _imageButton; }
    LumenaryButton *pdfButton() const { return _pdfButton; }
    // Shown only while a PDF is being read.
    LumenaryButton *stopReadingButton() const { return _stopButton; }
    TextLabel *summaryLabel() const { return _summary; }
    // The lines of a known test whose value was left out as unreadable.
    TextLabel *unreadLabel() const { return _unread; }

Q_SIGNALS:
    // The screen is done; its route closes with it.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_buildTextField();
    void _setText(const QString &text, const std::optional<QList<WordBox>> &words);
    void _pdfRead(const PickedReportPdf &pdf);
    void _applyMatches(const LabReportReading &reading, const QString &text,
                       const std::shared_ptr<const LabTextCatalog> &catalog);
    void _matchingFailed(const std::exception &error);
    void _clearCards();
    void _rebuildCards();
    void _refresh();
    void _close();

    LocalStore &_store;
    const std::function<void()> _onSaved;
    std::unique_ptr<OcrService> _ocr;
    std::unique_ptr<FilePicker> _pdfPicker;
    ReportPdfReading *_reading = nullptr;

    // The word boxes of the last PDF or image read, while the report text is
    // still the text that read gave: pasted text is never matched against an
    // earlier file's words.
    std::optional<QList<WordBox>> _words;
    QString _wordsText;
    std::vector<std::unique_ptr<EditableMatch>> _rows;
    bool _busy = false;
    bool _saving = false;
    std::optional<QString> _status;
    bool _autoPicked = false;

    LumenaryButton *_imageButton = nullptr;
    LumenaryButton *_pdfButton = nullptr;
    LumenaryButton *_stopButton = nullptr;
    TextLabel *_statusLabel = nullptr;
    TextField *_titleField = nullptr;
    QPlainTextEdit *_textEdit = nullptr;
    LumenaryButton *_matchButton = nullptr;
    QWidget *_results = nullptr;
    TextLabel *_unread = nullptr;
    TextLabel *_summary = nullptr;
    QVBoxLayout *_cardList = nullptr;
    QList<ReviewRowCard *> _cards;
    LumenaryButton *_saveButton = nullptr;
};

} // namespace corvane
