#pragma once

#include "data/catalog_cache.h"
#include "data/database.h"
#include "data/lab_catalog_tables.h"
#include "data/models.h"
#include "lab_report_read.h"
#include "word_box.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace corvane {

// A small catalogue with the tests the matchers' special cases name:
// haemoglobin, TSH, total and free thyroid hormones, "PCT" for plateletcrit
// and procalcitonin, and a few chemistry tests.
extern const QStringList kLabCatalog;

// The matchers on a catalogue file of their own, as the command-line tool
// runs them.
class LabCatalogFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    // Writes another catalogue and starts over on it.
    void useCatalog(const QStringList &statements);

    QList<ParsedLabLine> text(const QString &text, const QString &bandText = {});
    QList<ParsedLabLine> boxes(const QList<WordBox> &boxes, const QString &text = {});

    QTemporaryDir dir;
    Database catalog;
    CatalogCache cache;
};

// The shipped catalogue, opened as the report matchers read it, and a
// temporary folder for the reports a test writes.
class ShippedCatalogFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    // The line's unit is the printed one, or the catalogue's spelling of it
    // ("10^3/uL" read as "x10^3/uL" too); where none is printed, none or the
    // test's own.
    bool isPrintedUnit(const QString &printed, const ParsedLabLine &line);
    // As isPrintedUnit, but where none is printed, none.
    bool isUnitAsPrinted(const QString &printed, const ParsedLabLine &line);

    QTemporaryDir dir;
    Database catalog;
    CatalogCache cache;
    std::optional<LabCatalogTables> tables;
};

// The words of a text, lower-cased: runs of letters or digits.
QSet<QString> wordsOf(const QString &text);

// A report PDF read as the review screen reads a picked file: its text layer
// and words extracted, then its lines matched. Fails the running test when
// the PDF gives no text layer of at least four words.
LabReportReading readReportPdf(LabCatalogSource &tables, const QString &path, const QDateTime &now,
                               const QString &sex = {});

// The words of one printed row: the cells' words 4 points apart, each cell
// 40 points after the previous one.
QList<WordBox> printedRow(const QStringList &cells, double y, int page = 1);

// What a test compares of a line; none for absent numbers.
struct LineView
{
    QString code;
    QString value;
    QString unit;
    std::optional<double> low;
    std::optional<double> high;
    int page = 1;

    friend bool operator==(const LineView &, const LineView &) = default;
};

LineView viewOf(const ParsedLabLine &line);
QList<LineView> viewsOf(const QList<ParsedLabLine> &lines);
void PrintTo(const LineView &line, std::ostream *os);

} // namespace corvane
