/*
 * Checks the repair of text misread by OCR and two judgements about a whole page: whether it holds
 * test names with no values, and whether it is mostly footer. The repairs must leave correct or
 * unrelated words alone. In both judgements a single result line is enough to turn a true answer
 * false, as the rows that add one line to a matching page show.
 */
#include "ocr_layout.h"
#include "report_text_cases.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(OcrLayout, RepairsMisreadUnits)
{
    // A slash misread as I, l or 1 is restored, and prefixes are settled as well, so "pIU/mL" and
    // "mcgIdL" come out with "u". Joined forms match in capitals too, as "NGIML" shows, but the
    // spaced "MG I DL" is left alone. "BUILD" contains "UIL" and must survive.
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        { QStringLiteral("Glucose 95 mgIdL"), QStringLiteral("Glucose 95 mg/dL") },
        { QStringLiteral("SGPT 35 U1L"), QStringLiteral("SGPT 35 U/L") },
        { QStringLiteral("Ferritin 80 NGIML"), QStringLiteral("Ferritin 80 ng/mL") },
        { QStringLiteral("TSH 2.1 uIUlmL"), QStringLiteral("TSH 2.1 uIU/mL") },
        { QStringLiteral("TSH 2.1 pIU/mL"), QStringLiteral("TSH 2.1 uIU/mL") },
        { QStringLiteral("TSH 2.1 PIU/ML"), QStringLiteral("TSH 2.1 uIU/mL") },
        { QStringLiteral("Vitamin B12 450 Pg/dL"), QStringLiteral("Vitamin B12 450 ug/dL") },
        { QStringLiteral("Iron 90 mcgIdL"), QStringLiteral("Iron 90 ug/dL") },
        { QStringLiteral("ALT 30 U I L"), QStringLiteral("ALT 30 U/L") },
        { QStringLiteral("Urea 20 mg I dl"), QStringLiteral("Urea 20 mg/dL") },
        // Whole words only; the spaced forms respect letter case.
        { QStringLiteral("BUILD"), QStringLiteral("BUILD") },
        { QStringLiteral("Urea 20 MG I DL"), QStringLiteral("Urea 20 MG I DL") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(repairOcrLabUnits(c.in), c.out) << c.in.toStdString();
}

TEST(OcrLayout, RepairsEnzymeLabels)
{
    // The two names may come in either order and any letter case, with the slash missing or
    // misread, and the result is in capitals. "LASTSGOT" contains "ASTSGOT" but starts mid-word,
    // so it stays.
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        { QStringLiteral("SGOTAST 32"), QStringLiteral("SGOT/AST 32") },
        { QStringLiteral("sgpt l alt 40"), QStringLiteral("SGPT/ALT 40") },
        { QStringLiteral("AST|SGOT"), QStringLiteral("AST/SGOT") },
        { QStringLiteral("ALT\\SGPT"), QStringLiteral("ALT/SGPT") },
        { QStringLiteral("SGOT/AST"), QStringLiteral("SGOT/AST") },
        { QStringLiteral("LASTSGOT"), QStringLiteral("LASTSGOT") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(repairOcrEnzymeSlashLabels(c.in), c.out) << c.in.toStdString();
}

TEST(OcrLayout, LabelsWithoutValues)
{
    const QStringList labels = { QStringLiteral("Haemoglobin"), QStringLiteral("Total Leucocyte Count"),
                                 QStringLiteral("Platelet Count") };
    // Two recognised names are enough and one is not. That is how the identifier rows work: with
    // two labels beside it the line does no harm, but with one label it isn't counted as the
    // second, although it contains "Haemoglobin". "Patient" and "Sample" don't count as names.
    const struct
    {
        QStringList lines;
        bool expected;
    } cases[] = {
        { labels, true },
        { labels + QStringList { QStringLiteral("13.5") }, false },
        { labels + QStringList { QStringLiteral("Haemoglobin 12 g") }, false },
        // A long identifier is neither a value nor a label.
        { labels.mid(0, 2) + QStringList { QStringLiteral("Lab No 12345678 Haemoglobin") }, true },
        { { QStringLiteral("Haemoglobin"), QStringLiteral("Lab No 12345678 Haemoglobin") }, false },
        { { QStringLiteral("Patient"), QStringLiteral("Sample") }, false },
        { { QStringLiteral("Haemoglobin") }, false },
    };
    // Joining with CRLF and blank lines also checks that neither the line ending nor the empty
    // lines upset the count.
    for (const auto &c : cases)
        EXPECT_EQ(ocrLooksLikeLabelsWithoutValues(c.lines.join(QStringLiteral("\r\n\r\n"))), c.expected)
            << c.lines.join(QLatin1Char('|')).toStdString();
}

TEST(OcrLayout, FooterWithoutResults)
{
    // An address ending in a long number is footer, but the same address followed by a result is
    // not, so no reading is lost with it. The number alone isn't enough either.
    const struct
    {
        QString line;
        bool footer;
    } lines[] = {
        { QStringLiteral("Page 1 of 2"), true },
        { QStringLiteral("End of Report"), true },
        { QStringLiteral("Tel: 0581 234567"), true },
        { QStringLiteral("reports@lab.example.in"), true },
        { QStringLiteral("Civil Lines, Bareilly 243001"), true },
        { QStringLiteral("Civil Lines, Bareilly 243001 Glucose 90 mg"), false },
        { QStringLiteral("243001"), false },
        { QStringLiteral("Dr. A Sharma MD"), false },
        { QStringLiteral("  "), false },
    };
    for (const auto &c : lines)
        EXPECT_EQ(isOcrFooterNoiseText(c.line), c.footer) << c.line.toStdString();

    const QStringList footer = { QStringLiteral("Page 1 of 2"), QStringLiteral("Tel: 0581 234567"),
                                 QStringLiteral("Civil Lines, Bareilly 243001") };
    // Neither footer nor results: these lines only dilute the footer's share in the cases below.
    const QStringList other = { QStringLiteral("Haemoglobin"), QStringLiteral("Platelet Count"),
                                QStringLiteral("Remarks"), QStringLiteral("Sample type") };
    // Two footer lines must make up at least half the page: 2 of 4 passes, 2 of 5 fails. Three
    // pass with a smaller share, 3 of 7, while 1 of 5 fails. One result outweighs the share, so 3
    // footer lines of 4 still give false when the fourth is a TSH value.
    const struct
    {
        QStringList lines;
        bool expected;
    } texts[] = {
        { footer, true },
        { footer + QStringList { QStringLiteral("TSH 2.5 uIU/mL") }, false },
        { footer + QStringList { QStringLiteral("TSH 3 mg") }, false },
        { footer.mid(0, 2) + other.mid(0, 2), true }, // 2 of 4
        { footer.mid(0, 2) + other.mid(0, 3), false }, // 2 of 5
        { footer + other, true }, // 3 of 7
        { footer.mid(0, 1) + other, false },
        { {}, false },
    };
    for (const auto &c : texts)
        EXPECT_EQ(ocrLooksLikeFooterWithoutResults(c.lines.join(QLatin1Char('\n'))), c.expected)
            << c.lines.join(QLatin1Char('|')).toStdString();
}
