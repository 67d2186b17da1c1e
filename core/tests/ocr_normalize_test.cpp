/*
 * Feeds raw lab report text to normalizeOcrLabText and compares the whole cleaned text with what
 * is expected, so a case passes only when the full chain of repairs agrees on it. Small tables
 * cover single repairs, ranges and page separators; then one long report runs through everything,
 * including a second pass over its own output. The list of captured warnings is shared with a Qt
 * message handler that is installed just around the calls of that long-report test.
 */
#include "lab_ref_bands.h"
#include "lab_results_window.h"
#include "ocr_normalize.h"
#include "report_text_cases.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Lives at namespace scope because a Qt message handler is a plain function pointer and cannot
// carry a capture. Its contents outlast a test, so it is cleared before the handler is installed.
QStringList capturedWarnings;

void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Names the two levels to skip instead of comparing numbers: QtInfoMsg has a higher value than
    // QtFatalMsg, so an ordering test would count it as severe.
    if (type != QtDebugMsg && type != QtInfoMsg)
        capturedWarnings.append(message);
}

QString repeated(const QString &piece, qsizetype length)
{
    QString text;
    // Appends whole pieces, so an empty piece would never end the loop. With "a " and a length of
    // 5 the text grows to 2, 4 and 6 characters, and the cut leaves "a a a".
    while (text.size() < length)
        text += piece;
    return text.left(length);
}

} // namespace

TEST(OcrNormalize, CharacterTokenAndSpacingRepairs)
{
    // The first two inputs look alike but hold different characters, the micro sign and the Greek
    // mu; both must become a plain u. Case matters for units: mg/dl turns into mg/dL, while MG/DL
    // and mg/Dl stay. Lines of unbroken dots are dropped, yet dots with spaces between them stay.
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        { QStringLiteral("Creatinine 80 µmol/L"), QStringLiteral("Creatinine 80 umol/L") },
        { QStringLiteral("Creatinine 80 μmol/L"), QStringLiteral("Creatinine 80 umol/L") },
        { QStringLiteral("ΜCV 88 fL"), QStringLiteral("MCV 88 fL") },
        { QStringLiteral("Urea\u00A028\u200B mg/dL  15 – 40"), QStringLiteral("Urea 28 mg/dL 15 - 40") },
        { QStringLiteral("Haemo-\n  globin 13.5 g/dL"), QStringLiteral("Haemoglobin 13.5 g/dL") },
        { QStringLiteral("Hb A 1c 5.6 %"), QStringLiteral("HbA1c 5.6 %") },
        { QStringLiteral("hba1c 5.6 %"), QStringLiteral("HbA1c 5.6 %") },
        { QStringLiteral("HB A1C 5.6 %"), QStringLiteral("HbA1c 5.6 %") },
        { QStringLiteral("T S H 2.5 uIU/mL"), QStringLiteral("TSH 2.5 uIU/mL") },
        { QStringLiteral("T\nSH 2.5 uIU/mL"), QStringLiteral("TSH 2.5 uIU/mL") },
        { QStringLiteral("s g p t 35 U/L"), QStringLiteral("SGPT 35 U/L") },
        { QStringLiteral("Glucose 95 mg / dl"), QStringLiteral("Glucose 95 mg/dL") },
        { QStringLiteral("Glucose 95 mg/dl"), QStringLiteral("Glucose 95 mg/dL") },
        { QStringLiteral("Glucose 95 MG/DL"), QStringLiteral("Glucose 95 MG/DL") },
        { QStringLiteral("Glucose 95 mg/Dl"), QStringLiteral("Glucose 95 mg/Dl") },
        { QStringLiteral("Serum Cholestrol 190 mg/dL"), QStringLiteral("Serum Cholesterol 190 mg/dL") },
        { QStringLiteral("Hb 14.2 H* g/dL"), QStringLiteral("Hb 14.2 g/dL") },
        { reportLines({ QStringLiteral("Urea 28 mg/dL"), QStringLiteral("......"), QStringLiteral("………"),
                        QStringLiteral("···"), QStringLiteral(". . .") }),
          reportLines({ QStringLiteral("Urea 28 mg/dL"), QStringLiteral(". . .") }) },
        { QStringLiteral("\r\n\r\n  Urea 28 mg/dL  \r\r\n\nCreatinine 0.9 mg/dL\n"),
          QStringLiteral("Urea 28 mg/dL\nCreatinine 0.9 mg/dL") },
        { QStringLiteral("\n \n\t\n"), QString() },
        { QString(), QString() },
    };
    // A null and an empty QString compare equal, so the blank inputs pass with either result.
    for (const auto &c : cases)
        EXPECT_EQ(normalizeOcrLabText(c.in), c.out) << c.in.toStdString();
}

TEST(OcrNormalize, RangesSurviveTheChain)
{
    // Limits printed one per line are joined and zipped to their tests, whole
    // numbers as well as decimals.
    const struct
    {
        // In the first two cases both names come before any number, so order alone pairs them: 95
        // with 70 - 110 goes to the first name, 28 with 15 - 40 to the second. In the last case
        // the word Desirable goes, but its range keeps a line of its own instead of joining
        // Vitamin D.
        QStringList in;
        QStringList out;
    } cases[] = {
        { { QStringLiteral("Glucose Fasting"), QStringLiteral("Urea"), QStringLiteral("95 mg/dL"),
            QStringLiteral("70"), QStringLiteral("-"), QStringLiteral("110"), QStringLiteral("28 mg/dL"),
            QStringLiteral("15"), QStringLiteral("-"), QStringLiteral("40") },
          { QStringLiteral("Glucose Fasting 95 mg/dL 70 - 110"), QStringLiteral("Urea 28 mg/dL 15 - 40") } },
        { { QStringLiteral("Glucose Fasting"), QStringLiteral("Urea"), QStringLiteral("95 mg/dL"),
            QStringLiteral("70.0"), QStringLiteral("-"), QStringLiteral("110.0"), QStringLiteral("28 mg/dL"),
            QStringLiteral("15.0"), QStringLiteral("-"), QStringLiteral("40.0") },
          { QStringLiteral("Glucose Fasting 95 mg/dL 70.0 - 110.0"),
            QStringLiteral("Urea 28 mg/dL 15.0 - 40.0") } },
        { { QStringLiteral("Vitamin D 25.0"), QStringLiteral("Desirable"), QStringLiteral("30 - 100"),
            QStringLiteral("Calcium 9.5 mg/dL") },
          { QStringLiteral("Vitamin D 25.0"), QStringLiteral("30 - 100"),
            QStringLiteral("Calcium 9.5 mg/dL") } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeOcrLabText(reportLines(c.in)), reportLines(c.out))
            << reportLines(c.in).toStdString();
}

TEST(OcrNormalize, PageSeparatorsGoWhenResultsExist)
{
    EXPECT_EQ(normalizeOcrLabText(
                  QStringLiteral("--- page 1 of 2 ---\nHaemoglobin 13.5 g/dL\n\n--- page 2 of 2 ---\n"
                                 "Glucose 95 mg/dL")),
              QStringLiteral("Haemoglobin 13.5 g/dL\nGlucose 95 mg/dL"));
    // No line here holds a result, so the separator is kept and just the blank line goes.
    EXPECT_EQ(normalizeOcrLabText(QStringLiteral("--- page 1 of 1 ---\n\nPatient Name: A")),
              QStringLiteral("--- page 1 of 1 ---\nPatient Name: A"));
}

TEST(OcrNormalize, CleansAReportAndAcceptsItsOwnOutput)
{
    const QString report
        = QStringLiteral("Redcliffe Labs\r\n"
                         "Patient Name : Mr. A Kumar\r\n"
                         "Age/Sex : 45 Y/M\r\n"
                         "Sample ID: 2345678\r\n"
                         "Test Description   Value(s)   Unit(s)   Biological Reference Interval\r\n"
                         "HAEMATOLOGY\r\n"
                         "Haemoglobin\r\n"
                         "13.5\r\n"
                         "g/dL\r\n"
                         "13.0 - 17.0\r\n"
                         "Total Leucocyte Count\t7200\t/cumm\t4000 - 11000\r\n"
                         "Platelet Count*\r\n"
                         "250000 /cumm\r\n"
                         "BIOCHEMISTRY\r\n"
                         "Glucose Fasting 95 mgIdL 70 - 100\r\n"
                         "SGOTAST 32 U1L 0 - 40\r\n"
                         "Serum Cholestrol 190 mg / dl\r\n"
                         "TSH 2.50 Non Pregnant Women µIU/mL\r\n"
                         "Non-Pregnant Women\r\n"
                         "0.4 - 4.0\r\n"
                         "Pregnant Women uIU/mL\r\n"
                         "1st trimester 0.1 - 2.5\r\n"
                         "Ferritin 80 ng/mL\r\n"
                         "Male 30 - 400\r\n"
                         "Female 15 - 150\r\n"
                         "Albumin\r\n"
                         "Method: BCG\r\n"
                         "4.2 g/dL\r\n"
                         "Interpretation:\r\n"
                         "High values may indicate liver damage and should be correlated clinically.\r\n"
                         "\r\n"
                         "--- page 1 of 2 ---\r\n"
                         "Civil Lines, Bareilly 243001\r\n"
                         "Tel: 0581-234567\r\n");
    // The order of cells counts too: the haemoglobin range, printed below its unit, comes out
    // ahead of it. TSH keeps the range for non-pregnant women and loses the trimester one.
    const QString cleaned = reportLines({
        QStringLiteral("Haemoglobin 13.5 13.0 - 17.0 g/dL"),
        QStringLiteral("Total Leucocyte Count 7200 /cumm 4000 - 11000"),
        QStringLiteral("Platelet Count 250000 /cumm"),
        QStringLiteral("Glucose Fasting 95 mg/dL 70 - 100"),
        QStringLiteral("SGOT/AST 32 U/L 0 - 40"),
        QStringLiteral("Serum Cholesterol 190 mg/dL"),
        QStringLiteral("TSH 2.50 0.4 - 4.0 uIU/mL"),
        QStringLiteral("Ferritin 80 ng/mL"),
        QStringLiteral("Albumin 4.2 g/dL"),
    });

    capturedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
    const QString once = normalizeOcrLabText(report);
    // Cleaned text must pass through again unchanged, so no repair may leave something that
    // another would alter.
    const QString twice = normalizeOcrLabText(once);
    // Takes the raw report, because the male and female ferritin ranges are gone from the cleaned
    // text.
    const LabelledBandMap bands = extractBiologicalRefBandsByLabel(prepTextForBiologicalBandExtract(report));
    // Put back before the first assertion: a failing ASSERT_EQ returns from the test and would
    // leave the handler installed for the tests that follow.
    qInstallMessageHandler(previous);

    EXPECT_EQ(once, cleaned);
    EXPECT_EQ(twice, cleaned);
    // An ASSERT, since calling front() on an empty container below would be undefined.
    ASSERT_EQ(bands.entries().size(), 1u);
    EXPECT_EQ(bands.entries().front().first, QStringLiteral("ferritin"));
    EXPECT_EQ(bands.entries().front().second.size(), 2);
    EXPECT_TRUE(capturedWarnings.isEmpty()) << capturedWarnings.join(QLatin1Char('\n')).toStdString();
}

TEST(OcrNormalize, LongLinesStayFast)
{
    // Text extracted with its layout kept can put a whole page on one line.
    // Every case finished in well under 0.2 s when this was written; a pattern
    // that backtracks through such a line takes minutes and runs into the
    // test timeout, so no clock is read here (timings belong in bench/).
    const qsizetype length = 100000;
    // Some entries end in a character that breaks the run, such as the long stretch of a closed by
    // @: a greedy match gets to the end, fails there and has to give back what it took.
    const QStringList lines = {
        repeated(QStringLiteral("Haemoglobin 13.5 g/dL 13.0 - 17.0 "), length),
        repeated(QStringLiteral("Glucose: 95 mg/dL (70-110) H* Non Pregnant Women uIU/mL 1st trimester "),
                 length),
        repeated(QStringLiteral("a "), length),
        repeated(QStringLiteral("1 "), length),
        repeated(QStringLiteral("1"), length),
        repeated(QStringLiteral("a"), length) + QStringLiteral("@"),
        repeated(QStringLiteral("*"), length) + QStringLiteral("a"),
        QStringLiteral("a ") + repeated(QStringLiteral("1 1-1 -"), length),
        QStringLiteral("a 1") + repeated(QStringLiteral("\v"), length) + QStringLiteral("x"),
        QStringLiteral("Hb") + repeated(QStringLiteral("\u3000"), length) + QStringLiteral("1"),
        QStringLiteral("a") + repeated(QStringLiteral("."), length),
        repeated(QStringLiteral("("), length) + QStringLiteral(")"),
    };
    for (const QString &line : lines) {
        // The complete result after the long line gives the cleaner something to keep whatever
        // becomes of that line, which is why an empty answer counts as a failure.
        const QString text
            = QStringLiteral("Patient Name: A\n") + line + QStringLiteral("\nHaemoglobin\n13.5 g/dL\n");
        const QString cleaned = normalizeOcrLabText(text);
        extractBiologicalRefBandsByLabel(prepTextForBiologicalBandExtract(text));
        EXPECT_FALSE(cleaned.isEmpty()) << line.left(40).toStdString();
    }
}
