#pragma once

#include "data/models.h"
#include "data/panel_catalog.h"
#include "lab_report_read.h"
#include "word_box.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWidget;

namespace corvane {

class LocalStore;
struct EditableMatch;

// The steps of turning extracted report text into reviewed, stored panels
// that the review and import screens share.

// With 4 or more word boxes the layout pipeline reads the report; with fewer
// (or none) the cleaned text goes through the line matcher.
bool takesWordBoxPath(const std::optional<QList<WordBox>> &boxes);

// Reads report text and its dates (readLabReport) on a worker thread, with
// the catalogue open there on its own connection; the UI keeps answering.
// The reading reaches the owner later on the UI thread, never at once, and
// nothing reaches an owner that is gone. A failure of the reading, or of what
// onMatched does with it, goes to onFailed.
// The reading, and the tables it was read with (which edits are checked
// against afterwards).
using MatchedReport
    = std::function<void(const LabReportReading &, const std::shared_ptr<const LabTextCatalog> &)>;
void matchReportText(QObject *owner, LocalStore &store, const QString &text,
                     const std::optional<QList<WordBox>> &boxes, const MatchedReport &onMatched,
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
    int count = 0; // reports
    int values = 0; // values across them
    std::optional<ReportRecord> first {};
    // The codes of the panels stored, in order.
    QStringList panelCodes {};
    bool fileKept = false;
};

// The report's own file, kept with the first report a save stores.
struct ReportFile
{
    QByteArray bytes {};
    QString mime {};
    QString name {};
};

// The saveable rows a save stores (the first row of a code wins); the other
// ticked rows of a code already taken are duplicates and are not stored.
// Panels counts the groups left with a value to store: one report each.
struct ReviewSaveCounts
{
    int values = 0;
    int duplicates = 0;
    int panels = 0;
};
ReviewSaveCounts countReviewSave(const QList<ReviewPanelGroup> &groups);
// "1 duplicate not saved", "3 duplicates not saved".
QString duplicatesNote(int duplicates);

// Stores one report per group with its saveable rows (the first row of a
// code wins), titled "<title> · <panel>", or the panel name alone when the
// title is blank or the default "Imported report", and keeps `file`,
// encrypted, with the first of them: all in one transaction. Groups without
// a saveable row store nothing. When any write fails nothing is stored and
// the failure passes on.
SavedPanels saveReviewedPanels(LocalStore &store, const QString &profileId, const QDateTime &collectedAt,
                               const QString &title, const QList<ReviewPanelGroup> &groups,
                               const std::optional<ReportFile> &file = std::nullopt);

// "Saved 5 values in 2 panels": what the save stored.
QString savedMessage(const SavedPanels &saved);

// What reading a picked PDF on this device gave.
struct PdfReportText
{
    // The report text before its clean-up (page markers and dates kept).
    QString text {};
    std::optional<QList<WordBox>> wordBoxes {};
};

// "1 value not read as printed, left out: <line>": the lines of a known
// test whose value could not be read as printed; empty without any.
QString unreadLinesNote(const QStringList &unread);

// The file name without a final ".pdf" in any letter case.
QString withoutPdfExtension(const QString &name);

// "DD-MM-YYYY".
QString reviewDateText(const QDateTime &when);

} // namespace corvane
