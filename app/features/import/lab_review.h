#pragma once

#include "data/models.h"
#include "data/panel_catalog.h"
#include "word_box.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace corvane {

class LocalStore;
struct EditableMatch;
struct PickedFile;

// The steps of turning extracted report text into reviewed, stored panels
// that the review and import screens share.

// With 4 or more word boxes the layout pipeline reads the report; with fewer
// (or none) the cleaned text goes through the line matcher.
bool takesWordBoxPath(const std::optional<QList<WordBox>> &boxes);

// Matches report text: through the word boxes with 4 or more, else through
// the line matcher on the text cleaned off the UI thread. The lines reach
// the owner on the UI thread (at once on the box path), and nothing reaches
// an owner that is gone. A failure of the matcher, or of what onMatched does
// with the lines, goes to onFailed.
void matchReportText(QObject *owner, LocalStore &store, const QString &text,
                     const std::optional<QList<WordBox>> &boxes,
                     const std::function<void(const QList<ParsedLabLine> &)> &onMatched,
                     const std::function<void(const std::exception &)> &onFailed);

// Lines that need review first, then unscored and unrecognised ones, then
// those accepted outright; a higher score first within each. Stable.
void sortForReview(QList<ParsedLabLine> &lines);

// The rows of one catalogue panel, in row order.
struct ReviewPanelGroup
{
    QString panelCode {};
    QString panelName {};
    QList<EditableMatch *> rows {};
};

// Puts each row into the panel that holds its code, panels in the given
// order; panels that got no row are left out, and so are rows no panel holds.
QList<ReviewPanelGroup> groupRowsByPanel(const QList<PanelGroup> &panels, const QList<EditableMatch *> &rows);

// The catalogue's panels for the rows (groupParameterCodesByPanel), then
// groupRowsByPanel. Empty without rows.
QList<ReviewPanelGroup> groupRowsByPanel(LocalStore &store, const QList<EditableMatch *> &rows);

// What one save stored.
struct SavedPanels
{
    int count = 0;
    std::optional<ReportRecord> first {};
    // The codes of the panels stored, in order.
    QStringList panelCodes {};
};

// Stores one report per group with its saveable rows (the first row of a
// code wins), titled "<title> · <panel>", or the panel name alone when the
// title is blank or the default "Imported report". Groups without a saveable
// row store nothing. Throws what the store throws; the reports stored before
// the failure stay, and `saved` tells which they are.
void saveReviewedPanels(LocalStore &store, const QString &profileId, const QDateTime &collectedAt,
                        const QString &title, const QList<ReviewPanelGroup> &groups, SavedPanels &saved);

// What reading a picked PDF on this device gave. Throws what extraction throws.
struct PdfReportText
{
    // The report text before its clean-up (page markers and dates kept);
    // empty when the PDF gave none.
    QString text {};
    std::optional<QList<WordBox>> wordBoxes {};
    // Why there is no text, as the status line says it.
    std::optional<QString> failure {};
};

// Extracts the file's text, asking over `context` for the password of a
// protected file.
PdfReportText readReportPdf(QWidget *context, const PickedFile &file);

// The file name without a final ".pdf" in any letter case.
QString withoutPdfExtension(const QString &name);

// "DD-MM-YYYY".
QString reviewDateText(const QDateTime &when);

} // namespace corvane
