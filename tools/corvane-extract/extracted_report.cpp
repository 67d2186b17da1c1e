/*
 * Turns a laboratory report, either a PDF or a plain text file, into an ExtractedReport and that
 * into JSON. Both inputs meet in readInto(), which runs readLabReport() and copies its result; a
 * PDF can bring word boxes along, a text file has none. When the input cannot be read, the report
 * carries only its path and a status, and reportJson() still writes every key, with null or an
 * empty list.
 */
#include "extracted_report.h"

#include "data/lab_catalog_tables.h"
#include "features/import/pdf_text.h"
#include "lab_report_read.h"

#include <QFile>

namespace corvane {

namespace {

// The day the review screen offers: the collection date, else the report date.
std::optional<QDate> collectionDay(const LabReportDates &dates)
{
    const std::optional<QDateTime> day = dates.primary ? dates.primary : dates.reported;
    return day ? std::optional(day->date()) : std::nullopt;
}

// Leaves file and status alone; the callers set those and call this only once there is text to
// read.
void readInto(ExtractedReport &report, LabCatalogTables &tables, const QString &text,
              const std::optional<QList<WordBox>> &boxes, const QDateTime &now)
{
    const LabReportReading reading = readLabReport(tables, text, boxes, now);
    report.lines = reading.lines;
    report.unread = reading.unread;
    report.collected = collectionDay(reading.dates);
}

// Writes null for a missing bound, so that it stays distinct from a bound of 0.
OrderedJson numberOrNull(std::optional<double> value)
{
    return value ? OrderedJson::number(*value) : OrderedJson::null();
}

// No band list at all becomes null, while a list without bands becomes an empty array.
OrderedJson bandsJson(const std::optional<QList<RefBand>> &bands)
{
    if (!bands)
        return OrderedJson::null();
    OrderedJson list = OrderedJson::array();
    for (const RefBand &band : *bands) {
        OrderedJson item = OrderedJson::object();
        item.insert(QStringLiteral("label"),
                    band.label() ? OrderedJson::string(*band.label()) : OrderedJson::null());
        item.insert(QStringLiteral("low"), numberOrNull(band.low()));
        item.insert(QStringLiteral("high"), numberOrNull(band.high()));
        list.append(std::move(item));
    }
    return list;
}

// Writes every key for every line, with null for what is missing, so a consumer need not test
// whether a key exists. The value is written as text, just as the line holds it, while low and
// high are numbers.
OrderedJson lineJson(const ParsedLabLine &line)
{
    OrderedJson item = OrderedJson::object();
    item.insert(QStringLiteral("code"), OrderedJson::string(line.code));
    item.insert(QStringLiteral("name"), OrderedJson::string(line.name));
    item.insert(QStringLiteral("value"), OrderedJson::string(line.value));
    item.insert(QStringLiteral("unit"), OrderedJson::string(line.unit));
    item.insert(QStringLiteral("low"), numberOrNull(line.low));
    item.insert(QStringLiteral("high"), numberOrNull(line.high));
    item.insert(QStringLiteral("bands"), bandsJson(line.bands));
    item.insert(QStringLiteral("page"), OrderedJson::integer(line.page));
    item.insert(QStringLiteral("score"),
                line.score ? OrderedJson::integer(*line.score) : OrderedJson::null());
    item.insert(QStringLiteral("outcome"),
                line.status ? OrderedJson::string(*line.status) : OrderedJson::null());
    item.insert(QStringLiteral("source"), OrderedJson::string(line.sourceLine));
    // The flag is worked out here from the whole line by flagAsSaved() and is null when that gives
    // none.
    const std::optional<ObservationFlag> flag = flagAsSaved(line);
    item.insert(QStringLiteral("flag"), flag ? OrderedJson::string(flagToDb(*flag)) : OrderedJson::null());
    return item;
}

} // namespace

// Only extracts the text and passes it on. A caller that already holds a PdfExtractResult can use
// readPdfReport() and avoid opening the file again.
ExtractedReport extractPdfReport(LabCatalogTables &tables, const QString &path, const QString &password,
                                 const QDateTime &now)
{
    return readPdfReport(tables, path, extractPdfText(path, QByteArray(), password), now);
}

ExtractedReport readPdfReport(LabCatalogTables &tables, const QString &path,
                              const PdfExtractResult &extracted, const QDateTime &now)
{
    // section() with index 1 keeps all that follows the first dot, so a status text of the form
    // "prefix.ok" is reported as "ok".
    ExtractedReport report { .file = path,
                             .status = pdfExtractStatusText(extracted.status).section(QLatin1Char('.'), 1) };
    // Any other status returns early, with no lines, no unread texts and no date.
    if (extracted.status != PdfExtractStatus::ok)
        return report;
    // The review screen reads the text before its clean-up, with the words.
    readInto(report, tables, extracted.sourceText.value_or(extracted.text.value_or(QString())),
             extracted.wordBoxes, now);
    return report;
}

// Starts as "failed" and turns to "ok" once the file has been opened and read, whether or not any
// laboratory line is found in it.
ExtractedReport extractTextReport(LabCatalogTables &tables, const QString &path, const QDateTime &now)
{
    ExtractedReport report { .file = path, .status = QStringLiteral("failed") };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return report;
    const QString text = QString::fromUtf8(file.readAll());
    report.status = QStringLiteral("ok");
    readInto(report, tables, text, std::nullopt, now);
    return report;
}

// The collection day is written as an ISO date such as 2024-03-09, without a time. Unread lines go
// in as plain texts beside the parsed ones, so the output also shows what was not understood.
OrderedJson reportJson(const ExtractedReport &report)
{
    OrderedJson json = OrderedJson::object();
    json.insert(QStringLiteral("file"), OrderedJson::string(report.file));
    json.insert(QStringLiteral("status"), OrderedJson::string(report.status));
    json.insert(QStringLiteral("collected"),
                report.collected ? OrderedJson::string(report.collected->toString(Qt::ISODate))
                                 : OrderedJson::null());
    OrderedJson lines = OrderedJson::array();
    for (const ParsedLabLine &line : report.lines)
        lines.append(lineJson(line));
    json.insert(QStringLiteral("lines"), std::move(lines));
    OrderedJson unread = OrderedJson::array();
    for (const QString &line : report.unread)
        unread.append(OrderedJson::string(line));
    json.insert(QStringLiteral("unread"), std::move(unread));
    return json;
}

} // namespace corvane
