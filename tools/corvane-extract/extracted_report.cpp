#include "extracted_report.h"

#include "data/lab_catalog_tables.h"
#include "features/import/pdf_text.h"
#include "lab_box_match.h"
#include "lab_report_date.h"
#include "lab_text_matcher.h"
#include "ocr_normalize.h"

#include <QFile>

namespace corvane {

namespace {

// The fewest word boxes the review screen hands to the word-box path.
constexpr qsizetype kFewestBoxes = 4;

std::optional<QDate> collectionDay(const QString &text, const QDateTime &now)
{
    const LabReportDates dates = parseLabReportDates(text, now);
    return dates.primary ? std::optional(dates.primary->date()) : std::nullopt;
}

OrderedJson numberOrNull(std::optional<double> value)
{
    return value ? OrderedJson::number(*value) : OrderedJson::null();
}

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
    return item;
}

} // namespace

ExtractedReport extractPdfReport(LabCatalogTables &tables, const QString &path, const QString &password,
                                 const QDateTime &now)
{
    const PdfExtractResult extracted = extractPdfText(path, QByteArray(), password);
    ExtractedReport report { .file = path,
                             .status = pdfExtractStatusText(extracted.status).section(QLatin1Char('.'), 1) };
    if (extracted.status != PdfExtractStatus::ok)
        return report;
    const QString text = extracted.text.value_or(QString());
    const QList<WordBox> boxes = extracted.wordBoxes.value_or(QList<WordBox>());
    report.lines = boxes.size() >= kFewestBoxes
        ? matchLabBoxes(tables, boxes, text, text)
        : matchLabText(tables.textCatalog(), normalizeOcrLabText(text), text);
    report.collected = collectionDay(text, now);
    return report;
}

ExtractedReport extractTextReport(LabCatalogTables &tables, const QString &path, const QDateTime &now)
{
    ExtractedReport report { .file = path, .status = QStringLiteral("failed") };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return report;
    const QString text = QString::fromUtf8(file.readAll());
    report.status = QStringLiteral("ok");
    report.lines = matchLabText(tables.textCatalog(), normalizeOcrLabText(text), text);
    report.collected = collectionDay(text, now);
    return report;
}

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
    return json;
}

} // namespace corvane
