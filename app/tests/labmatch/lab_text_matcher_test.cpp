#include "lab_catalog_fixture.h"

#include "lab_text_matcher.h"
#include "ref_band.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

using LabTextMatcherTest = LabCatalogFixture;

QString lines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST_F(LabTextMatcherTest, ReadsEachRowShape)
{
    const struct
    {
        QString text;
        QList<LineView> expected;
    } cases[] = {
        // A label with its value, unit and range on the lines below; they are used up.
        { lines({ "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" }), { { "hb", "13.5", "g/dL", 13.0, 17.0 } } },
        { lines({ "Haemoglobin", "13.5", "-", "g/dL" }), { { "hb", "13.5", "g/dL" } } },
        // An accession number under the label is passed over.
        { lines({ "Haemoglobin", "1234567", "13.5 g/dL" }), { { "hb", "13.5", "g/dL" } } },
        // Another label before any value ends the search.
        { lines({ "Haemoglobin", "Serum Creatinine", "0.9 mg/dL" }), { { "creat", "0.9", "mg/dL" } } },
        // Label, value, range and unit on one line; unit before the range; dot leaders.
        { "Glucose Fasting 92 70 - 100 mg/dL", { { "glu_f", "92", "mg/dL", 70.0, 100.0 } } },
        { "Glucose Fasting: 92 mg/dL (70-100)", { { "glu_f", "92", "mg/dL", 70.0, 100.0 } } },
        { "Serum Creatinine ........ 0.9 mg/dL", { { "creat", "0.9", "mg/dL" } } },
        // A comparison sign stays with the value; a starred flag is dropped.
        { "Serum Creatinine <0.5 mg/dL", { { "creat", "<0.5", "mg/dL" } } },
        { "Haemoglobin 14.2 H* g/dL", { { "hb", "14.2", "g/dL" } } },
        // Without a printed unit the line carries none: the catalogue's may be wrong.
        { "Haemoglobin 13.5", { { "hb", "13.5", "" } } },
        // A label ending in a catalogue name reaches it; column titles name nothing.
        { "Plasma Glucose Fasting 92 mg/dL", { { "glu_f", "92", "mg/dL" } } },
        { lines({ "Result", "13.5", "g/dL" }), {} },
        // A spelling the catalogue knows for the test's unit; a count in another scale.
        { "Haemoglobin 13.5 gm%", { { "hb", "13.5", "gm%" } } },
        { "Total Leucocyte Count 7200 /cumm 4000 - 11000", { { "wbc", "7200", "/cumm", 4000.0, 11000.0 } } },
        // A unit of another quantity, or a value that is a sample number, makes no line.
        { "Haemoglobin 13.5 mmol/L", {} },
        { "Haemoglobin 20240311 g/dL", {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(viewsOf(text(c.text)), c.expected) << c.text.toStdString();
}

TEST_F(LabTextMatcherTest, TheUnitDecidesBetweenCodes)
{
    const struct
    {
        QString line;
        QString code;
        QString name;
    } cases[] = {
        // Total thyroid hormones printed with a free hormone's unit are the free ones.
        { "T4 1.2 ng/dL 0.8 - 1.8", "ft4", "Thyroxine (free)" },
        { "T4 8.5 \u00b5g/dL 5.0 - 12.0", "t4", "Thyroxine (total)" },
        { "T3 3.1 pg/mL 2.0 - 4.4", "ft3", "Triiodothyronine (free)" },
        { "T3 120 ng/dL 80 - 200", "t3", "Triiodothyronine (total)" },
        // "PCT" is both plateletcrit and procalcitonin.
        { "PCT 0.2 ng/mL", "procalcitonin", "Procalcitonin" },
        { "PCT 0.25 %", "plateletcrit", "Plateletcrit" },
    };
    for (const auto &c : cases) {
        const QList<ParsedLabLine> found = text(c.line);
        ASSERT_EQ(found.size(), 1) << c.line.toStdString();
        EXPECT_EQ(found.first().code, c.code) << c.line.toStdString();
        EXPECT_EQ(found.first().name, c.name);
        EXPECT_EQ(found.first().score, std::nullopt);
        EXPECT_EQ(found.first().status, std::nullopt);
    }
}

TEST_F(LabTextMatcherTest, OneLinePerPageAndCodeOrderedByPageThenName)
{
    const QString report = lines({
        "TSH 2.5 uIU/mL", "Haemoglobin 13.5 g/dL",
        "Haemoglobin 14.0", // weaker: no unit
        "--- page 2 of 2 ---", "Serum Creatinine 0.9 mg/dL", "Haemoglobin 12.9 g/dL",
        "Haemoglobin 13.1 g/dL", // as strong: replaces the line above in its place
    });
    const QList<LineView> expected = {
        { "hb", "13.5", "g/dL", std::nullopt, std::nullopt, 1 },
        { "tsh", "2.5", "uIU/mL", std::nullopt, std::nullopt, 1 },
        { "creat", "0.9", "mg/dL", std::nullopt, std::nullopt, 2 },
        { "hb", "13.1", "g/dL", std::nullopt, std::nullopt, 2 },
    };
    EXPECT_EQ(viewsOf(text(report)), expected);
}

TEST_F(LabTextMatcherTest, BandsFromTheBandTextFillLinesWithout)
{
    const QString report
        = lines({ "Haemoglobin 13.5 up to 17.0 g/dL", "TSH 2.5 uIU/mL", "Serum Creatinine 0.9 mg/dL" });
    const QString bandText = lines({
        "Haemoglobin", "13.5", "Male: 13.0 - 18.0", "Female: 12.0 - 15.5", "TSH", "2.5",
        "Adult: 0.4 - 4.0", // a single band is no band set
    });
    const QList<ParsedLabLine> found = text(report, bandText);
    ASSERT_EQ(
        viewsOf(found),
        (QList<LineView> { { "creat", "0.9", "mg/dL" },
                           { "hb", "13.5", "g/dL", 12.0, 17.0 }, // printed high kept, low from the bands
                           { "tsh", "2.5", "uIU/mL" } }));
    const QList<RefBand> bands
        = { RefBand(QStringLiteral("Male"), 13.0, 18.0), RefBand(QStringLiteral("Female"), 12.0, 15.5) };
    EXPECT_EQ(found.at(1).bands, bands);
    EXPECT_EQ(found.at(0).bands, std::nullopt);
    EXPECT_EQ(found.at(2).bands, std::nullopt);
}

TEST_F(LabTextMatcherTest, EmptyOrUnreadableTextGivesNoLines)
{
    for (const QString &t :
         { QString(), QStringLiteral("   \n\n"), QStringLiteral("Patient Name: A B\nAge: 45") })
        EXPECT_TRUE(text(t, t).isEmpty()) << t.toStdString();
}
