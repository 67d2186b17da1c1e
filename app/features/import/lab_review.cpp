#include "features/import/lab_review.h"

#include "data/local_store.h"
#include "ecma_regex.h"
#include "features/import/editable_match.h"
#include "ocr_normalize.h"
#include "features/import/pdf_password_dialog.h"
#include "features/import/pdf_text.h"
#include "platform/file_picker.h"
#include "text_util.h"
#include "widgets/date_text.h"

#include <QFutureWatcher>
#include <QSet>
#include <QtConcurrent>

#include <algorithm>

namespace corvane {

namespace {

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

void matchReportText(QObject *owner, LocalStore &store, const QString &text,
                     const std::optional<QList<WordBox>> &boxes,
                     const std::function<void(const QList<ParsedLabLine> &)> &onMatched,
                     const std::function<void(const std::exception &)> &onFailed)
{
    // What the owner does with the lines reads the store too.
    if (takesWordBoxPath(boxes)) {
        try {
            onMatched(store.parseLabFromBoxes(*boxes, text, text));
        } catch (const std::exception &error) {
            onFailed(error);
        }
        return;
    }
    // The clean-up can take a while on a long report; the matcher reads the
    // store, so it runs on this thread once the cleaned text is back. The
    // watcher dies with its owner, and the result with it.
    auto *watcher = new QFutureWatcher<QString>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [&store, watcher, text, onMatched, onFailed] {
        watcher->deleteLater();
        try {
            onMatched(store.parseLabText(watcher->result(), text));
        } catch (const std::exception &error) {
            onFailed(error);
        }
    });
    watcher->setFuture(QtConcurrent::run([text] { return normalizeOcrLabText(text); }));
}

void sortForReview(QList<ParsedLabLine> &lines)
{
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
    for (const PanelGroup &panel : panels)
        groups.append({ panel.panelCode, panel.panelName, {} });
    for (EditableMatch *row : rows) {
        for (qsizetype i = 0; i < panels.size(); ++i) {
            if (panels.at(i).parameterCodes.contains(row->code)) {
                groups[i].rows.append(row);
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

void saveReviewedPanels(LocalStore &store, const QString &profileId, const QDateTime &collectedAt,
                        const QString &title, const QList<ReviewPanelGroup> &groups, SavedPanels &saved)
{
    const QString prefix = trim(title);
    const bool usePrefix = !prefix.isEmpty() && prefix.toLower() != QLatin1String("imported report");
    QSet<QString> taken;
    for (const ReviewPanelGroup &group : groups) {
        QList<ManualObservationInput> inputs;
        for (const EditableMatch *row : group.rows) {
            if (!row->isSaveable() || taken.contains(row->code))
                continue;
            taken.insert(row->code);
            const RefRangeSnapshot range = row->range.snapshot();
            ManualObservationInput input;
            input.parameterCode = row->code;
            input.valueReported = trim(row->value);
            input.unitReported = trim(row->unit);
            input.refLow = range.low;
            input.refHigh = range.high;
            input.refBands = range.bands;
            input.source = QStringLiteral("manual");
            inputs.append(input);
        }
        if (inputs.isEmpty())
            continue;
        const QString reportTitle
            = usePrefix ? prefix + kDot + group.panelName : group.panelName;
        const std::optional<ReportRecord> report = store.addManualPanel(
            collectedAt, profileId, reportTitle, inputs, std::nullopt, QStringLiteral("import"));
        if (!report)
            continue;
        ++saved.count;
        saved.panelCodes.append(group.panelCode);
        if (!saved.first)
            saved.first = report;
    }
}

PdfReportText readReportPdf(QWidget *context, const PickedFile &file)
{
    const std::optional<PdfExtractResult> result = extractPdfResultInteractive(context, file.bytes, file.path);
    PdfReportText read;
    if (result)
        read.wordBoxes = result->wordBoxes;
    const QString text = result && result->text ? *result->text : QString();
    if (trim(text).isEmpty()) {
        read.failure = pdfLooksEncrypted(file.path, file.bytes)
            ? QStringLiteral("Could not unlock that PDF. Check the password, or paste values / attach the "
                             "file on Records.")
            : QStringLiteral("No selectable text in that PDF (often a scan). Paste values, use Android camera "
                             "OCR, or attach the PDF on Records after saving.");
        return read;
    }
    read.text = result->sourceText.value_or(text);
    return read;
}

QString withoutPdfExtension(const QString &name)
{
    static const QRegularExpression pdfSuffix = ecmaRegex(QStringLiteral(R"(\.pdf$)"), EcmaFlag::CaseInsensitive);
    QString stem = name;
    stem.remove(pdfSuffix);
    return stem;
}

QString reviewDateText(const QDateTime &when)
{
    return dayMonthYearText(when.date());
}

} // namespace corvane
