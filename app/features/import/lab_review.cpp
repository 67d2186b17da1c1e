/*
 * Turns report text into stored reports: a worker thread matches the text, the lines are ordered
 * for review, the rows are grouped by catalogue panel, and each group with something to store
 * becomes one report. Control returns to the owner's thread between the matching and the rest.
 * countReviewSave and storePanels walk the groups in the same order and let the first saveable row
 * of a code win, so their loops must change together or the counts will differ from what is
 * stored. The last functions only build text.
 */
#include "features/import/lab_review.h"

#include "data/catalog_cache.h"
#include "data/corvane_database.h"
#include "data/lab_catalog_tables.h"
#include "data/local_store.h"
#include "data/store_transaction.h"
#include "ecma_regex.h"
#include "features/import/editable_match.h"
#include "platform/clock.h"
#include "text_util.h"
#include "widgets/date_text.h"
#include "widgets/typed_value.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFutureWatcher>
#include <QSet>
#include <QtConcurrent>

#include <algorithm>
#include <memory>

namespace corvane {

namespace {

// A lower rank sorts earlier. A missing status and any string other than the two tested share the
// middle rank, so a new status value needs its own case to move from there.
int reviewRank(const std::optional<QString> &status)
{
    if (status == QLatin1String("review"))
        return 0;
    if (status == QLatin1String("autoAccept"))
        return 2;
    return 1;
}

} // namespace

bool takesWordBoxPath(const std::optional<QList<WordBox>> &boxes)
{
    return boxes && boxes->size() >= 4;
}

namespace {

// A reading and the tables it was read with, or why there is none: no
// exception crosses the thread.
struct WorkerReading
{
    LabReportReading reading;
    std::shared_ptr<const LabTextCatalog> catalog;
    // Check this before using the other members: when it is set, catalog is null and reading may
    // be default or already filled.
    std::optional<std::string> failure;
};

} // namespace

void matchReportText(QObject *owner, LocalStore &store, const QString &text,
                     const std::optional<QList<WordBox>> &boxes, const MatchedReport &onMatched,
                     const std::function<void(const std::exception &)> &onFailed)
{
    // The worker reads the catalogue on a connection of its own. The watcher
    // dies with its owner, and the result with it.
    const QString catalogFile = store.catalogDb() ? store.catalogHost().cacheFile() : QString();
    // Taken on the calling thread, like the file name above, so that the worker never touches the
    // store.
    const QDateTime now = store.clock().now();
    auto *watcher = new QFutureWatcher<WorkerReading>(owner);
    // Connected before setFuture below, so that a worker that ends quickly cannot finish unheard.
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, onMatched, onFailed] {
        // Deferred because the watcher is the sender of the signal being handled, and its result
        // is still read on the next line.
        watcher->deleteLater();
        const WorkerReading done = watcher->result();
        try {
            // Thrown again inside the try, so that a worker failure and an exception from
            // onMatched end in the same handler.
            if (done.failure)
                throw std::runtime_error(*done.failure);
            onMatched(done.reading, done.catalog);
        } catch (const std::exception &error) {
            onFailed(error);
        }
    });
    // All captures are copies: the worker may still run after the caller's references, or the
    // owner itself, are gone.
    watcher->setFuture(QtConcurrent::run([catalogFile, text, boxes, now] {
        WorkerReading done;
        try {
            if (catalogFile.isEmpty())
                throw std::runtime_error("The catalogue is closed.");
            Database catalog = openCorvaneDatabase(catalogFile, { .readOnly = true });
            CatalogCache cache;
            LabCatalogTables tables(catalog, cache);
            done.reading = readLabReport(tables, text, boxes, now);
            // An object of its own, because tables, cache and connection all end with this block
            // while the receiver goes on using the catalogue.
            done.catalog = std::make_shared<const LabTextCatalog>(tables.textCatalog());
        } catch (const std::exception &error) {
            done.failure = error.what();
        }
        return done;
    }));
}

void sortForReview(QList<ParsedLabLine> &lines)
{
    // For example, autoAccept 0.9, no status, review 0.4 and review 0.7 come out as review 0.7,
    // review 0.4, no status, autoAccept 0.9. A missing score counts as 0.
    std::stable_sort(lines.begin(), lines.end(), [](const ParsedLabLine &a, const ParsedLabLine &b) {
        const int rankA = reviewRank(a.status);
        const int rankB = reviewRank(b.status);
        if (rankA != rankB)
            return rankA < rankB;
        return a.score.value_or(0) > b.score.value_or(0);
    });
}

QList<ReviewPanelGroup> groupRowsByPanel(const QList<PanelGroup> &panels, const QList<EditableMatch *> &rows)
{
    QList<ReviewPanelGroup> groups;
    // One group for each panel, even if it stays empty, keeps groups[i] in step with panels.at(i)
    // in the loop below; that is why empty groups go only at the end.
    for (const PanelGroup &panel : panels)
        groups.append({ panel.panelCode, panel.panelName, {} });
    for (EditableMatch *row : rows) {
        for (qsizetype i = 0; i < panels.size(); ++i) {
            if (panels.at(i).parameterCodes.contains(row->code)) {
                groups[i].rows.append(row);
                // A code listed by two panels goes to the earlier one only, so a row never appears
                // in two groups.
                break;
            }
        }
    }
    groups.removeIf([](const ReviewPanelGroup &group) { return group.rows.isEmpty(); });
    return groups;
}

QList<ReviewPanelGroup> groupRowsByPanel(LocalStore &store, const QList<EditableMatch *> &rows)
{
    if (rows.isEmpty())
        return {};
    QStringList codes;
    for (const EditableMatch *row : rows)
        codes.append(row->code);
    return groupRowsByPanel(store.groupParameterCodesByPanel(codes), rows);
}

// The set of taken codes spans all groups. With codes A, A, B in one group and B in the next, all
// saveable, this gives 2 values, 2 duplicates and 1 panel, as the second group adds nothing new.
ReviewSaveCounts countReviewSave(const QList<ReviewPanelGroup> &groups)
{
    ReviewSaveCounts counts;
    QSet<QString> taken;
    for (const ReviewPanelGroup &group : groups) {
        const int before = counts.values;
        for (const EditableMatch *row : group.rows) {
            // Tested before the code is marked as taken, so a row that cannot be saved does not
            // block a later saveable row of the same code.
            if (!row->isSaveable())
                continue;
            if (taken.contains(row->code)) {
                ++counts.duplicates;
                continue;
            }
            taken.insert(row->code);
            ++counts.values;
        }
        if (counts.values > before)
            ++counts.panels;
    }
    return counts;
}

QString duplicatesNote(int duplicates)
{
    return duplicates == 1 ? QStringLiteral("1 duplicate not saved")
                           : QStringLiteral("%1 duplicates not saved").arg(duplicates);
}

namespace {

// Every panel and the reference to the file written ahead, in one transaction.
SavedPanels storePanels(LocalStore &store, const QString &profileId, const QDateTime &collectedAt,
                        const QString &title, const QList<ReviewPanelGroup> &groups,
                        const std::optional<ReportFile> &file, const std::optional<StoredBlob> &blob)
{
    const QString prefix = trim(title);
    // The comparison ignores case and outer spaces: " Imported Report " also leaves the panel name
    // alone as the title.
    const bool usePrefix = !prefix.isEmpty() && prefix.toLower() != QLatin1String("imported report");
    SavedPanels saved;
    inStoreTransaction(store, [&] {
        QSet<QString> taken;
        for (const ReviewPanelGroup &group : groups) {
            QList<ManualObservationInput> inputs;
            for (const EditableMatch *row : group.rows) {
                // The same two tests as in countReviewSave, with the set again shared by all
                // groups.
                if (!row->isSaveable() || taken.contains(row->code))
                    continue;
                taken.insert(row->code);
                const RefRangeSnapshot range = row->range.snapshot();
                ManualObservationInput input;
                input.parameterCode = row->code;
                // As the field reads it: what prints nothing is never stored.
                input.valueReported = typedValueText(row->value);
                input.unitReported = typedValueText(row->unit);
                input.refLow = range.low;
                input.refHigh = range.high;
                input.refBands = range.bands;
                input.flag = row->printedFlag;
                input.source = QStringLiteral("manual");
                inputs.append(input);
            }
            if (inputs.isEmpty())
                continue;
            const QString reportTitle = usePrefix ? prefix + kDot + group.panelName : group.panelName;
            const std::optional<ReportRecord> report = store.addManualPanel(
                collectedAt, profileId, reportTitle, inputs, std::nullopt, QStringLiteral("import"));
            // A panel for which the store returns no report is left out of the counts and codes,
            // and cannot become the one that carries the file.
            if (!report)
                continue;
            ++saved.count;
            saved.values += int(inputs.size());
            saved.panelCodes.append(group.panelCode);
            if (!saved.first)
                saved.first = report;
        }
        // Needs a stored report to attach to. fileKept tells saveReviewedPanels that the blob now
        // has a reference and must stay.
        if (saved.first && file && blob) {
            store.addAttachmentRow(*blob, QStringLiteral("report"), saved.first->id, file->mime, file->name);
            saved.fileKept = true;
        }
    });
    return saved;
}

} // namespace

SavedPanels saveReviewedPanels(LocalStore &store, const QString &profileId, const QDateTime &collectedAt,
                               const QString &title, const QList<ReviewPanelGroup> &groups,
                               const std::optional<ReportFile> &file)
{
    // Blob files are named by their content's hash and shared by every
    // attachment of that content: a save that stores no reference to the
    // PDF takes back its file only when the save wrote it.
    const bool withFile = file && !file->bytes.isEmpty();
    const QString blob = withFile
        ? QString::fromLatin1(QCryptographicHash::hash(file->bytes, QCryptographicHash::Sha256).toHex())
        : QString();
    // Has to be asked before storeBlob runs; afterwards the file would be there either way, and a
    // blob that other attachments use could be removed.
    const bool blobWasThere = withFile && store.blobFolder().contains(blob);
    const auto takeBackBlob = [&] {
        if (!withFile || blobWasThere)
            return;
        try {
            // A failure here is only logged, so that it cannot replace the exception that
            // saveReviewedPanels is about to pass on.
            store.discardUnsavedBlob(blob);
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Corvane: could not remove an unsaved report file:")
                               << error.what();
        }
    };
    SavedPanels saved;
    try {
        // Encrypted and written before the transaction, which holds the
        // vault's write lock and so takes only the rows.
        const std::optional<StoredBlob> stored = withFile ? std::optional(store.storeBlob(file->bytes)) : std::nullopt;
        saved = storePanels(store, profileId, collectedAt, title, groups, file, stored);
    } catch (...) {
        takeBackBlob();
        throw;
    }
    // Covers a save that went through without storing any report. Without a file the call returns
    // at once.
    if (!saved.fileKept)
        takeBackBlob();
    return saved;
}

// Each number picks its own plural: 5 values and a count of 1 give "Saved 5 values in 1 panel".
QString savedMessage(const SavedPanels &saved)
{
    return (saved.values == 1 ? QStringLiteral("Saved 1 value")
                              : QStringLiteral("Saved %1 values").arg(saved.values))
        + (saved.count == 1 ? QStringLiteral(" in 1 panel")
                            : QStringLiteral(" in %1 panels").arg(saved.count));
}

QString unreadLinesNote(const QStringList &unread)
{
    if (unread.isEmpty())
        return QString();
    return (unread.size() == 1 ? QStringLiteral("1 value not read as printed, left out: ")
                               : QStringLiteral("%1 values not read as printed, left out: ").arg(unread.size()))
        + unread.join(QStringLiteral("; "));
}

QString withoutPdfExtension(const QString &name)
{
    // Anchored at the end, so only the last suffix goes: "scan.pdf.PDF" becomes "scan.pdf".
    static const QRegularExpression pdfSuffix = ecmaRegex(QStringLiteral(R"(\.pdf$)"), EcmaFlag::CaseInsensitive);
    QString stem = name;
    stem.remove(pdfSuffix);
    return stem;
}

QString reviewDateText(const QDateTime &when)
{
    // Takes the day in the time zone the value itself carries, with no conversion to local time.
    return dayMonthYearText(when.date());
}

} // namespace corvane
