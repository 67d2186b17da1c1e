/*
 * Checks three text-to-text steps that tidy reference-range clutter in a lab report: taking stray
 * marks off line ends, removing population labels, and folding a multi-line block of bands into
 * its test's row. Each takes the whole report as one string and returns a new one, so the cases
 * are written as lists of lines and joined by reportLines. What matters throughout is that values,
 * units and usable ranges survive while labels go.
 */
#include "lab_ref_blobs.h"
#include "report_text_cases.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(LabRefBlobs, StripsTrailingMarks)
{
    // At most two trailing marks come off, so "A * * *" keeps one. Outer spaces are trimmed, a
    // leading bullet stays, and the empty line must survive so that the line count does not
    // change.
    const QString in = reportLines({ QStringLiteral("Haemoglobin*"), QStringLiteral("RBC ^"), QString(),
                                     QStringLiteral("MCV * *"), QStringLiteral("A * * *"),
                                     QStringLiteral("  •Platelets•• ") });
    const QString out
        = reportLines({ QStringLiteral("Haemoglobin"), QStringLiteral("RBC"), QString(),
                        QStringLiteral("MCV"), QStringLiteral("A *"), QStringLiteral("•Platelets") });
    EXPECT_EQ(stripOcrLabelArtifacts(in), out);
}

TEST(LabRefBlobs, StripsInlineBandLabels)
{
    // A label between a value and its unit is cut out and the gap closed to one space. "TSH Non"
    // is joined to the next line because the label was split across the break. In the eight-line
    // case, lines that are just a label, a trimester band or an age span vanish, while "Pregnant
    // Women 0.1 - 3.0" and "Pregnant Women uIU/mL" stay whole because they carry a range or a
    // unit.
    const struct
    {
        QStringList in;
        QStringList out;
    } cases[] = {
        { { QStringLiteral("TSH 2.50 Non Pregnant Women uIU/mL") }, { QStringLiteral("TSH 2.50 uIU/mL") } },
        { { QStringLiteral("Hb 13.5  Adult Male g/dL") }, { QStringLiteral("Hb 13.5 g/dL") } },
        { { QStringLiteral("TSH Non"), QStringLiteral("Pregnant Women 0.4 - 4.0") },
          { QStringLiteral("TSH Non Pregnant Women 0.4 - 4.0") } },
        { { QStringLiteral("Adult male:"), QStringLiteral("Non-Pregnant Women"),
            QStringLiteral("1st trimester 0.1 - 2.5"), QStringLiteral("Pregnant Women"),
            QStringLiteral("12 - 20 years"), QStringLiteral("Pregnant Women 0.1 - 3.0"),
            QStringLiteral("Pregnant Women uIU/mL"), QStringLiteral("13.0 - 17.0") },
          { QStringLiteral("Pregnant Women 0.1 - 3.0"), QStringLiteral("Pregnant Women uIU/mL"),
            QStringLiteral("13.0 - 17.0") } },
        // Two whole numbers joined by a dash are a range unless an age unit follows.
        { { QStringLiteral("70 - 110"), QStringLiteral("13 - 17 g/dL"), QStringLiteral("1-5 yrs") },
          { QStringLiteral("70 - 110"), QStringLiteral("13 - 17 g/dL") } },
    };
    // Both sides go through reportLines, so a line wrongly merged, dropped or left blank shows up
    // as a difference in the text.
    for (const auto &c : cases)
        EXPECT_EQ(stripInlineBiologicalRefLabels(reportLines(c.in)), reportLines(c.out))
            << reportLines(c.in).toStdString();
}

TEST(LabRefBlobs, CollapsesBandBlocks)
{
    // With a unit at hand, the block becomes one row in the order name, value, first range, unit:
    // "TSH 2.50", "0.4 - 4.0" and the uIU/mL from the pregnancy label give "TSH 2.50 0.4 - 4.0
    // uIU/mL", and the trimester band is dropped. Ferritin's own ng/mL moves behind the range in
    // the same way, and of Lipase's two bands the first is kept, as "<60". Without a unit the
    // range stays on its own line and just the labels go. Labels with no range before the next
    // test leave nothing behind.
    const struct
    {
        QStringList in;
        QStringList out;
    } cases[] = {
        { { QStringLiteral("TSH 2.50"), QStringLiteral("Non-Pregnant Women"), QStringLiteral("0.4 - 4.0"),
            QStringLiteral("Pregnant Women uIU/mL"), QStringLiteral("1st trimester 0.1 - 2.5") },
          { QStringLiteral("TSH 2.50 0.4 - 4.0 uIU/mL") } },
        { { QStringLiteral("Haemoglobin"), QStringLiteral("13.5"), QStringLiteral("Adult Male"),
            QStringLiteral("13.0 - 17.0"), QStringLiteral("g/dL") },
          { QStringLiteral("Haemoglobin 13.5 13.0 - 17.0 g/dL") } },
        { { QStringLiteral("Vitamin D 25.0"), QStringLiteral("Desirable"), QStringLiteral("30.0 - 100.0") },
          { QStringLiteral("Vitamin D 25.0"), QStringLiteral("30.0 - 100.0") } },
        // A whole-number range survives like a decimal one.
        { { QStringLiteral("Vitamin D 25.0"), QStringLiteral("Desirable"), QStringLiteral("30 - 100") },
          { QStringLiteral("Vitamin D 25.0"), QStringLiteral("30 - 100") } },
        { { QStringLiteral("Ferritin 80 ng/mL"), QStringLiteral("Male"), QStringLiteral("Female"),
            QStringLiteral("30 - 400") },
          { QStringLiteral("Ferritin 80 30 - 400 ng/mL") } },
        { { QStringLiteral("Haemoglobin 13.5"), QStringLiteral("Adult Male"), QStringLiteral("Adult Female"),
            QStringLiteral("Platelet Count 250") },
          { QStringLiteral("Haemoglobin 13.5"), QStringLiteral("Platelet Count 250") } },
        { { QStringLiteral("Haemoglobin"), QStringLiteral("13.5"), QStringLiteral("Adult Male"),
            QStringLiteral("13.0 - 17.0"), QStringLiteral("Platelet Count 250") },
          { QStringLiteral("Haemoglobin 13.5"), QStringLiteral("13.0 - 17.0"),
            QStringLiteral("Platelet Count 250") } },
        { { QStringLiteral("Lipase 40"), QStringLiteral("Desirable < 60"),
            QStringLiteral("Borderline 60 - 80"), QStringLiteral("U/L") },
          { QStringLiteral("Lipase 40 <60 U/L") } },
        // The next test's row ends a block, whatever band words it prints.
        { { QStringLiteral("Urea 28 mg/dL 15 - 40"), QStringLiteral("Vitamin B12 450 pg/mL"),
            QStringLiteral("Triglycerides 140 mg/dL Normal: < 150 / Borderline High: 150 - 199 / High: 200 - 499") },
          { QStringLiteral("Urea 28 mg/dL 15 - 40"), QStringLiteral("Vitamin B12 450 pg/mL"),
            QStringLiteral("Triglycerides 140 mg/dL Normal: < 150 / Borderline High: 150 - 199 / High: 200 - 499") } },
        { { QStringLiteral("Haemoglobin 13.5"), QStringLiteral("Ferritin 80 ng/mL Male: 30 - 400 Female: 15 - 150"),
            QStringLiteral("Urea 28 mg/dL 15 - 40") },
          { QStringLiteral("Haemoglobin 13.5"), QStringLiteral("Ferritin 80 ng/mL Male: 30 - 400 Female: 15 - 150"),
            QStringLiteral("Urea 28 mg/dL 15 - 40") } },
        { { QStringLiteral("BIOCHEMISTRY"), QStringLiteral("Urea 28 mg/dL"),
            QStringLiteral("Creatinine 0.9 mg/dL") },
          { QStringLiteral("Urea 28 mg/dL"), QStringLiteral("Creatinine 0.9 mg/dL") } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(collapseBiologicalRefBlobs(reportLines(c.in)), reportLines(c.out))
            << reportLines(c.in).toStdString();
    // A text with two non-blank lines comes back exactly as given. The heading, the blank line and
    // the outer spaces all remain, whereas the last table case, with three lines, loses the same
    // heading.
    const QString two = QStringLiteral("BIOCHEMISTRY\n\n Urea 28 ");
    EXPECT_EQ(collapseBiologicalRefBlobs(two), two);
}
