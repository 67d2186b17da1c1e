// corvane-extract [--catalog FILE] [--password PW] [--text] INPUT...
//
// Reads each report (a PDF, or with --text a text file as a user would paste
// it) the way the import screens do, against a built catalogue, and prints
// one JSON object per input on one line. Exit status 0 when every input was
// read, 1 otherwise. Needs no display, keyring or user database.

#include "extracted_report.h"

#include "data/catalog_cache.h"
#include "data/corvane_database.h"
#include "data/lab_catalog_tables.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <cstdio>

using namespace corvane;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-extract"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reads laboratory reports as Corvane's import does and prints one JSON line per input.\n"
        "Exit status 0 when every input was read, 1 otherwise."));
    parser.addHelpOption();
    const QCommandLineOption catalogOption(QStringLiteral("catalog"),
                                           QStringLiteral("The catalogue database."), QStringLiteral("FILE"),
                                           QString::fromUtf8(CORVANE_DEFAULT_CATALOG));
    const QCommandLineOption passwordOption(
        QStringLiteral("password"), QStringLiteral("The password of protected PDFs."), QStringLiteral("PW"));
    const QCommandLineOption textOption(QStringLiteral("text"),
                                        QStringLiteral("Read the inputs as report text, not PDF."));
    parser.addOptions({ catalogOption, passwordOption, textOption });
    parser.addPositionalArgument(QStringLiteral("INPUT"), QStringLiteral("Report files."),
                                 QStringLiteral("INPUT..."));
    parser.process(app);

    QTextStream err(stderr);
    const QStringList inputs = parser.positionalArguments();
    if (inputs.isEmpty()) {
        err << parser.helpText();
        return 1;
    }

    Database catalog;
    try {
        initCorvaneDatabase();
        catalog = openCorvaneDatabase(parser.value(catalogOption), { .readOnly = true });
    } catch (const std::exception &error) {
        err << "corvane-extract: cannot open the catalogue " << parser.value(catalogOption) << ": "
            << QString::fromUtf8(error.what()) << Qt::endl;
        return 1;
    }
    CatalogCache cache;
    LabCatalogTables tables(catalog, cache);

    QTextStream out(stdout);
    const QDateTime now = QDateTime::currentDateTime();
    bool allRead = true;
    for (const QString &input : inputs) {
        ExtractedReport report;
        try {
            report = parser.isSet(textOption)
                ? extractTextReport(tables, input, now)
                : extractPdfReport(tables, input, parser.value(passwordOption), now);
        } catch (const std::exception &error) {
            err << "corvane-extract: " << input << ": " << QString::fromUtf8(error.what()) << Qt::endl;
            report = { .file = input, .status = QStringLiteral("failed") };
        }
        allRead = allRead && report.wasRead();
        out << reportJson(report).toCompactText() << '\n';
        out.flush();
    }
    return allRead ? 0 : 1;
}
