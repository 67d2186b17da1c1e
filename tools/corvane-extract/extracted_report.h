#pragma once

#include "data/models.h"
#include "json_writer.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

class LabCatalogTables;
struct PdfExtractResult;

// One input, read as the import screens read a report.
struct ExtractedReport
{
    QString file;
    // How extraction went: "ok", "needsPassword", "wrongPassword", "failed"
    // or "empty" ("failed" for a text file that cannot be read).
    QString status;
    std::optional<QDate> collected;
    QList<ParsedLabLine> lines;
    // The lines of a known test left out as not read as printed.
    QStringList unread;

    bool wasRead() const { return status == QLatin1String("ok"); }
};

// A report PDF: its text and word boxes (with the reader's fallbacks), then
// the word-box path with 4 or more boxes, else the cleaned text line by line.
ExtractedReport extractPdfReport(LabCatalogTables &tables, const QString &path, const QString &password,
                                 const QDateTime &now);
// What extractPdfReport does once the PDF is read.
ExtractedReport readPdfReport(LabCatalogTables &tables, const QString &path,
                              const PdfExtractResult &extracted, const QDateTime &now);
// A UTF-8 text file, as if its content were pasted.
ExtractedReport extractTextReport(LabCatalogTables &tables, const QString &path, const QDateTime &now);

// {"file", "status", "collected", "lines": [{"code", "name", "value", "unit",
// "low", "high", "bands", "page", "score", "outcome", "source", "flag"}],
// "unread": [line, ...]}. The flag is the stored text ("high") a save of
// the line as read gives it, null for none.
OrderedJson reportJson(const ExtractedReport &report);

} // namespace corvane
