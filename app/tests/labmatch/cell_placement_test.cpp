// Which row a printed cell belongs to, read from where it stands. Each small
// report is printed into a PDF twice, its cells in their table columns and
// set a little below the test's name, and read back against the shipped
// catalogue; where pasted text prints the same shape it is read pasted too.
// A value is stored only under the test whose row prints it, or its line is
// named among those not read.

#include "alias_keys.h"
#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "printed_result.h"
#include "support/pdf_file.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));
const QList<double> kColumns { 40, 250, 330, 420, 480, 530 };
const QStringList kHeader { "Test Description", "Result", "Unit", "Reference Range" };

enum Path { pasted = 1, inColumns = 2, cellsBelow = 4 };

QString pathName(Path path)
{
    switch (path) {
    case pasted:
        return QStringLiteral("pasted");
    case inColumns:
        return QStringLiteral("PDF, cells in columns");
    case cellsBelow:
        return QStringLiteral("PDF, cells below the name");
    }
    return {};
}

// A small report: its rows after the column titles, what it stores (each
// line as "code=value") and the lines it names as not read.
struct Shape
{
    QString name;
    QList<QStringList> rows;
    QStringList stored;
    QStringList named {};
    int paths = inColumns | cellsBelow;
    QList<double> columns = kColumns;
    QStringList header = kHeader;
    QList<qsizetype> newPageAt {}; // rows that start a page, with the column titles again
};

// A row of only a name, or of words in the name's column alone: a heading,
// never set lower.
bool isNameAlone(const QStringList &cells)
{
    return std::all_of(cells.cbegin() + 1, cells.cend(), [](const QString &cell) { return cell.isEmpty(); });
}

class CellPlacementTest : public ShippedCatalogFixture
{
protected:
    LabReportReading read(const Shape &shape, Path path)
    {
        if (path == pasted) {
            QStringList text { shape.header.join(QStringLiteral("  ")) };
            for (const QStringList &cells : shape.rows) {
                QStringList kept = cells;
                kept.removeAll(QString());
                text.append(kept.join(QStringLiteral("  ")));
            }
            return readLabReport(*tables, text.join(QLatin1Char('\n')), std::nullopt, kNow);
        }
        // As the generated reports set them: a row's cells 5 points below its
        // name, the rows 20 points apart.
        const bool below = path == cellsBelow;
        QList<TableLine> lines { { shape.header } };
        for (qsizetype i = 0; i < shape.rows.size(); ++i) {
            const QStringList &cells = shape.rows.at(i);
            if (shape.newPageAt.contains(i)) {
                lines.append({ { "Page 1 of 2" } });
                lines.append({ shape.header, 16, 0, true });
            }
            const bool row = !isNameAlone(cells) || cells.first().isEmpty();
            lines.append({ cells, below && row ? 20.0 : 16.0, below && row ? 5.0 : 0.0 });
        }
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(file, lines, shape.columns);
        return readReportPdf(*tables, file, kNow);
    }

    static QStringList storedOf(const LabReportReading &reading)
    {
        QStringList stored;
        for (const ParsedLabLine &line : reading.lines)
            stored.append(line.code + QLatin1Char('=') + line.value);
        stored.sort();
        return stored;
    }

    static bool isNamed(const QString &line, const QStringList &unread)
    {
        const QString key = printedRowKey(line);
        return std::any_of(unread.cbegin(), unread.cend(),
                           [&key](const QString &named) { return printedRowKey(named).contains(key); });
    }

    void expectRead(const QList<Shape> &shapes)
    {
        for (const Shape &shape : shapes) {
            for (const Path path : { pasted, inColumns, cellsBelow }) {
                if (!(shape.paths & path))
                    continue;
                SCOPED_TRACE(QString(shape.name + QStringLiteral(", ") + pathName(path)).toStdString());
                const LabReportReading reading = read(shape, path);
                QStringList expected = shape.stored;
                expected.sort();
                EXPECT_EQ(storedOf(reading), expected) << "named: " << reading.unread.join(" | ").toStdString();
                for (const QString &line : shape.named)
                    EXPECT_TRUE(isNamed(line, reading.unread))
                        << line.toStdString() << " is not named; named: " << reading.unread.join(" | ").toStdString();
            }
        }
    }
};

} // namespace

// A cumulative report whose current column is certain: the newest column
// last, its header repeated at the top of the next page. A name that
// reaches nearer the first result column than the end of the "Test" title
// is still the name; only the current column's result is stored.
TEST_F(CellPlacementTest, ACumulativeReportGivesItsCurrentColumnOnly)
{
    const QList<double> columns { 40, 200, 280, 360, 440, 495 };
    const QList<QStringList> titles {
        { "Previous", "Previous", "Current" },
        { "12/05/2024", "03/09/2024", "14/02/2025" },
        { "12 May 2024", "03 Sep 2024", "Current" },
    };
    const QList<QStringList> rows {
        { "Haemoglobin (Photometry)", "11.2", "12.8", "13.6", "g/dL", "12.0 - 17.0" },
        { "Capillary Blood Glucose", "123", "", "111", "mg/dL", "70 - 140" },
        { "HbA1c (Glycated Haemoglobin)", "5.2", "5.9", "6.1", "%", "4.0 - 5.6" },
        { "Plasma Glucose Fasting", "86", "99", "92", "mg/dL", "70 - 100" },
        { "Serum Albumin", "5.2", "4.0", "3.4", "g/dL", "3.5 - 5.2" },
    };
    const QStringList stored { "hb=13.6", "glu_cap=111", "hba1c=6.1", "glu_f=92", "alb=3.4" };
    QList<Shape> shapes;
    for (const QStringList &dates : titles) {
        Shape shape { QStringLiteral("under ") + dates.join(QStringLiteral(" | ")) };
        shape.columns = columns;
        shape.header = QStringList { "Test" } + dates + QStringList { "Unit", "Reference Range" };
        shape.rows = rows;
        shape.stored = stored;
        shapes.append(shape);
        Shape broken = shape;
        broken.name += QStringLiteral(", the header again on a second page");
        broken.newPageAt = { 2 };
        shapes.append(broken);
    }
    expectRead(shapes);
}
