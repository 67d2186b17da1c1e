// Every line of a report ends in one place: a result stored from it, the
// list of lines named as not read, or a part that is no result (a header, a
// letterhead, the patient's details, a note). A row printed in a language
// the catalogue does not read, or with a unit in another script, is named,
// never stored without its unit; no line that prints no result is named,
// and no line twice. Each case is a small report read as pasted text and
// from a PDF in both of its layouts (cells beside the name, cells set a
// little below it), against the shipped catalogue.

#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "printed_result.h"
#include "support/pdf_file.h"
#include "text_util.h"

#include <gtest/gtest.h>

#include <optional>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));
const QList<double> kColumns { 40, 250, 330, 420, 480, 530 };

struct Stored
{
    QString code;
    QString value;
    QString unit;
};

enum class Fate {
    named, // a row of a test the catalogue cannot read: named once, never stored
    storedOrNamed, // stored as `right`, or named once
    noResult, // no result: never named
};

struct Row
{
    QStringList cells;
    Fate fate;
    std::optional<Stored> right {};
    bool heading = false; // its cells stand on the name's line in either PDF layout
};

Row named(const QStringList &cells)
{
    return { cells, Fate::named };
}

Row storedOrNamed(const QStringList &cells, const Stored &right)
{
    return { cells, Fate::storedOrNamed, right };
}

Row noResult(const QStringList &cells)
{
    return { cells, Fate::noResult, std::nullopt, true };
}

struct Case
{
    const char *name;
    QList<Row> rows;
    bool pdf = true; // read from a PDF too: the test's font sets its script
};

QList<Case> cases()
{
    const Row letterhead = noResult({ "Labor Dr. Weber, Hauptstrasse 12, 80331 Muenchen" });
    return {
        { "German names under a German header",
          { letterhead, noResult({ "Alter: 52 Jahre" }),
            noResult({ "Untersuchung", "Ergebnis", "Einheit", "Referenzbereich" }),
            named({ "Harnstoff", "29", "mg/dl", "17 - 43" }), named({ "Leukozyten", "6,1", "/nl", "3,9 - 10,2" }),
            named({ "Cholesterin gesamt", "231 +", "mg/dl", "< 200" }),
            storedOrNamed({ "Calcium", "2,41" }, { "ca", "2.41", "" }), named({ "HBs-Antigen", "nicht reaktiv" }),
            noResult({ "Seite 1 von 2" }) } },
        { "Swedish names behind a specimen's prefix",
          { noResult({ "Analys", "Resultat", "Enhet", "Referensintervall" }),
            named({ "P-Natrium", "138", "mmol/L", "137 - 145" }),
            storedOrNamed({ "P-CRP", "12 *", "mg/L", "< 5" }, { "crp", "12", "mg/L" }),
            named({ "B-Leukocyter", "7,2", "x10^9/L", "3,5 - 8,8" }) } },
        // A known abbreviation in brackets names the test, but a unit in
        // another script is none the catalogue knows.
        { "Cyrillic names and units",
          { noResult({ "Показатель", "Результат", "Ед. изм.", "Норма" }),
            named({ "Гемоглобин (HGB)", "131", "г/л", "120 - 160" }),
            named({ "Креатинин (CREA)", "88", "мкмоль/л", "62 - 106" }),
            named({ "Холестерин (CHOL)", "6,2 ↑", "ммоль/л", "< 5,2" }), named({ "Глюкоза (GLU)", "5,4", "ммоль/л" }),
            named({ "СОЭ", "12", "мм/ч", "2 - 15" }) } },
        { "Names in other languages with units the catalogue knows",
          { noResult({ "Test", "Result", "Unit", "Reference Range" }),
            storedOrNamed({ "Гемоглобин (HGB)", "131", "g/L", "120 - 160" }, { "hb", "131", "g/L" }),
            named({ "Κρεατινίνη", "0,9", "mg/dL", "0,7 - 1,3" }), named({ "Urée", "5,1", "mmol/L", "2,5 - 7,5" }),
            named({ "Glucemia", "92", "mg/dL", "70 - 110" }) } },
        { "a name in a script the PDF's font here cannot set",
          { noResult({ "Test", "Result", "Unit", "Reference Range" }), named({ "血红蛋白", "135", "g/L", "120 - 160" }),
            named({ "肌酐", "88", "μmol/L", "62 - 106" }) },
          false },
        // Spellings of units the catalogue lacks: the value is never stored without its unit.
        { "units in another script or spelling",
          { noResult({ "Test", "Result", "Unit", "Reference Range" }),
            named({ "Haemoglobin", "13.5", "г/дл", "13.0 - 17.0" }), named({ "Creatinine", "0.9", "мг/дл", "0.7 - 1.3" }),
            named({ "Glucose Fasting", "92", "mg/dll", "70 - 100" }) } },
    };
}

class LineAccountTest : public ShippedCatalogFixture
{
protected:
    LabReportReading pasted(const Case &shape)
    {
        QStringList text;
        for (const Row &row : shape.rows)
            text << row.cells.join(QStringLiteral("   "));
        return readLabReport(*tables, text.join(QLatin1Char('\n')), std::nullopt, kNow);
    }

    LabReportReading fromPdf(const Case &shape, bool cellsBelow)
    {
        QList<TableLine> lines;
        for (const Row &row : shape.rows) {
            const bool below = cellsBelow && !row.heading;
            lines.append({ row.cells, below ? 20.0 : 16.0, below ? 5.0 : 0.0 });
        }
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(path, lines, kColumns);
        return readReportPdf(*tables, path, kNow);
    }

    // Each row stored as its own test or named once; no line of no result
    // named; the named lines in the report's order.
    void expectAccounted(const Case &shape, const LabReportReading &reading)
    {
        QList<bool> stored(shape.rows.size(), false);
        for (const ParsedLabLine &line : reading.lines) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < shape.rows.size() && at < 0; ++i) {
                const std::optional<Stored> &right = shape.rows.at(i).right;
                if (right && right->code == line.code && right->value == line.value && isUnitAsPrinted(right->unit, line))
                    at = i;
            }
            EXPECT_GE(at, 0) << "stored " << line.code.toStdString() << " = " << line.value.toStdString() << " ["
                             << line.unit.toStdString() << "] from \"" << line.sourceLine.toStdString() << "\"";
            if (at >= 0)
                stored[at] = true;
        }
        const QString unread = reading.unread.join(QStringLiteral(" | "));
        qsizetype lastNamed = -1;
        for (qsizetype i = 0; i < shape.rows.size(); ++i) {
            const Row &row = shape.rows.at(i);
            const QString printed = row.cells.join(QLatin1Char(' '));
            const QString key = printedRowKey(printed);
            qsizetype holding = 0;
            qsizetype first = -1;
            for (qsizetype k = 0; k < reading.unread.size(); ++k) {
                if (printedRowKey(reading.unread.at(k)).contains(key)) {
                    ++holding;
                    first = first < 0 ? k : first;
                }
            }
            if (row.fate == Fate::noResult) {
                EXPECT_EQ(holding, 0) << "named, no result: \"" << printed.toStdString() << "\"";
                continue;
            }
            if (stored.at(i)) {
                EXPECT_EQ(holding, 0) << "stored and named: \"" << printed.toStdString() << "\"";
                continue;
            }
            EXPECT_EQ(holding, 1) << "\"" << printed.toStdString() << "\" named " << holding
                                  << " times; named: " << unread.toStdString();
            if (first >= 0) {
                EXPECT_GT(first, lastNamed) << "named out of order: \"" << printed.toStdString() << "\"";
                lastNamed = first;
            }
        }
    }
};

} // namespace

TEST_F(LineAccountTest, EachRowIsStoredOrNamedOnceAndNoOtherLineIsNamed)
{
    for (const Case &shape : cases()) {
        SCOPED_TRACE(shape.name);
        {
            SCOPED_TRACE("pasted");
            expectAccounted(shape, pasted(shape));
        }
        if (!shape.pdf)
            continue;
        {
            SCOPED_TRACE("PDF, cells beside the name");
            expectAccounted(shape, fromPdf(shape, false));
        }
        {
            SCOPED_TRACE("PDF, cells below the name");
            expectAccounted(shape, fromPdf(shape, true));
        }
    }
}
