// Reports in layouts we did not write, read by both matchers over a small
// catalogue that spells its tests as the shipped one does: each result must
// arrive under its own test, with its value as printed, its unit and limits.

#include "alias_keys.h"
#include "lab_box_match.h"
#include "lab_report_read.h"
#include "lab_text_matcher.h"
#include "ocr_normalize.h"
#include "ref_band.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace corvane;

namespace {

struct Parameter
{
    const char *code;
    const char *name;
    const char *shortName;
    const char *unit;
    QStringList aliases;
};

const Parameter kParameters[] = {
    { "hb", "Haemoglobin", "HB", "g/dL", { "Hemoglobin", "Hb" } },
    { "glu_r", "Glucose Random", "", "mg/dL", { "Glucose", "Random Blood Sugar" } },
    { "tg", "Triglycerides", "", "mg/dL", { "Triglyceride", "TG" } },
    { "tc", "Total Cholesterol", "", "mg/dL", { "Cholesterol", "TC", "Cholesterol Total" } },
    { "hdl", "HDL Cholesterol", "", "mg/dL", { "HDL", "HDL C", "High Density Lipoprotein" } },
    { "ldl", "LDL Cholesterol", "", "mg/dL", { "LDL", "LDL C" } },
    { "tc_hdl_ratio",
      "Total cholesterol HDL ratio",
      "",
      "ratio",
      { "TC HDL Ratio", "Cholesterol HDL Ratio" } },
    { "ldl_hdl_ratio", "LDL HDL ratio", "", "ratio", { "LDL HDL Ratio", "LDL/HDL Ratio" } },
    { "crp", "C-reactive protein", "CRP", "mg/L", { "C Reactive Protein" } },
    { "creat", "Creatinine", "", "mg/dL", { "Serum Creatinine" } },
    { "alb", "Albumin", "", "g/dL", { "Serum Albumin" } },
    { "vldl", "VLDL Cholesterol", "", "mg/dL", { "VLDL" } },
    { "uric", "Uric Acid", "", "mg/dL", { "Serum Uric Acid" } },
    { "t4", "Thyroxine (total)", "T4", "\u00b5g/dL", { "Total T4", "Thyroxine" } },
    { "ft4", "Thyroxine (free)", "Free T4", "ng/dL", { "FT4", "Free Thyroxine" } },
    { "plt", "Platelets", "", "10^3/\u00b5L", { "Platelet Count", "PLT" } },
    { "wbc", "Total leucocyte count", "WBC", "10^3/\u00b5L", { "Total WBC Count", "TLC", "WBC Count" } },
    { "neut_abs", "Absolute neutrophil count", "ANC", "10^3/\u00b5L", { "Absolute Neutrophils" } },
    { "vitd", "Vitamin D (25-OH)", "", "ng/mL", { "Vitamin D", "25 OH Vitamin D" } },
    { "tsat", "Transferrin saturation", "TSAT", "%", { "% Saturation", "Iron Saturation" } },
    { "na", "Sodium", "", "mmol/L", { "Serum Sodium", "Na" } },
    { "mch", "Mean corpuscular haemoglobin", "MCH", "pg", { "Mean Cell Haemoglobin" } },
    { "mchc",
      "Mean corpuscular haemoglobin concentration",
      "MCHC",
      "g/dL",
      { "Mean Cell Haemoglobin Concentration" } },
    { "rdw_cv", "Red cell distribution width (CV)", "RDW-CV", "%", { "RDW CV", "RDW" } },
    { "bil_t", "Bilirubin Total", "", "mg/dL", { "Total Bilirubin", "Bilirubin", "Serum Bilirubin" } },
    { "bil_d", "Bilirubin Direct", "", "mg/dL", { "Direct Bilirubin", "Conjugated Bilirubin" } },
    { "bil_i", "Bilirubin Indirect", "", "mg/dL", { "Indirect Bilirubin" } },
    { "alt", "Alanine aminotransferase", "ALT", "U/L", { "SGPT", "Alanine Transaminase" } },
    { "gh", "Growth hormone", "GH", "ng/mL", { "HGH", "Human Growth Hormone" } },
    { "tsh", "Thyroid stimulating hormone", "TSH", "\u00b5IU/mL", { "Thyroid Stimulating Hormone" } },
    { "iron", "Iron", "", "\u00b5g/dL", { "Serum Iron" } },
    { "glu_f", "Glucose Fasting", "FBS", "mg/dL", { "Fasting Blood Sugar" } },
};

const char *const kUnits[][2] = {
    { "mg/dl", "mg/dL" },
    { "g/dl", "g/dL" },
    { "ng/ml", "ng/mL" },
    { "ng/dl", "ng/dL" },
    { "mg/l", "mg/L" },
    { "u/l", "U/L" },
    { "mmol/l", "mmol/L" },
    { "%", "%" },
    { "ratio", "ratio" },
    { "/cumm", "/\u00b5L" },
    { "cells/cumm", "/\u00b5L" },
    { "10^3/ul", "10^3/\u00b5L" },
    { "x10^3/ul", "10^3/\u00b5L" },
    { "x10^9/l", "10^3/\u00b5L" },
    { "pg", "pg" },
    { "umol/l", "\u00b5mol/L" },
    { "g/l", "g/L" },
    { "mcg/dl", "\u00b5g/dL" },
    { "uiu/ml", "\u00b5IU/mL" },
    { "thousand/ul", "10^3/\u00b5L" },
};

// Other units the catalogue knows for a test, with the factor to its own.
const struct
{
    const char *code;
    const char *unit;
    double factor;
} kAlternativeUnits[] = {
    { "creat", "\u00b5mol/L", 0.01131 }, { "alb", "g/L", 0.1 },      { "glu_r", "mmol/L", 18.016 },
    { "tc", "mmol/L", 38.67 },           { "hdl", "mmol/L", 38.67 }, { "ldl", "mmol/L", 38.67 },
    { "vldl", "mmol/L", 38.67 },
};

const struct
{
    const char *code;
    double low;
    double high;
} kLimits[] = {
    { "creat", 0.05, 30 }, { "alb", 0.5, 7 },  { "glu_r", 10, 1500 }, { "tc", 20, 1500 },
    { "hdl", 1, 300 },     { "ldl", 1, 1000 }, { "vldl", 0.5, 500 },  { "hb", 1, 25 },
};

// The catalogue both matchers read, keyed as the catalogue builder keys it.
class SmallCatalog : public LabCatalogSource
{
public:
    SmallCatalog()
    {
        for (const Parameter &p : kParameters) {
            const QString code = QString::fromUtf8(p.code);
            for (const QString &alias : p.aliases) {
                _text.addAlias(spacedAliasKey(alias), code);
                _text.addAlias(compactAliasKey(alias), code);
                _match.aliases[spacedAliasKey(alias)].append(code);
            }
        }
        for (const Parameter &p : kParameters) {
            const QString code = QString::fromUtf8(p.code);
            const QString name = QString::fromUtf8(p.name);
            const QString unit = QString::fromUtf8(p.unit);
            _text.addParameter(code, name, QString::fromUtf8(p.shortName), unit);
            _match.names.insert(code, name);
            _match.canonicalUnits.insert(code, unit);
            _match.aliases[spacedAliasKey(name)].append(code);
            _match.aliases[code].append(code);
        }
        _text.finish();
        for (const auto &[alias, unit] : kUnits) {
            _text.unitAliases.insert(unitAliasKey(QString::fromUtf8(alias)), QString::fromUtf8(unit));
            _match.unitAliases.insert(unitAliasKey(QString::fromUtf8(alias)), QString::fromUtf8(unit));
        }
        for (const auto &[code, unit, factor] : kAlternativeUnits) {
            _text.alternativeUnits.add(QString::fromUtf8(code), QString::fromUtf8(unit), factor);
            _match.alternativeUnits.add(QString::fromUtf8(code), QString::fromUtf8(unit), factor);
        }
        for (const auto &[code, low, high] : kLimits) {
            const QString unit = _match.canonicalUnits.value(QString::fromUtf8(code));
            _text.physicalLimits.insert(QString::fromUtf8(code), { low, high, unit });
            _match.physicalLimits.insert(QString::fromUtf8(code), { low, high, unit });
        }
    }

    const LabTextCatalog &textCatalog() override { return _text; }
    const MatchCatalog &matchCatalog() override { return _match; }

private:
    LabTextCatalog _text;
    MatchCatalog _match;
};

struct LineView
{
    QString code;
    QString value;
    QString unit;
    std::optional<double> low;
    std::optional<double> high;

    friend bool operator==(const LineView &, const LineView &) = default;
};

void PrintTo(const LineView &line, std::ostream *os)
{
    const auto number = [](std::optional<double> v) { return v ? std::to_string(*v) : std::string("none"); };
    *os << "{" << line.code.toStdString() << " | " << line.value.toStdString() << " | "
        << line.unit.toStdString() << " | " << number(line.low) << " | " << number(line.high) << "}";
}

QList<LineView> viewsOf(const QList<ParsedLabLine> &lines)
{
    QList<LineView> views;
    for (const ParsedLabLine &line : lines)
        views.append({ line.code, line.value, line.unit, line.low, line.high });
    return views;
}

// The words of one printed row: the cells' words 4 points apart, each cell
// 40 points after the previous one.
QList<WordBox> printedRow(const QStringList &cells, double y)
{
    QList<WordBox> row;
    double x = 40;
    for (const QString &cell : cells) {
        for (const QString &word : cell.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            WordBox box;
            box.text = word;
            box.x = x;
            box.y = y;
            box.w = 6.0 * double(word.size());
            box.h = 10;
            row.append(box);
            x += box.w + 4;
        }
        x += 40;
    }
    return row;
}

class ReportReadingTest : public ::testing::Test
{
protected:
    // Pasted text: cleaned, then matched with the raw text as band text.
    QList<LineView> text(const QString &report)
    {
        return viewsOf(matchLabText(catalog.textCatalog(), normalizeOcrLabText(report), report));
    }

    // One printed table row per list of cells, 20 points apart.
    QList<LineView> table(const QList<QStringList> &rows, const QString &bandText = {})
    {
        QList<WordBox> boxes;
        double y = 100;
        for (const QStringList &cells : rows) {
            boxes += printedRow(cells, y);
            y += 20;
        }
        return viewsOf(matchLabBoxes(catalog, boxes, bandText, QString()));
    }

    SmallCatalog catalog;
};

QString lines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

struct TextCase
{
    QString text;
    QList<LineView> expected;
};

struct TableCase
{
    QList<QStringList> rows;
    QList<LineView> expected;
};

} // namespace

TEST_F(ReportReadingTest, ComparatorsStayWithTheValueAndLimitsOnOneSideAreRead)
{
    const std::optional<double> none;
    const TextCase texts[] = {
        { lines({ "Triglycerides 180 mg/dL < 150", "HDL Cholesterol 45 mg/dL > 40" }),
          { { "hdl", "45", "mg/dL", 40.0, none }, { "tg", "180", "mg/dL", none, 150.0 } } },
        { "Triglycerides 180 mg/dL <= 150", { { "tg", "180", "mg/dL", none, 150.0 } } },
        { "Triglycerides 180 mg/dL \u2264 150", { { "tg", "180", "mg/dL", none, 150.0 } } },
        { "HDL Cholesterol 45 mg/dL \u2265 40", { { "hdl", "45", "mg/dL", 40.0, none } } },
        { "Triglycerides 180 mg/dL Up to 150", { { "tg", "180", "mg/dL", none, 150.0 } } },
        { "Serum Creatinine <0.5 mg/dL", { { "creat", "<0.5", "mg/dL" } } },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();

    const TableCase tables[] = {
        { { { "Glucose", "<70", "mg/dL", "70 - 100" } }, { { "glu_r", "<70", "mg/dL", 70.0, 100.0 } } },
    };
    for (const TableCase &c : tables)
        EXPECT_EQ(table(c.rows), c.expected) << c.rows.first().join(" | ").toStdString();
}

TEST_F(ReportReadingTest, AFlaggedValueCellIsTheValue)
{
    const std::optional<double> none;
    const TableCase tables[] = {
        { { { "Triglycerides", "212 H", "mg/dL", "< 150" } }, { { "tg", "212", "mg/dL", none, 150.0 } } },
        { { { "C Reactive Protein", "3 mg/L", "< 6" } }, { { "crp", "3", "mg/L", none, 6.0 } } },
        { { { "Total Cholesterol", "238 mg/dL High" } }, { { "tc", "238", "mg/dL" } } },
    };
    for (const TableCase &c : tables)
        EXPECT_EQ(table(c.rows), c.expected) << c.rows.first().join(" | ").toStdString();

    EXPECT_EQ(text("Haemoglobin 9.1 Low g/dL 12.0 - 15.0"),
              (QList<LineView> { { "hb", "9.1", "g/dL", 12.0, 15.0 } }));
}

TEST_F(ReportReadingTest, GroupedDigitsAreOneNumber)
{
    const TextCase texts[] = {
        { "Platelet Count 2,51,000 /cumm", { { "plt", "251000", "/cumm" } } },
        { "Total WBC Count 6,820 cells/cumm", { { "wbc", "6820", "cells/cumm" } } },
        { "Total WBC Count 6\u2009820 cells/cumm", { { "wbc", "6820", "cells/cumm" } } },
        { "Platelet Count 2,51,000 /cumm 1,50,000 - 4,10,000",
          { { "plt", "251000", "/cumm", 150000.0, 410000.0 } } },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();
    EXPECT_EQ(table({ { "Platelet Count", "2,51,000", "/cumm", "1,50,000 - 4,10,000" } }),
              (QList<LineView> { { "plt", "251000", "/\u00b5L", 150000.0, 410000.0 } }));
}

TEST_F(ReportReadingTest, NamesWithDigitsKeepTheirValue)
{
    const TextCase texts[] = {
        { "25 OH Vitamin D 24.0 ng/mL 30 - 100", { { "vitd", "24.0", "ng/mL", 30.0, 100.0 } } },
        { "Vitamin D, 25-Hydroxy 18 ng/mL", { { "vitd", "18", "ng/mL" } } },
        { "% Saturation 28 %", { { "tsat", "28", "%" } } },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();
}

TEST_F(ReportReadingTest, UnitsWithAPowerOfTenKeepTheirRange)
{
    const TextCase texts[] = {
        { "Absolute Neutrophil Count 4.80 \u00d710\u00b3/\u00b5L 2.00 - 7.00", { { "neut_abs", "4.80", "x10^3/uL", 2.0, 7.0 } } },
        { "Total WBC Count 6.8 x10^9/L 4.0 - 11.0", { { "wbc", "6.8", "x10^9/L", 4.0, 11.0 } } },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();
}

TEST_F(ReportReadingTest, StackedPortalTextReadsTheValueUnderItsCaption)
{
    EXPECT_EQ(text(lines({ "Sodium", "Ref: 135 - 146 mmol/L", "Value", "139 mmol/L" })),
              (QList<LineView> { { "na", "139", "mmol/L", 135.0, 146.0 } }));
}

TEST_F(ReportReadingTest, AResultIsNeverStoredUnderAnotherTest)
{
    const std::optional<double> none;
    const TextCase texts[] = {
        // Not LDL: a ratio label the catalogue does not know reads as nothing.
        { "LDL/HDL Cholesterol Ratio 2.4", {} },
        { "LDL/HDL Ratio 2.4", { { "ldl_hdl_ratio", "2.4", "ratio" } } },
        { "TC/HDL Ratio 4.1", { { "tc_hdl_ratio", "4.1", "ratio" } } },
        { "SGPT/ALT 32 U/L", { { "alt", "32", "U/L" } } },
        { lines({ "Serum Bilirubin (Total) 0.8 mg/dL", "Serum Bilirubin (Direct) 0.2 mg/dL",
                  "Serum Bilirubin (Indirect) 0.6 mg/dL" }),
          { { "bil_d", "0.2", "mg/dL" }, { "bil_i", "0.6", "mg/dL" }, { "bil_t", "0.8", "mg/dL" } } },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();

    const TableCase tables[] = {
        { { { "H.D.L. Cholesterol", "45", "mg/dL", "40 - 60" } }, { { "hdl", "45", "mg/dL", 40.0, 60.0 } } },
        { { { "Triglycerides", "180", "mg/dL", "< 150" }, { "Normal: < 150" }, { "Borderline: 150 - 199" },
            { "High: 200 - 499" }, { "Very High: >= 500" } },
          { { "tg", "180", "mg/dL", none, 150.0 } } },
    };
    for (const TableCase &c : tables)
        EXPECT_EQ(table(c.rows), c.expected) << c.rows.first().join(" | ").toStdString();
}

TEST_F(ReportReadingTest, ANameWrappedUnderItsValueRowContinuesTheName)
{
    EXPECT_EQ(table({ { "Mean Cell Haemoglobin", "33.1", "g/dL", "31.5 - 34.5" },
                      { "Concentration (MCHC)" },
                      { "RDW-CV", "13.2", "%", "11.5 - 14.5" } }),
              (QList<LineView> { { "mchc", "33.1", "g/dL", 31.5, 34.5 }, { "rdw_cv", "13.2", "%", 11.5, 14.5 } }));
}

TEST_F(ReportReadingTest, BandsAreKeyedAtTheirTestOnBothPaths)
{
    const QString report = lines({ "Total Cholesterol 203 mg/dL Desirable: < 200", "Borderline: 200 - 239",
                                   "High: >= 240", "HDL Cholesterol 45 mg/dL", "Low: < 40", "High: >= 60" });
    const QList<RefBand> cholesterol { { "Desirable", std::nullopt, 200.0 },
                                       { "Borderline", 200.0, 239.0 },
                                       { "High", 240.0, std::nullopt } };
    const QList<RefBand> hdl { { "Low", std::nullopt, 40.0 }, { "High", 60.0, std::nullopt } };

    const QList<ParsedLabLine> found = matchLabText(catalog.textCatalog(), normalizeOcrLabText(report), report);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.at(0).code, "hdl");
    EXPECT_EQ(found.at(0).bands, hdl);
    EXPECT_EQ(found.at(1).code, "tc");
    EXPECT_EQ(found.at(1).bands, cholesterol);

    QList<WordBox> boxes = printedRow({ "Total Cholesterol", "203", "mg/dL" }, 100);
    boxes += printedRow({ "HDL Cholesterol", "45", "mg/dL" }, 120);
    const QList<ParsedLabLine> rows = matchLabBoxes(catalog, boxes, report, QString());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).code, "tc");
    EXPECT_EQ(rows.at(0).bands, cholesterol);
    EXPECT_EQ(rows.at(1).code, "hdl");
    EXPECT_EQ(rows.at(1).bands, hdl);
}

TEST_F(ReportReadingTest, TheUnitIsThePrintedOne)
{
    EXPECT_EQ(table({ { "Uric Acid", "5.1", "3.5 - 7.2 mg/dL", "ZX" } }),
              (QList<LineView> { { "uric", "5.1", "mg/dL", 3.5, 7.2 } }));
    EXPECT_EQ(text("T4, FREE 1.2 0.8 - 1.8 ng/dL"), (QList<LineView> { { "ft4", "1.2", "ng/dL", 0.8, 1.8 } }));
}

TEST_F(ReportReadingTest, TablesSideBySideAndRangeRowsUnderAResult)
{
    EXPECT_EQ(table({ { "Test", "Result", "Unit", "Range", "Test", "Result", "Unit", "Range" },
                      { "Haemoglobin", "14.1", "g/dL", "13 - 17", "Sodium", "140", "mmol/L", "135 - 145" } }),
              (QList<LineView> { { "hb", "14.1", "g/dL", 13.0, 17.0 }, { "na", "140", "mmol/L", 135.0, 145.0 } }));
    EXPECT_EQ(table({ { "Haemoglobin", "13.1", "g/dL" }, { "Normal range: 12.0 - 15.5 g/dL" } }),
              (QList<LineView> { { "hb", "13.1", "g/dL", 12.0, 15.5 } }));
}

TEST_F(ReportReadingTest, ValuesInAnotherUnitOfTheTestKeepTheirValueAndUnit)
{
    const TextCase texts[] = {
        { lines({ "Creatinine 88 umol/L 60 - 110", "Albumin 41 g/L 35 - 50" }),
          { { "alb", "41", "g/L", 35.0, 50.0 }, { "creat", "88", "umol/L", 60.0, 110.0 } } },
        { "Glucose 5.4 mmol/L 3.9 - 7.8", { { "glu_r", "5.4", "mmol/L", 3.9, 7.8 } } },
        // Limits are checked after conversion: 8800 umol/L is about 100 mg/dL of creatinine.
        { "Creatinine 8800 umol/L", {} },
        // A unit that is neither the test's nor one of its others still rules the line out.
        { "Creatinine 88 ng/mL", {} },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();

    const TableCase tables[] = {
        { { { "Creatinine", "88", "umol/L", "60 - 110" }, { "Albumin", "41", "g/L", "35 - 50" } },
          { { "creat", "88", "\u00b5mol/L", 60.0, 110.0 }, { "alb", "41", "g/L", 35.0, 50.0 } } },
        { { { "Creatinine", "8800", "umol/L" } }, {} },
    };
    for (const TableCase &c : tables)
        EXPECT_EQ(table(c.rows), c.expected) << c.rows.first().join(" | ").toStdString();
}

TEST_F(ReportReadingTest, ALipidPanelInTwoUnitsIsCheckedInOne)
{
    // 1.3 and 3.2 mmol/L are about 50 and 124 mg/dL: the four agree.
    QList<WordBox> boxes;
    double y = 100;
    for (const QStringList &row : QList<QStringList> { { "Total Cholesterol", "201", "mg/dL" },
                                                       { "HDL Cholesterol", "1.3", "mmol/L" },
                                                       { "LDL Cholesterol", "3.2", "mmol/L" },
                                                       { "VLDL Cholesterol", "27", "mg/dL" } }) {
        boxes += printedRow(row, y);
        y += 20;
    }
    const QList<ParsedLabLine> found = matchLabBoxes(catalog, boxes, QString(), QString());
    ASSERT_EQ(found.size(), 4);
    for (const ParsedLabLine &line : found)
        EXPECT_EQ(line.status.value_or(QString()).toStdString(), "autoAccept") << line.code.toStdString();
}

TEST_F(ReportReadingTest, ABandBlockEndsAtTheNextTestRow)
{
    const QList<RefBand> hdl { { "Low", std::nullopt, 40.0 }, { "High", 60.0, std::nullopt } };
    const QList<RefBand> ldl { { "Optimal", std::nullopt, 100.0 },
                               { "Near Optimal", 100.0, 129.0 },
                               { "Borderline High", 130.0, 159.0 },
                               { "High", 160.0, 189.0 },
                               { "Very High", 190.0, std::nullopt } };
    const struct
    {
        QString report;
        QList<RefBand> hdlBands;
        std::optional<QList<RefBand>> ldlBands;
    } cases[] = {
        // The next test carries its first band inline.
        { lines({ "HDL Cholesterol 45 mg/dL Low: < 40", "High: >= 60",
                  "LDL Cholesterol 130 mg/dL Optimal: < 100", "Near Optimal: 100 - 129",
                  "Borderline High: 130 - 159", "High: 160 - 189", "Very High: >= 190" }),
          hdl, ldl },
        // The next test's name holds a band word and its limit follows the unit.
        { lines({ "HDL Cholesterol 45 mg/dL", "Low: < 40", "High: >= 60", "Non-HDL Cholesterol 160 mg/dL < 130",
                  "LDL Cholesterol 130 mg/dL" }),
          hdl, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report.toStdString());
        const QList<ParsedLabLine> found
            = matchLabText(catalog.textCatalog(), normalizeOcrLabText(c.report), c.report);
        ASSERT_EQ(found.size(), 2);
        EXPECT_EQ(found.at(0).code, "hdl");
        EXPECT_EQ(found.at(0).bands, c.hdlBands);
        EXPECT_EQ(found.at(1).code, "ldl");
        EXPECT_EQ(found.at(1).bands, c.ldlBands);

        // The rows of a table get the same bands from the report text.
        QList<WordBox> boxes = printedRow({ "HDL Cholesterol", "45", "mg/dL" }, 100);
        boxes += printedRow({ "LDL Cholesterol", "130", "mg/dL" }, 120);
        const QList<ParsedLabLine> rows = matchLabBoxes(catalog, boxes, c.report, QString());
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows.at(0).bands, c.hdlBands);
        EXPECT_EQ(rows.at(1).bands, c.ldlBands);
    }
}

TEST_F(ReportReadingTest, BandsAreReadFromTheWholeReport)
{
    const QList<RefBand> cholesterol { { "Desirable", std::nullopt, 200.0 },
                                       { "Borderline", 200.0, 239.0 },
                                       { "High", 240.0, std::nullopt } };
    // Under an interpretation heading after the results.
    const QString interpretation
        = lines({ "Total Cholesterol 203 mg/dL", "HDL Cholesterol 45 mg/dL 40 - 60", "Interpretation",
                  "Total Cholesterol", "Desirable: < 200", "Borderline: 200 - 239", "High: >= 240" });
    // Before a page whose column titles repeat.
    const QString repeatedTitles
        = lines({ "Test Result Unit Biological Reference Interval", "Total Cholesterol 203 mg/dL Desirable: < 200",
                  "Borderline: 200 - 239", "High: >= 240", "--- page 2",
                  "Test Result Unit Biological Reference Interval", "HDL Cholesterol 45 mg/dL 40 - 60" });

    const QList<ParsedLabLine> found
        = matchLabText(catalog.textCatalog(), normalizeOcrLabText(interpretation), interpretation);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.at(0).code, "hdl");
    EXPECT_FALSE(found.at(0).bands.has_value());
    EXPECT_EQ(found.at(1).code, "tc");
    EXPECT_EQ(found.at(1).bands, cholesterol);

    QList<WordBox> boxes = printedRow({ "Total Cholesterol", "203", "mg/dL" }, 100);
    boxes += printedRow({ "HDL Cholesterol", "45", "mg/dL", "40 - 60" }, 120);
    for (const QString &report : { interpretation, repeatedTitles }) {
        SCOPED_TRACE(report.toStdString());
        const QList<ParsedLabLine> rows = matchLabBoxes(catalog, boxes, report, QString());
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows.at(0).code, "tc");
        EXPECT_EQ(rows.at(0).bands, cholesterol);
        EXPECT_FALSE(rows.at(1).bands.has_value());
    }
}

TEST_F(ReportReadingTest, EveryPageWhoseColumnTitlesRepeatKeepsItsResults)
{
    const QStringList pageHead { "City Diagnostics", "Patient Name: A", "Age/Sex: 45/M",
                                 "Test Description Result Unit Biological Reference Interval" };
    const TextCase texts[] = {
        { lines(QStringList { "--- page 1 of 2 ---" } + pageHead
                + QStringList { "HAEMATOLOGY", "Haemoglobin 13.5 g/dL 13.0 - 17.0", "Page 1 of 2",
                                "--- page 2 of 2 ---" }
                + pageHead
                + QStringList { "BIOCHEMISTRY", "Serum Creatinine 0.9 mg/dL 0.7 - 1.3", "End of Report" }),
          { { "creat", "0.9", "mg/dL", 0.7, 1.3 }, { "hb", "13.5", "g/dL", 13.0, 17.0 } } },
        // Titles repeated within one page, with no page marker between.
        { lines({ "Results", "Haemoglobin 13.5 g/dL 13.0 - 17.0", "Test Report Status Final Results",
                  "Serum Sodium 139 mmol/L 135 - 145" }),
          { { "hb", "13.5", "g/dL", 13.0, 17.0 }, { "na", "139", "mmol/L", 135.0, 145.0 } } },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();
}

TEST_F(ReportReadingTest, AUnitAfterTheRangeIsReadWholeWithoutTheLabCode)
{
    const TextCase texts[] = {
        { "WBC COUNT   6.4   4.0-11.0   Thousand/uL   LC", { { "wbc", "6.4", "Thousand/uL", 4.0, 11.0 } } },
        { "IRON   88   50-170   mcg/dL   LC", { { "iron", "88", "mcg/dL", 50.0, 170.0 } } },
        { "Absolute Neutrophils 3.1 1.5-7.8 Thousand/uL LC",
          { { "neut_abs", "3.1", "Thousand/uL", 1.5, 7.8 } } },
        { "Total WBC Count 6.4 4.0-11.0 x10E3/uL", { { "wbc", "6.4", "x10E3/uL", 4.0, 11.0 } } },
        // Another scale keeps its own unit: never the catalogue's, unconverted.
        { "Absolute Neutrophils 3100 1500-7800 cells/uL LC",
          { { "neut_abs", "3100", "cells/uL", 1500.0, 7800.0 } } },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();

    const TableCase tables[] = {
        { { { "WBC COUNT", "6.4", "4.0-11.0", "Thousand/uL", "LC" } },
          { { "wbc", "6.4", "10^3/\u00b5L", 4.0, 11.0 } } },
        { { { "IRON", "88", "50-170", "mcg/dL", "LC" } }, { { "iron", "88", "\u00b5g/dL", 50.0, 170.0 } } },
    };
    for (const TableCase &c : tables)
        EXPECT_EQ(table(c.rows), c.expected) << c.rows.first().join(" | ").toStdString();
}

TEST_F(ReportReadingTest, ASummaryLineGivesEveryResultOnIt)
{
    const std::optional<double> none;
    const TextCase texts[] = {
        { "Hb 13.2, WBC 7.1, Plt 250, TSH 2.1, FBS 96",
          { { "glu_f", "96", "mg/dL" },
            { "hb", "13.2", "g/dL" },
            { "plt", "250", "10^3/\u00b5L" },
            { "tsh", "2.1", "\u00b5IU/mL" },
            { "wbc", "7.1", "10^3/\u00b5L" } } },
        { "Sodium 139 mmol/L; Uric Acid 5.1 mg/dL",
          { { "na", "139", "mmol/L" }, { "uric", "5.1", "mg/dL" } } },
        // One piece that is no result keeps the line whole.
        { "Haemoglobin 13.2 g/dL, tested twice", { { "hb", "13.2", "g/dL", none, none } } },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();
}

TEST_F(ReportReadingTest, AValueIsNeverReplacedByAnotherNumber)
{
    const QString nul = QString(QChar(0));
    // A sign where the test cannot be negative: no value, and the line is
    // listed as not read.
    const QString negative = "Platelet Count -250000 /cumm 150000 - 450000";
    QStringList unread;
    EXPECT_EQ(viewsOf(matchLabText(catalog.textCatalog(), normalizeOcrLabText(negative), negative, &unread)),
              QList<LineView>());
    EXPECT_EQ(unread, QStringList { negative });
    EXPECT_EQ(table({ { "Platelet Count", "-250000", "/cumm", "150000 - 450000" } }), QList<LineView>());
    EXPECT_EQ(text("Haemoglobin 13.2.1 g/dL 13 - 17"), QList<LineView>());

    // Characters that print nothing are gone before a number is read: it
    // reads whole.
    const QList<LineView> whole { { "glu_r", "190", "mg/dL", 70.0, 140.0 } };
    for (const QString &splitter :
         { nul, QString(QChar(0x00AD)), QString(QChar(0x202E)), QString(QChar(0x2060)) }) {
        const QString report = "Glucose 1" + splitter + "90 mg/dL 70 - 140";
        EXPECT_EQ(text(report), whole) << int(splitter.at(0).unicode());
        EXPECT_EQ(table({ { "Glucose", "19" + splitter + "0", "mg/dL", "70 - 140" } }), whole)
            << int(splitter.at(0).unicode());
    }

    // A value the test cannot take is still the value printed: the screens
    // warn of it.
    EXPECT_EQ(text("Haemoglobin 99999 g/dL 13 - 17"),
              (QList<LineView> { { "hb", "99999", "g/dL", 13.0, 17.0 } }));
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "hb", 99999, "g/dL").has_value(), true);
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "hb", 13.2, "g/dL").has_value(), false);
    // Another unit of the test is converted first; one it cannot convert is not judged.
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "creat", 88, "umol/L").has_value(), false);
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "creat", 8800, "umol/L").has_value(), true);
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "hb", 99999, "mg/L").has_value(), false);
}

TEST_F(ReportReadingTest, ABandBlockStaysWithItsOwnTest)
{
    const QList<RefBand> ratio { { "Ideal", std::nullopt, 3.5 },
                                 { "Moderate Risk", 3.5, 5.0 },
                                 { "High Risk", 5.0, std::nullopt } };
    const QList<RefBand> vitaminD { { "Deficient", std::nullopt, 20.0 },
                                    { "Insufficient", 20.0, 29.0 },
                                    { "Sufficient", 30.0, 100.0 } };
    const QList<RefBand> triglycerides { { "Normal", std::nullopt, 150.0 },
                                         { "Borderline High", 150.0, 199.0 },
                                         { "High", 200.0, std::nullopt } };
    const std::optional<QList<RefBand>> none;
    const struct
    {
        QString report;
        // code -> bands, for every line found
        QList<std::pair<QString, std::optional<QList<RefBand>>>> expected;
    } cases[] = {
        // The ratio's block is printed under the ratio, below the cholesterol row.
        { lines({ "Total Cholesterol 203 mg/dL", "TC HDL Ratio 4.1",
                  "Ideal : <3.5 / Moderate Risk : 3.5-5.0 / High Risk : >5.0" }),
          { { "tc", none }, { "tc_hdl_ratio", ratio } } },
        // Beside its test's row, after a thyroid row.
        { lines({ "Free T4 1.2 ng/dL 0.8 - 1.8",
                  "Vitamin D 24 ng/mL Deficient : <20 / Insufficient : 20-29 / Sufficient : 30-100" }),
          { { "ft4", none }, { "vitd", vitaminD } } },
        // The vitamin's name leads its first band, after a thyroid row.
        { lines({ "Free T4 1.2 ng/dL", "Vitamin D Deficient : < 20", "Insufficient : 20 - 29",
                  "Sufficient : 30 - 100", "Vitamin D 24 ng/mL" }),
          { { "ft4", none }, { "vitd", vitaminD } } },
        // A list wrapped onto the next printed line; two-word labels kept.
        { lines(
              { "Triglycerides 180 mg/dL Normal : < 150 / Borderline High : 150 - 199", "/ High : >= 200" }),
          { { "tg", triglycerides } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report.toStdString());
        QList<std::pair<QString, std::optional<QList<RefBand>>>> found;
        for (const ParsedLabLine &line :
             matchLabText(catalog.textCatalog(), normalizeOcrLabText(c.report), c.report))
            found.append({ line.code, line.bands });
        EXPECT_EQ(found, c.expected);
    }

    // The rows of a table take the same blocks from the report text.
    const QString ratioReport = cases[0].report;
    QList<WordBox> boxes = printedRow({ "Total Cholesterol", "203", "mg/dL" }, 100);
    boxes += printedRow({ "TC HDL Ratio", "4.1" }, 120);
    const QList<ParsedLabLine> rows = matchLabBoxes(catalog, boxes, ratioReport, QString());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).bands, none);
    EXPECT_EQ(rows.at(1).bands, ratio);
}

TEST_F(ReportReadingTest, LimitsFromBandsAreInOrderOrLeftEmpty)
{
    // "< 200" and ">= 240" leave a gap: 240 never becomes the low limit
    // above a high one of 200.
    const QString gap = lines({ "Total Cholesterol 250 mg/dL", "Desirable : < 200", "High : >= 240" });
    const QList<ParsedLabLine> found = matchLabText(catalog.textCatalog(), normalizeOcrLabText(gap), gap);
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found.first().bands.has_value());
    EXPECT_FALSE(found.first().low.has_value());
    QList<WordBox> boxes = printedRow({ "Total Cholesterol", "250", "mg/dL" }, 100);
    const QList<ParsedLabLine> rows = matchLabBoxes(catalog, boxes, gap, QString());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().bands.has_value());
    EXPECT_FALSE(rows.first().low.has_value());
    EXPECT_FALSE(rows.first().high.has_value());

    const QString borderline = lines({ "Total Cholesterol 210 mg/dL", "Desirable : < 200",
                                       "Borderline High : 200 - 239", "High : >= 240" });
    const QList<ParsedLabLine> ordered
        = matchLabText(catalog.textCatalog(), normalizeOcrLabText(borderline), borderline);
    ASSERT_EQ(ordered.size(), 1);
    ASSERT_TRUE(ordered.first().bands.has_value());
    EXPECT_EQ(ordered.first().bands->at(1).label(), QStringLiteral("Borderline High"));
    EXPECT_LE(ordered.first().low.value_or(0), ordered.first().high.value_or(0));
}
