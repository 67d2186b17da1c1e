// The line account names only lines shaped like a result row: a name, then a
// value cell. A sentence with a limit in it, a legend of bands, a line of the
// report's details ("Sample: Blood, taken ..."), an address, a comment under
// a row's band lines are no result and never named; cells under a name
// stored alone are not named again, and a row seen twice is named once.
// Each case is a small report read as pasted text and from a PDF in both
// layouts.

#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "support/pdf_file.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));
const QList<double> kColumns { 40, 230, 300, 370, 440, 500 };

// A row of a result (on one line, or its name on the line above its cells),
// or a line of no result.
struct Part
{
    QList<QStringList> lines;
    bool result = false; // stored, or named once; else never named
};

Part row(const QStringList &cells)
{
    return { { cells }, true };
}

Part nameAbove(const QString &name, const QStringList &cells)
{
    return { { { name }, cells }, true };
}

Part noResult(const QStringList &cells)
{
    return { { cells }, false };
}

struct Case
{
    const char *name;
    QList<Part> parts;
};

QList<Case> cases()
{
    const Part header = noResult({ "Test", "Result", "Unit", "Reference Range" });
    return {
        { "details, legends and sentences among the rows",
          { noResult({ "2200 Riverside Drive, Fresno, CA 93721   (559) 555-0110" }),
            noResult({ "Sample: Blood, taken 14 February 2025 at 09:10" }),
            noResult(
                { "Ordered Items: CBC With Differential/Platelet; Vitamin D, 25-Hydroxy; TSH; Ferritin" }),
            header, row({ "LDL Cholesterol", "142", "mg/dL", "< 130" }),
            row({ "Vitamin D, 25-Hydroxy", "18.4", "ng/mL", "30 - 100" }),
            row({ "HbA1c", "6.1", "%", "4.0 - 5.6" }),
            noResult({ "LDL-Zielwert bei erhöhtem kardiovaskulärem Risiko < 100 mg/dl." }),
            noResult({ "Insuffisance en vitamine D : 10 à 30 ng/mL. Carence : < 10 ng/mL." }),
            noResult({ "Interpretation of HbA1c: < 5.7 % normal; 5.7 - 6.4 % increased risk; >= 6.5 % "
                       "diabetes." }),
            noResult({ "Comment: Please correlate with clinical findings. LDL target for diabetics is < 2.6 "
                       "mmol/L." }),
            noResult({ "Sugar is still on the higher side. Continue Metformin 500 mg twice daily after "
                       "food." }) } },
        { "a comment under band lines or under a name's cells",
          { header, row({ "TSH", "5.62", "µIU/mL", "0.35 - 5.50" }),
            noResult({ "", "", "", "Pregnancy: 1st Trimester 0.10 - 2.50" }),
            noResult({ "", "", "", "2nd Trimester 0.20 - 3.00" }),
            noResult({ "", "", "", "3rd Trimester 0.30 - 3.00" }),
            noResult({ "Comment: Mildly raised TSH; repeat with Anti-TPO after 6 weeks is suggested." }),
            nameAbove("eGFR using creatinine (CKD-EPI)", { "73 mL/min/1.73m2", "Normal range: above 90" }),
            noResult({ "Comment: eGFR 60 - 89 with no other marker of kidney damage is not chronic kidney "
                       "disease." }) } },
        { "a name above its cells, the cells captioned",
          { nameAbove("Glucose, fasting", { "Result: 5.4 mmol/L", "Range: 3.0 - 6.0 mmol/L" }) } },
    };
}

class AccountRolesTest : public ShippedCatalogFixture
{
protected:
    LabReportReading pasted(const Case &shape)
    {
        QStringList text;
        for (const Part &part : shape.parts) {
            for (const QStringList &cells : part.lines)
                text << QStringList(cells)
                            .filter(QRegularExpression(QStringLiteral("\\S")))
                            .join(QStringLiteral("   "));
        }
        return readLabReport(*tables, text.join(QLatin1Char('\n')), std::nullopt, kNow);
    }

    LabReportReading fromPdf(const Case &shape, bool cellsBelow)
    {
        QList<TableLine> lines;
        for (const Part &part : shape.parts) {
            for (const QStringList &cells : part.lines)
                lines.append(reportTableLine(cells, part.result && cells.size() > 1, cellsBelow));
        }
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(path, lines, kColumns);
        return readReportPdf(*tables, path, kNow);
    }

    // Each text stood for the part whose words it shares most (at least
    // half of its own): no part of no result is named, no row named twice,
    // none both stored and named, and none left out unnamed.
    void expectAccounted(const Case &shape, const LabReportReading &reading)
    {
        QList<QSet<QString>> partWords;
        for (const Part &part : shape.parts) {
            QStringList text;
            for (const QStringList &cells : part.lines)
                text << cells.join(QLatin1Char(' '));
            partWords.append(wordsOf(text.join(QLatin1Char(' '))));
        }
        const auto partOf = [&partWords](const QString &text) {
            const QSet<QString> words = wordsOf(text);
            qsizetype best = -1;
            double bestShare = 0.5 - 1e-9;
            for (qsizetype i = 0; i < partWords.size(); ++i) {
                const double share
                    = double(QSet<QString>(words).intersect(partWords.at(i)).size()) / words.size();
                if (share > bestShare) {
                    best = i;
                    bestShare = share;
                }
            }
            return best;
        };
        QList<int> stored(shape.parts.size(), 0);
        QList<QStringList> names(shape.parts.size());
        for (const ParsedLabLine &line : reading.lines) {
            if (const qsizetype at = partOf(line.sourceLine); at >= 0)
                ++stored[at];
        }
        for (const QString &text : reading.unread) {
            const qsizetype at = partOf(text);
            EXPECT_GE(at, 0) << "named, no line of the report: \"" << text.toStdString() << "\"";
            if (at >= 0)
                names[at].append(text);
        }
        for (qsizetype i = 0; i < shape.parts.size(); ++i) {
            const Part &part = shape.parts.at(i);
            const std::string printed = part.lines.last().join(QStringLiteral(" | ")).toStdString();
            const std::string named = names.at(i).join(QStringLiteral(" / ")).toStdString();
            if (!part.result) {
                EXPECT_TRUE(names.at(i).isEmpty())
                    << "named, no result: \"" << printed << "\" as \"" << named << "\"";
                continue;
            }
            EXPECT_TRUE(stored.at(i) || names.at(i).size() == 1)
                << "\"" << printed << "\" stored " << stored.at(i) << " times, named " << names.at(i).size()
                << " times: " << named;
            EXPECT_FALSE(stored.at(i) && !names.at(i).isEmpty())
                << "stored and named: \"" << printed << "\" as " << named;
        }
    }

    void expectAccountedOnEachPath(const Case &shape)
    {
        SCOPED_TRACE(shape.name);
        {
            SCOPED_TRACE("pasted");
            expectAccounted(shape, pasted(shape));
        }
        {
            SCOPED_TRACE("PDF, cells beside the name");
            expectAccounted(shape, fromPdf(shape, false));
        }
        {
            SCOPED_TRACE("PDF, cells below the name");
            expectAccounted(shape, fromPdf(shape, true));
        }
    }
};

} // namespace

TEST_F(AccountRolesTest, OnlyResultRowsAreNamedAndEachOnce)
{
    for (const Case &shape : cases())
        expectAccountedOnEachPath(shape);
}

// A row seen twice is named once, and not at all where it was stored: a
// section's heading under a row drawn into it ("Albumin CALCIUM, PHOSPHATE
// 40 g/L") beside the row as printed, or a name above its cells joined once
// with its cells and once with the range captioned beside them.
TEST_F(AccountRolesTest, ARowSeenTwiceIsNamedOnce)
{
    const QList<Case> shapes {
        { "a section's heading under a row",
          { noResult({ "Test", "Result", "Unit", "Reference Range", "Method" }),
            row({ "Albumin", "40", "g/L", "35 - 50" }), noResult({ "CALCIUM, PHOSPHATE, MAGNESIUM" }),
            row({ "Calcium", "2.38", "mmol/L", "2.10 - 2.60" }),
            row({ "Hemoglobina glicada (HbA1c)", "5,9 *", "%", "4,0 - 5,6" }), noResult({ "HORMONAS" }),
            row({ "TSH", "2,4", "mU/L", "0,3 - 4,2" }),
            row({ "Total Leucocyte Count (TLC)", "9800", "cells/cumm", "4000 - 10000",
                  "Electrical Impedance" }),
            noResult({ "DIFFERENTIAL LEUCOCYTE COUNT" }),
            row({ "Neutrophils", "62", "%", "40 - 80", "Microscopy" }),
            row({ "Piastrine (PLT)", "322", "10^3/µL", "150 - 450" }), noResult({ "CHIMICA CLINICA" }),
            row({ "Glicemia", "88", "mg/dL", "70 - 100" }),
            row({ "Non-HDL Cholesterol", "185 H", "mg/dL", "< 130" }), noResult({ "HEMOGLOBIN A1c" }),
            row({ "Hemoglobin A1c", "6.9 H", "%", "< 5.7" }) } },
        { "a name over cells that start with a code, drawn into the row above",
          { noResult({ "Test Description", "Code", "Result", "Unit", "Reference Range" }),
            row({ "T3 (Triiodothyronine)", "CH32", "2.23", "", "1.23 - 3.07" }),
            nameAbove("Hemoglobin A1c", { "HM-692", "4.8", "%", "4.0 to 5.6" }),
            row({ "Fibrinogen", "LC422", "153 Low", "mg/dL", "200-400" }) } },
        { "a name above its cells, a range captioned beside them",
          { nameAbove("Glucose, fasting", { "Result: 5.4 mmol/L", "Range: 3.0 - 6.0 mmol/L" }),
            nameAbove("HbA1c level (IFCC)", { "44 mmol/mol", "Normal range: 20 - 41 mmol/mol" }) } },
        { "a name above its cells, a range captioned beside them, in other units",
          { nameAbove("Glucose, fasting", { "Result: 5.4 mmol/L", "Range: 3.0 - 6.0 mmol/L" }),
            nameAbove("Serum free T4 level", { "14.9 pmol/L", "Normal range: 12 - 22 pmol/L" }) } },
    };
    for (const Case &shape : shapes)
        expectAccountedOnEachPath(shape);
}
