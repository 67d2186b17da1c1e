// Reports in layouts we did not write, read by both matchers over a small
// catalogue that spells its tests as the shipped one does: each result must
// arrive under its own test, with its value as printed, its unit and limits.

#include "alias_keys.h"
#include "lab_box_match.h"
#include "lab_report_read.h"
#include "lab_text_matcher.h"
#include "line_account.h"
#include "ocr_normalize.h"
#include "ref_band.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <ostream>

using namespace corvane;

namespace {

// One test of the catalogue as plain text. The constructor of SmallCatalog turns each row into
// entries of both catalogues, so a row added here reaches the text path and the word path alike.
struct Parameter
{
    // Ties the tables together: kAlternativeUnits and kLimits refer to a test by this code. A code
    // there without a row here would find no unit of its own when the limits are filled in.
    const char *code;
    const char *name;
    const char *shortName;
    // The unit the test's limits are stated in and the one the factors in kAlternativeUnits lead
    // to. A result is still expected in the unit the report prints, not converted to this one.
    const char *unit;
    QStringList aliases;
};

// Many names contain another test's name: "Cholesterol" alone means tc but also stands inside the
// HDL, LDL, VLDL and ratio names, and "Mean Cell Haemoglobin" begins the name of mchc. Several
// tests below rest on such overlaps, so adding or dropping an alias here can move a result to
// another code.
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
    { "wbc", "Total leucocyte count", "WBC", "10^3/\u00b5L", { "Total WBC Count", "TLC", "WBC Count", "White Blood Cell Count" } },
    { "neut_abs", "Absolute neutrophil count", "ANC", "10^3/\u00b5L", { "Absolute Neutrophils" } },
    { "vitd", "Vitamin D (25-OH)", "", "ng/mL", { "Vitamin D", "25 OH Vitamin D", "25 Hydroxy Vitamin D" } },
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
    { "iron", "Iron", "", "\u00b5g/dL", { "Serum Iron", "Iron Total" } },
    { "glu_f", "Glucose Fasting", "FBS", "mg/dL", { "Fasting Blood Sugar" } },
    { "b12", "Vitamin B12", "", "pg/mL", { "Cobalamin" } },
    { "rbc", "Red blood cell count", "RBC", "10^6/\u00b5L", { "Red Blood Cell Count", "RBC Count" } },
    { "folate", "Folate", "", "ng/mL", { "Serum Folate" } },
    { "ferritin", "Ferritin", "", "ng/mL", { "Serum Ferritin" } },
    { "hba1c", "Glycated haemoglobin", "HbA1c", "%", { "Glycosylated Haemoglobin" } },
    { "anion_gap", "Anion gap", "", "mmol/L", {} },
    { "base_excess", "Base excess", "", "mmol/L", {} },
    { "k", "Potassium", "K", "mmol/L", { "Serum Potassium" } },
    { "hct", "Haematocrit", "HCT", "%", { "PCV" } },
    { "mcv", "Mean corpuscular volume", "MCV", "fL", {} },
    { "urea", "Urea", "", "mg/dL", { "Blood Urea" } },
};

// Printed spelling first, then the catalogue's. "/cumm" leads to "/µL" and not to the platelets'
// own "10^3/µL", because the scale differs and the value is not converted. Spellings left out,
// such as "cells/uL" and "ug/dL", are expected back as printed even from word boxes.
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
    { "million/ul", "10^6/\u00b5L" },
    { "miu/l", "\u00b5IU/mL" },
    { "pg/ml", "pg/mL" },
};

// Other units the catalogue knows for a test, with the factor to its own.
const struct
{
    const char *code;
    const char *unit;
    // Multiplies a value in this unit to give the test's own: 88 µmol/L of creatinine times
    // 0.01131 is about 1.0 mg/dL, and 41 g/L of albumin times 0.1 is 4.1 g/dL.
    double factor;
} kAlternativeUnits[] = {
    { "creat", "\u00b5mol/L", 0.01131 }, { "alb", "g/L", 0.1 },      { "glu_r", "mmol/L", 18.016 },
    { "tc", "mmol/L", 38.67 },           { "hdl", "mmol/L", 38.67 }, { "ldl", "mmol/L", 38.67 },
    { "vldl", "mmol/L", 38.67 },
};

const struct
{
    const char *code;
    // Stated in the test's own unit, so a value in another unit has to be converted before it is
    // compared. The negative lows of anion_gap and base_excess are what let those two tests keep a
    // minus sign.
    double low;
    double high;
} kLimits[] = {
    { "creat", 0.05, 30 }, { "alb", 0.5, 7 },  { "glu_r", 10, 1500 }, { "tc", 20, 1500 },
    { "hdl", 1, 300 },     { "ldl", 1, 1000 }, { "vldl", 0.5, 500 },  { "hb", 1, 25 },
    { "plt", 1, 2000 },    { "wbc", 0.1, 500 }, { "b12", 20, 5000 }, { "anion_gap", -10, 60 }, { "base_excess", -30, 30 },
};

// The catalogue both matchers read, keyed as the catalogue builder keys it.
class SmallCatalog : public LabCatalogSource
{
public:
    // Fills both catalogues from the same tables. The order matters: names and units go in before
    // the limits, which look up each test's unit by its code.
    SmallCatalog()
    {
        // Aliases of the whole table go in before any name. Codes are appended to the list of
        // their key, so where an alias of one test and the name of another share a key, the
        // alias's code stands first.
        for (const Parameter &p : kParameters) {
            const QString code = QString::fromUtf8(p.code);
            for (const QString &alias : p.aliases) {
                _text.addAlias(spacedAliasKey(alias), code);
                // The text catalogue gets a second, compact key for the same alias; the match
                // catalogue below gets the spaced key alone.
                _text.addAlias(compactAliasKey(alias), code);
                _match.aliases[spacedAliasKey(alias)].append(code);
            }
        }
        for (const Parameter &p : kParameters) {
            const QString code = QString::fromUtf8(p.code);
            const QString name = QString::fromUtf8(p.name);
            const QString unit = QString::fromUtf8(p.unit);
            // The short name, which may be empty, is handed to the text catalogue here. The match
            // catalogue gets no entry for it, so a short name such as "ANC" has to be found
            // through the text catalogue.
            _text.addParameter(code, name, QString::fromUtf8(p.shortName), unit);
            _match.names.insert(code, name);
            _match.canonicalUnits.insert(code, unit);
            _match.aliases[spacedAliasKey(name)].append(code);
            // The code is its own key exactly as written, without passing through spacedAliasKey,
            // so "glu_r" keeps its underscore.
            _match.aliases[code].append(code);
        }
        // Called once the last alias and parameter are in. The unit, alternative unit and limit
        // tables are filled after it, so nothing done in finish() can count on the entries added
        // below.
        _text.finish();
        for (const auto &[alias, unit] : kUnits) {
            // The key goes through unitAliasKey in both catalogues, so a spelling is filed in the
            // same form for the two paths.
            _text.unitAliases.insert(unitAliasKey(QString::fromUtf8(alias)), QString::fromUtf8(unit));
            _match.unitAliases.insert(unitAliasKey(QString::fromUtf8(alias)), QString::fromUtf8(unit));
        }
        for (const auto &[code, unit, factor] : kAlternativeUnits) {
            _text.alternativeUnits.add(QString::fromUtf8(code), QString::fromUtf8(unit), factor);
            _match.alternativeUnits.add(QString::fromUtf8(code), QString::fromUtf8(unit), factor);
        }
        for (const auto &[code, low, high] : kLimits) {
            // Takes the unit from the entries made above. Run before that loop, this would give
            // every limit an empty unit, since value() returns a default for a key it does not
            // find.
            const QString unit = _match.canonicalUnits.value(QString::fromUtf8(code));
            _text.physicalLimits.insert(QString::fromUtf8(code), { low, high, unit });
            _match.physicalLimits.insert(QString::fromUtf8(code), { low, high, unit });
        }
    }

    // Both getters hand out references to members, so what they return lives no longer than the
    // catalogue object. The fixture holds that object for the length of a test.
    const LabTextCatalog &textCatalog() override { return _text; }
    const MatchCatalog &matchCatalog() override { return _match; }

private:
    LabTextCatalog _text;
    MatchCatalog _match;
};

// The part of a parsed line that most tests compare. Bands, status and second claims are left out,
// so a test about those must use Read or look at the ParsedLabLine itself.
struct LineView
{
    QString code;
    QString value;
    QString unit;
    // An expected line that stops after its unit leaves both limits absent, so it also checks that
    // no limit was picked up from the report.
    std::optional<double> low;
    std::optional<double> high;

    friend bool operator==(const LineView &, const LineView &) = default;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// LineView. Limits are printed with six decimals, so two that differ beyond that look alike in a
// failure message.
void PrintTo(const LineView &line, std::ostream *os)
{
    const auto number = [](std::optional<double> v) { return v ? std::to_string(*v) : std::string("none"); };
    *os << "{" << line.code.toStdString() << " | " << line.value.toStdString() << " | "
        << line.unit.toStdString() << " | " << number(line.low) << " | " << number(line.high) << "}";
}

// Keeps the order of the lines it is given, and the two paths differ in it. Pasted text comes back
// in code order and word boxes in row order, so creatinine printed above albumin is expected
// second from text and first from a table.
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
    // Runs on through the row. "Sodium" at 40 is 36 wide and ends at 76; the next word of its cell
    // would start at 80, while the next cell starts at 120. That difference in gaps is what tells
    // a new cell from a new word.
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

// GoogleTest builds a new fixture for each test, so the catalogue is filled afresh and nothing one
// test does to it can reach another.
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
        // Cells are placed one after the other, so where a cell starts depends on the words before
        // it and the same column may begin at different places in different rows. Use columns()
        // where the alignment of rows matters.
        QList<WordBox> boxes;
        double y = 100;
        for (const QStringList &cells : rows) {
            boxes += printedRow(cells, y);
            y += 20;
        }
        // With no band text given, the matcher gets an empty string, and limits or bands can come
        // from the boxes alone.
        return viewsOf(matchLabBoxes(catalog, boxes, bandText, QString()));
    }

    // A report printed in columns at fixed places (name, result, unit,
    // range, a lab's code), one row per list of cells, 14 points apart; an
    // empty cell leaves its column empty, so a row of only a range cell goes
    // on with the range column of the row above. Read from its words, as the
    // review screen reads a PDF with a text layer.
    LabReportReading columns(const QList<QStringList> &rows, const QString &sex = {})
    {
        // A cell longer than its column runs on into the next one, as nothing clips it. The range
        // column has 150 points: "3.8-10.8 Thousand/uL" takes 118 and stays clear of the code at
        // 480.
        static constexpr double kColumns[] = { 40, 200, 260, 330, 480 };
        QList<WordBox> boxes;
        QStringList text;
        double y = 100;
        for (const QStringList &cells : rows) {
            // Stops at the fifth column. A sixth cell would get no boxes but would still reach the
            // text through pastedRow, and the two forms of the report would then disagree.
            for (qsizetype c = 0; c < cells.size() && c < qsizetype(std::size(kColumns)); ++c) {
                double x = kColumns[c];
                for (const QString &word : cells.at(c).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    WordBox box;
                    box.text = word;
                    box.x = x;
                    box.y = y;
                    box.w = 6.0 * double(word.size());
                    box.h = 10;
                    boxes.append(box);
                    x += box.w + 4;
                }
            }
            // The text is built from the same cells as the boxes, so both describe one report. An
            // empty cell leaves a gap between the boxes but no trace in the text.
            text.append(pastedRow(cells));
            y += 14;
        }
        return readLabReport(catalog, text.join(QLatin1Char('\n')), boxes, kNow, sex);
    }

    // The same report as pasted text: each row's cells on one line.
    LabReportReading pasted(const QList<QStringList> &rows, const QString &sex = {})
    {
        QStringList text;
        for (const QStringList &cells : rows)
            text.append(pastedRow(cells));
        // No boxes are handed over, which is the difference from columns(): the reader has the
        // lines alone and cannot tell which column a word stood in.
        return readLabReport(catalog, text.join(QLatin1Char('\n')), std::nullopt, kNow, sex);
    }

    // Empty cells are left out before joining, so no double blank marks a missing column. A row
    // with just a range cell becomes a line holding that range and nothing else.
    static QString pastedRow(const QStringList &cells)
    {
        QStringList kept;
        for (const QString &cell : cells) {
            if (!cell.isEmpty())
                kept.append(cell);
        }
        return kept.join(QLatin1Char(' '));
    }

    // A fixed moment, so that no result can depend on the day the tests are run.
    const QDateTime kNow { QDate(2025, 3, 1), QTime(12, 0) };
    SmallCatalog catalog;
};

// What a reading gives for one line, its bands included.
struct Read
{
    QString code;
    QString value;
    QString unit;
    std::optional<double> low {};
    std::optional<double> high {};
    // Absent by default, which is not the same as an empty list. An expected line written without
    // bands therefore checks that the reading attached none.
    std::optional<QList<RefBand>> bands {};
    // Being false by default and part of the comparison, it makes every expected line written
    // without it also check that the result is not a repeat of its test.
    bool secondClaim = false;

    friend bool operator==(const Read &, const Read &) = default;
};

// Bands are added in square brackets after the limits. Absent bands and an empty list both print
// nothing, so a mismatch between those two does not show in the message.
void PrintTo(const Read &read, std::ostream *os)
{
    const auto number = [](std::optional<double> v) { return v ? QString::number(*v).toStdString() : std::string("-"); };
    *os << "{" << read.code.toStdString() << " | " << read.value.toStdString() << " | " << read.unit.toStdString()
        << " | " << number(read.low) << " .. " << number(read.high);
    if (read.bands) {
        for (const RefBand &band : *read.bands)
            *os << " [" << band.label().value_or(QStringLiteral("-")).toStdString() << " " << number(band.low())
                << ".." << number(band.high()) << "]";
    }
    *os << (read.secondClaim ? " | second" : "") << "}";
}

// The lines of a reading in code order (each path has its own line order).
QList<Read> readsOf(const LabReportReading &reading)
{
    // Sorting lets one expected list serve both paths. It also means that expected lists have to
    // be written in the order of their codes: "tc" before "tg" before "tsh".
    QList<Read> reads;
    for (const ParsedLabLine &line : reading.lines)
        reads.append({ line.code, line.value, line.unit, line.low, line.high, line.bands, line.secondClaim });
    // A stable sort, so that two results of one test keep the order in which the reading gave
    // them.
    std::stable_sort(reads.begin(), reads.end(), [](const Read &a, const Read &b) { return a.code < b.code; });
    return reads;
}

// Leaves the safe mark unset. Band comparison includes that mark, so an expected band built here
// does not match one that carries it.
RefBand band(const char *label, std::optional<double> low, std::optional<double> high)
{
    return RefBand(QString::fromUtf8(label), low, high);
}

QString lines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

struct TextCase
{
    QString text;
    // In code order, as viewsOf passes on what the text path gives, whatever the order of lines in
    // the report.
    QList<LineView> expected;
};

struct TableCase
{
    QList<QStringList> rows;
    // In the order of the printed rows, unlike the expected lines of a TextCase.
    QList<LineView> expected;
};

} // namespace

TEST_F(ReportReadingTest, ComparatorsStayWithTheValueAndLimitsOnOneSideAreRead)
{
    const std::optional<double> none;
    // Where the sign stands decides its meaning. After the value and unit, "< 150" is a high limit
    // and "> 40" a low one; in front of the value, as in "<0.5 mg/dL", it is part of the result
    // and sets no limit.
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

    // Both meanings in one row: "<70" in the result cell is kept with its sign, while the limits
    // come from the range cell.
    const TableCase tables[] = {
        { { { "Glucose", "<70", "mg/dL", "70 - 100" } }, { { "glu_r", "<70", "mg/dL", 70.0, 100.0 } } },
    };
    for (const TableCase &c : tables)
        EXPECT_EQ(table(c.rows), c.expected) << c.rows.first().join(" | ").toStdString();
}

TEST_F(ReportReadingTest, AFlaggedValueCellIsTheValue)
{
    const std::optional<double> none;
    // The result cell holds more than a number: a flag, a unit, or a unit and a flag. The flag
    // must not end up in the value, and the unit has to be found there when the row has no unit
    // cell, as in the last two rows.
    const TableCase tables[] = {
        { { { "Triglycerides", "212 H", "mg/dL", "< 150" } }, { { "tg", "212", "mg/dL", none, 150.0 } } },
        { { { "C Reactive Protein", "3 mg/L", "< 6" } }, { { "crp", "3", "mg/L", none, 6.0 } } },
        { { { "Total Cholesterol", "238 mg/dL High" } }, { { "tc", "238", "mg/dL" } } },
    };
    for (const TableCase &c : tables)
        EXPECT_EQ(table(c.rows), c.expected) << c.rows.first().join(" | ").toStdString();

    // In a line of text the flag stands between value and unit. It has to be stepped over, or
    // "g/dL" would not be found as the unit of 9.1.
    EXPECT_EQ(text("Haemoglobin 9.1 Low g/dL 12.0 - 15.0"),
              (QList<LineView> { { "hb", "9.1", "g/dL", 12.0, 15.0 } }));
}

TEST_F(ReportReadingTest, GroupedDigitsAreOneNumber)
{
    // Groups need not be of three digits: 2,51,000 is 251000, and so are the limits 1,50,000 and
    // 4,10,000 read whole. The thin space in the third row groups digits just as a comma does.
    const TextCase texts[] = {
        { "Platelet Count 2,51,000 /cumm", { { "plt", "251000", "/cumm" } } },
        { "Total WBC Count 6,820 cells/cumm", { { "wbc", "6820", "cells/cumm" } } },
        { "Total WBC Count 6\u2009820 cells/cumm", { { "wbc", "6820", "cells/cumm" } } },
        { "Platelet Count 2,51,000 /cumm 1,50,000 - 4,10,000",
          { { "plt", "251000", "/cumm", 150000.0, 410000.0 } } },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();
    // Word boxes give the unit in the catalogue's spelling, "/µL", where the text above keeps
    // "/cumm". The value stays 251000; it is not brought to the thousands that the test's own unit
    // counts in.
    EXPECT_EQ(table({ { "Platelet Count", "2,51,000", "/cumm", "1,50,000 - 4,10,000" } }),
              (QList<LineView> { { "plt", "251000", "/\u00b5L", 150000.0, 410000.0 } }));
}

TEST_F(ReportReadingTest, ACommaOfThreeDigitsIsReadTheOneWayItsTestCanTake)
{
    // Nothing else in these reports tells a decimal comma from a thousands
    // one: the value a creatinine can take decides; a ferritin can take
    // both, so the line is named, not read.
    const struct
    {
        QString report;
        QList<LineView> expected;
        // Lines the matcher names as not read. The last case expects none, because a result was
        // taken from its line even though the range was left out.
        QStringList unread;
    } cases[] = {
        { "Creatinine 1,015 mg/dL", { { "creat", "1.015", "mg/dL" } }, {} },
        { "Platelet Count 1,015 /cumm", { { "plt", "1015", "/cumm" } }, {} },
        { "Ferritin 1,015 ng/mL", {}, { "Ferritin 1,015 ng/mL" } },
        // Only the range is in doubt: the value stands without it.
        { "Ferritin 45 ng/mL 1,015 - 2,500", { { "ferritin", "45", "ng/mL" } }, {} },
    };
    // Creatinine may lie between 0.05 and 30, so 1015 is out and 1.015 is left. Platelets per cumm
    // go the other way: 1015 is 1.015 thousand, above the low limit of 1, while 1.015 would be
    // about 0.001 thousand. Ferritin has no entry in kLimits, so neither reading can be ruled out;
    // narrow limits added for it would change what this test checks.
    for (const auto &c : cases) {
        // Declared inside the loop, so a line named for one report cannot show up in the check of
        // the next.
        QStringList unread;
        EXPECT_EQ(viewsOf(matchLabText(catalog.textCatalog(), normalizeOcrLabText(c.report), c.report, &unread)),
                  c.expected)
            << c.report.toStdString();
        EXPECT_EQ(unread, c.unread) << c.report.toStdString();
    }
    // On the word path a LineAccount passed to the matcher collects what was not read, in place of
    // a string list. It is asked for its rows after the match has run.
    LineAccount read(catalog.textCatalog());
    EXPECT_EQ(viewsOf(matchLabBoxes(catalog, printedRow({ "Serum Creatinine", "1,015", "mg/dL" }, 100), {}, {},
                                    &read)),
              (QList<LineView> { { "creat", "1.015", "mg/dL" } }));
    EXPECT_EQ(read.namedRows(), QStringList());
    // A second account, so that the empty list expected above and the one named row expected below
    // stay apart.
    LineAccount named(catalog.textCatalog());
    EXPECT_EQ(viewsOf(matchLabBoxes(catalog, printedRow({ "Serum Ferritin", "1,015", "ng/mL" }, 100), {}, {},
                                    &named)),
              QList<LineView>());
    // The row is named by its words joined with single blanks, with the number as printed: the
    // comma is still there, since nothing decided how to read it.
    EXPECT_EQ(named.namedRows(), QStringList { "Serum Ferritin 1,015 ng/mL" });
}

TEST_F(ReportReadingTest, NamesWithDigitsKeepTheirValue)
{
    // The first number of a line need not be its value. The 25 of "25 OH Vitamin D" belongs to the
    // name, so the value is 24.0; likewise the "%" that opens "% Saturation" is no unit. The
    // second row has the words of the alias in another order.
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
    // The 10 and its exponent are part of the unit; taken as numbers of their own they would get
    // in the way of the range after them. The raised 3 and the multiplication sign come back as
    // plain characters, "x10^3/uL".
    const TextCase texts[] = {
        { "Absolute Neutrophil Count 4.80 \u00d710\u00b3/\u00b5L 2.00 - 7.00", { { "neut_abs", "4.80", "x10^3/uL", 2.0, 7.0 } } },
        { "Total WBC Count 6.8 x10^9/L 4.0 - 11.0", { { "wbc", "6.8", "x10^9/L", 4.0, 11.0 } } },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();
}

TEST_F(ReportReadingTest, StackedPortalTextReadsTheValueUnderItsCaption)
{
    // Here the range is printed before the result and the value two lines below its test. The
    // captions "Ref:" and "Value" decide what the numbers are: 135 is the first number after the
    // name, yet it is a limit.
    EXPECT_EQ(text(lines({ "Sodium", "Ref: 135 - 146 mmol/L", "Value", "139 mmol/L" })),
              (QList<LineView> { { "na", "139", "mmol/L", 135.0, 146.0 } }));
}

TEST_F(ReportReadingTest, AResultIsNeverStoredUnderAnotherTest)
{
    const std::optional<double> none;
    // All three bilirubin lines begin with "Serum Bilirubin", which alone is an alias of the
    // total, so the word in brackets has to decide. A ratio is printed without a unit and is
    // expected with an empty one, although the catalogue lists "ratio".
    const TextCase texts[] = {
        // Not LDL: a ratio label the catalogue does not know reads as nothing.
        { "LDL/HDL Cholesterol Ratio 2.4", {} },
        { "LDL/HDL Ratio 2.4", { { "ldl_hdl_ratio", "2.4", "" } } },
        { "TC/HDL Ratio 4.1", { { "tc_hdl_ratio", "4.1", "" } } },
        { "SGPT/ALT 32 U/L", { { "alt", "32", "U/L" } } },
        { lines({ "Serum Bilirubin (Total) 0.8 mg/dL", "Serum Bilirubin (Direct) 0.2 mg/dL",
                  "Serum Bilirubin (Indirect) 0.6 mg/dL" }),
          { { "bil_d", "0.2", "mg/dL" }, { "bil_i", "0.6", "mg/dL" }, { "bil_t", "0.8", "mg/dL" } } },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();

    // Points inside an abbreviation do not hide the name. In the second table the four rows under
    // the result hold nothing but bands, so "High: 200 - 499" must not turn into a result or
    // replace the limit of the first row.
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
    // The first row alone spells an alias of mch. The line under it completes the name to that of
    // mchc, so the one result has to move to the other code, while the row after that begins a
    // name of its own.
    EXPECT_EQ(table({ { "Mean Cell Haemoglobin", "33.1", "g/dL", "31.5 - 34.5" },
                      { "Concentration (MCHC)" },
                      { "RDW-CV", "13.2", "%", "11.5 - 14.5" } }),
              (QList<LineView> { { "mchc", "33.1", "g/dL", 31.5, 34.5 }, { "rdw_cv", "13.2", "%", 11.5, 14.5 } }));
}

TEST_F(ReportReadingTest, BandsAreKeyedAtTheirTestOnBothPaths)
{
    const QString report = lines({ "Total Cholesterol 203 mg/dL Desirable: < 200", "Borderline: 200 - 239",
                                   "High: >= 240", "HDL Cholesterol 45 mg/dL", "Low: < 40", "High: >= 60" });
    // Written out as the bands should come back: "< 200" gives just a high limit and ">= 240" just
    // a low one. The sign is not kept, so a strict limit and an inclusive one look the same here.
    const QList<RefBand> cholesterol { { "Desirable", std::nullopt, 200.0 },
                                       { "Borderline", 200.0, 239.0 },
                                       { "High", 240.0, std::nullopt } };
    const QList<RefBand> hdl { { "Low", std::nullopt, 40.0 }, { "High", 60.0, std::nullopt } };

    // Text path: the results come in code order, so HDL is at 0 although it is printed second. The
    // size is asserted first because at() must not be called past the end of a list.
    const QList<ParsedLabLine> found = matchLabText(catalog.textCatalog(), normalizeOcrLabText(report), report);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.at(0).code, "hdl");
    EXPECT_EQ(found.at(0).bands, hdl);
    EXPECT_EQ(found.at(1).code, "tc");
    EXPECT_EQ(found.at(1).bands, cholesterol);

    // The boxes hold the two result rows and none of the bands, so on this path the bands can come
    // from the report text alone. The order is now that of the rows.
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
    // The unit stands behind the range in the same cell, and "ZX" in the cell after it must not be
    // taken for the unit.
    EXPECT_EQ(table({ { "Uric Acid", "5.1", "3.5 - 7.2 mg/dL", "ZX" } }),
              (QList<LineView> { { "uric", "5.1", "mg/dL", 3.5, 7.2 } }));
    // "T4" alone is the short name of total thyroxine; the word after the comma makes it the free
    // one. The unit is found behind the range here too.
    EXPECT_EQ(text("T4, FREE 1.2 0.8 - 1.8 ng/dL"), (QList<LineView> { { "ft4", "1.2", "ng/dL", 0.8, 1.8 } }));
}

TEST_F(ReportReadingTest, TablesSideBySideAndRangeRowsUnderAResult)
{
    // One printed row carries two results, so the second name has to start a new result and must
    // not be read as part of the first one's range.
    EXPECT_EQ(table({ { "Test", "Result", "Unit", "Range", "Test", "Result", "Unit", "Range" },
                      { "Haemoglobin", "14.1", "g/dL", "13 - 17", "Sodium", "140", "mmol/L", "135 - 145" } }),
              (QList<LineView> { { "hb", "14.1", "g/dL", 13.0, 17.0 }, { "na", "140", "mmol/L", 135.0, 145.0 } }));
    // A row with a range and no test name gives its limits to the result above and is no result
    // itself.
    EXPECT_EQ(table({ { "Haemoglobin", "13.1", "g/dL" }, { "Normal range: 12.0 - 15.5 g/dL" } }),
              (QList<LineView> { { "hb", "13.1", "g/dL", 12.0, 15.5 } }));
}

TEST_F(ReportReadingTest, ValuesInAnotherUnitOfTheTestKeepTheirValueAndUnit)
{
    // Value, unit and limits stay as printed; conversion serves the check alone. Albumin of 41 g/L
    // counts as 4.1 g/dL, inside 0.5 to 7, whereas an unconverted 41 would have been refused.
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

    // The same rows as boxes: "umol/L" now comes back in the catalogue's spelling, and the results
    // stand in row order, creatinine first.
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
    // The rows are laid out here and not through table(), which would drop the status checked
    // below. In one unit the sum holds: 1.3 and 3.2 times 38.67 are 50.3 and 123.7, and with 27
    // they make 201, the total printed. Added up unconverted, the parts would come to 31.5.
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
    // A missing status is turned into an empty string, so it fails the comparison with a readable
    // message and is never dereferenced.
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
        // Optional because LDL has no bands in the second report: the list must be absent there,
        // not filled from the HDL block above it.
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
        // Two results although the second report has three rows with values. Non-HDL is not in the
        // catalogue, so its 160 must not be stored as a second HDL result, and its "< 130" must
        // not join the bands of HDL.
        ASSERT_EQ(found.size(), 2);
        EXPECT_EQ(found.at(0).code, "hdl");
        EXPECT_EQ(found.at(0).bands, c.hdlBands);
        EXPECT_EQ(found.at(1).code, "ldl");
        EXPECT_EQ(found.at(1).bands, c.ldlBands);

        // The rows of a table get the same bands from the report text.
        QList<WordBox> boxes = printedRow({ "HDL Cholesterol", "45", "mg/dL" }, 100);
        boxes += printedRow({ "LDL Cholesterol", "130", "mg/dL" }, 120);
        // The boxes hold no bands and the report text is passed beside them. HDL and LDL come in
        // the same order by row and by code, so the indexes match those used for the text path.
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
    // The HDL row stands between the cholesterol row and the block that repeats the cholesterol
    // name. Nearness alone would give the bands to HDL; the name above the block has to decide.
    EXPECT_FALSE(found.at(0).bands.has_value());
    EXPECT_EQ(found.at(1).code, "tc");
    EXPECT_EQ(found.at(1).bands, cholesterol);

    QList<WordBox> boxes = printedRow({ "Total Cholesterol", "203", "mg/dL" }, 100);
    boxes += printedRow({ "HDL Cholesterol", "45", "mg/dL", "40 - 60" }, 120);
    // The second report goes through the word path only. Its bands end at a page marker and
    // repeated titles, and the HDL row that follows must take none of them.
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
    // Used for both pages of the first report. It carries numbers that are no result, such as the
    // age, and a title line that could be mistaken for the start or the end of the results when it
    // comes round again.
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
    // A unit behind the range has to be kept in its full spelling, "Thousand/uL" and not a part of
    // it, while the "LC" that closes the line belongs to nothing in the result. Runs of several
    // blanks make no difference.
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

    // From boxes, "Thousand/uL" and "mcg/dL" come back in the catalogue's spelling through kUnits,
    // where the text path above keeps them as printed.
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
    // Commas in the first line and a semicolon in the second part one result from the next. The
    // value of each piece has to stay with the name in front of it; the expected order is that of
    // the codes, not of the line.
    const TextCase texts[] = {
        // No unit is printed, and none is filled in.
        { "Hb 13.2, WBC 7.1, Plt 250, TSH 2.1, FBS 96",
          { { "glu_f", "96", "" }, { "hb", "13.2", "" }, { "plt", "250", "" }, { "tsh", "2.1", "" },
            { "wbc", "7.1", "" } } },
        { "Sodium 139 mmol/L; Uric Acid 5.1 mg/dL",
          { { "na", "139", "mmol/L" }, { "uric", "5.1", "mg/dL" } } },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();
    // One piece that is no result keeps the line whole: its words have no
    // part in a row of the test, and the line is named.
    const QString annotated = QStringLiteral("Haemoglobin 13.2 g/dL, tested twice");
    QStringList unread;
    EXPECT_EQ(viewsOf(matchLabText(catalog.textCatalog(), normalizeOcrLabText(annotated), annotated, &unread)),
              QList<LineView>());
    EXPECT_EQ(unread, QStringList { annotated });
}

TEST_F(ReportReadingTest, AValueIsNeverReplacedByAnotherNumber)
{
    // Made from a QChar because a zero character inside an ordinary C string would end it, and the
    // rest of the report would be lost.
    const QString nul = QString(QChar(0));
    // A sign where the test cannot be negative: no value, and the line is
    // listed as not read.
    const QString negative = "Platelet Count -250000 /cumm 150000 - 450000";
    // Filled by the matcher with the lines it could not read. The list is used again further down,
    // where it is cleared first.
    QStringList unread;
    EXPECT_EQ(viewsOf(matchLabText(catalog.textCatalog(), normalizeOcrLabText(negative), negative, &unread)),
              QList<LineView>());
    EXPECT_EQ(unread, QStringList { negative });
    EXPECT_EQ(table({ { "Platelet Count", "-250000", "/cumm", "150000 - 450000" } }), QList<LineView>());
    // With two points this is no number, and nothing may be cut out of it: neither 13.2 nor 2.1 is
    // a result.
    EXPECT_EQ(text("Haemoglobin 13.2.1 g/dL 13 - 17"), QList<LineView>());

    // Characters that print nothing are gone before a number is read: it
    // reads whole.
    const QList<LineView> whole { { "glu_r", "190", "mg/dL", 70.0, 140.0 } };
    // The character is put after the first digit in the text and after the second in the table,
    // and both have to read 190. The message shows its code, since the character itself would be
    // invisible.
    for (const QString &splitter :
         { nul, QString(QChar(0x00AD)), QString(QChar(0x202E)), QString(QChar(0x2060)) }) {
        const QString report = "Glucose 1" + splitter + "90 mg/dL 70 - 140";
        EXPECT_EQ(text(report), whole) << int(splitter.at(0).unicode());
        EXPECT_EQ(table({ { "Glucose", "19" + splitter + "0", "mg/dL", "70 - 140" } }), whole)
            << int(splitter.at(0).unicode());
    }

    // A line break inside a number, of whatever kind, leaves two numbers
    // where the row has room for one: neither is stored.
    for (const char16_t lineBreak : { u'\n', u'\r', char16_t(0x0085), char16_t(0x2028), char16_t(0x2029) }) {
        const QString report = "Glucose 1" + QString(QChar(lineBreak)) + "90 mg/dL 70 - 140";
        EXPECT_EQ(text(report), QList<LineView>()) << int(lineBreak);
    }

    // A value the test cannot take is no result of it: the line is named.
    const QString impossible = QStringLiteral("Haemoglobin 99999 g/dL 13 - 17");
    // Without this the line named for the negative platelet count could still be in the list and
    // spoil the comparison.
    unread.clear();
    EXPECT_EQ(viewsOf(matchLabText(catalog.textCatalog(), normalizeOcrLabText(impossible), impossible, &unread)),
              QList<LineView>());
    EXPECT_EQ(unread, QStringList { impossible });
    // A returned value means that a limit is broken. Haemoglobin may lie between 1 and 25 g/dL, so
    // 99999 breaks one and 13.2 does not.
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "hb", 99999, "g/dL").has_value(), true);
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "hb", 13.2, "g/dL").has_value(), false);
    // Another unit of the test is converted first; one it cannot convert is not judged.
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "creat", 88, "umol/L").has_value(), false);
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "creat", 8800, "umol/L").has_value(), true);
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "hb", 99999, "mg/L").has_value(), false);
    // A count in another scale converts by its scale: 2.85 lakh is 285 thousand.
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "plt", 2.85, "lakhs/cumm").has_value(), false);
    // 285000 per cumm is 285 thousand, inside 1 to 2000. The next check keeps the unit and takes
    // 2.85, which is 0.00285 thousand and falls below the low limit.
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "plt", 285000, "/cumm").has_value(), false);
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "plt", 2.85, "/cumm").has_value(), true);
    // Without a unit, a value any unit of the test's makes possible is not
    // judged impossible: 5.8 is a total cholesterol in mmol/L.
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "tc", 5.8, "").has_value(), false);
    // One fitting unit is enough: 182 fits as mg/dL, although as mmol/L it would be about 7038.
    // The 5.8 above fits the other way round, as about 224 mg/dL. 99999 fits neither, and
    // haemoglobin has no second unit that could make 0.2 possible.
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "tc", 182, "").has_value(), false);
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "tc", 99999, "").has_value(), true);
    EXPECT_EQ(brokenPhysicalLimit(catalog.textCatalog(), "hb", 0.2, "").has_value(), true);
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
    // Stands for a line that must carry no bands. An empty list would not compare equal to it.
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
        // Pairs of code and bands for the lines found, in code order. Comparing the whole list
        // also shows a result too many, for instance if "Vitamin D Deficient : < 20" were read as
        // a second vitamin D result.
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
    // The ratio row has no unit cell and no range of its own, and it still gets the block, because
    // the text prints that block under the ratio's name.
    EXPECT_EQ(rows.at(1).bands, ratio);
}

TEST_F(ReportReadingTest, LimitsFromBandsAreInOrderOrLeftEmpty)
{
    // "< 200" and ">= 240" leave a gap: 240 never becomes the low limit
    // above a high one of 200, which the desirable band gives.
    const QString gap = lines({ "Total Cholesterol 250 mg/dL", "Desirable : < 200", "High : >= 240" });
    const QList<ParsedLabLine> found = matchLabText(catalog.textCatalog(), normalizeOcrLabText(gap), gap);
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found.first().bands.has_value());
    EXPECT_FALSE(found.first().low.has_value());
    // The missing low limit matters as much as this high one: the band graded high starts at 240,
    // and taking that as the low would give a range from 240 to 200.
    EXPECT_EQ(found.first().high, 200.0);
    QList<WordBox> boxes = printedRow({ "Total Cholesterol", "250", "mg/dL" }, 100);
    const QList<ParsedLabLine> rows = matchLabBoxes(catalog, boxes, gap, QString());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().bands.has_value());
    EXPECT_FALSE(rows.first().low.has_value());
    EXPECT_EQ(rows.first().high, 200.0);

    const QString borderline = lines({ "Total Cholesterol 210 mg/dL", "Desirable : < 200",
                                       "Borderline High : 200 - 239", "High : >= 240" });
    const QList<ParsedLabLine> ordered
        = matchLabText(catalog.textCatalog(), normalizeOcrLabText(borderline), borderline);
    ASSERT_EQ(ordered.size(), 1);
    ASSERT_TRUE(ordered.first().bands.has_value());
    EXPECT_EQ(ordered.first().bands->at(1).label(), QStringLiteral("Borderline High"));
    // A missing limit counts as 0 here. Two absent limits pass, and so does a high without a low,
    // but a positive low without a high, or above it, fails.
    EXPECT_LE(ordered.first().low.value_or(0), ordered.first().high.value_or(0));
}

TEST_F(ReportReadingTest, AValueRowKeepsItsNameWhenATestNamedHeadingFollowsIt)
{
    // The block expected on the result four rows above it. The heading in between has to lead the
    // bands back to cholesterol, past the vitamin rows.
    const QList<RefBand> cholesterol { band("Desirable", std::nullopt, 200.0),
                                       band("Borderline High", 200.0, 239.0), band("High", 240.0, std::nullopt) };
    // The heading names a test and prints no value: it labels the bands below
    // it, never the row above, whose name the words would otherwise continue.
    const QList<QStringList> report { { "Total Cholesterol", "182", "mg/dL", "0 - 200" },
                                      { "Vitamin D (25-OH)", "18.2", "ng/mL", "30 - 100" },
                                      { "Vitamin B12", "450", "pg/mL", "211 - 911" },
                                      { "Total Cholesterol" },
                                      { "Desirable: < 200" },
                                      { "Borderline High: 200 - 239" },
                                      { "High: >= 240" } };
    // The cholesterol limits are the printed 0 and 200; the bands are added beside them and do not
    // replace the low limit, although the desirable band has none. B12 keeps its own code, with no
    // word of the heading added to its name.
    const QList<Read> expected { { "b12", "450", "pg/mL", 211.0, 911.0 },
                                 { "tc", "182", "mg/dL", 0.0, 200.0, cholesterol },
                                 { "vitd", "18.2", "ng/mL", 30.0, 100.0 } };
    EXPECT_EQ(readsOf(columns(report)), expected);
    EXPECT_EQ(readsOf(pasted(report)), expected);

    // A name wrapped under its row still continues it.
    EXPECT_EQ(readsOf(columns({ { "Mean Cell Haemoglobin", "33.1", "g/dL", "31.5 - 34.5" },
                                { "Concentration (MCHC)" } })),
              (QList<Read> { { "mchc", "33.1", "g/dL", 31.5, 34.5 } }));
}

TEST_F(ReportReadingTest, AUnitPrintedAfterTheRangeIsKeptWholeAndWordedLimitsAreRead)
{
    const std::optional<double> none;
    // The unit column stays empty and the unit stands behind the limits, with a lab's code in the
    // last column. The limits come in several wordings, "> OR =", "< OR =", "<=" and "Up to", and
    // each sets one side and leaves the other absent.
    const QList<QStringList> report {
        { "Test Name", "In Range", "", "Reference Range", "Lab" },
        { "RED BLOOD CELL COUNT", "4.85", "", "4.20-5.80 Million/uL", "EN" },
        { "WHITE BLOOD CELL COUNT", "6.1", "", "3.8-10.8 Thousand/uL", "EN" },
        { "ABSOLUTE NEUTROPHILS", "3416", "", "1500-7800 cells/uL", "EN" },
        { "IRON, TOTAL", "85", "", "50-180 mcg/dL", "EN" },
        { "TSH", "1.84", "", "0.40-4.50 mIU/L", "EN" },
        { "FOLATE, SERUM", "12.1", "", "> OR = 5.4 ng/mL", "EN" },
        { "C-REACTIVE PROTEIN", "2.1", "", "< OR = 8.0 mg/L", "EN" },
        { "LDL-CHOLESTEROL", "98", "", "<= 130 mg/dL", "EN" },
        { "ALT", "22", "", "Up to 40 U/L", "EN" },
    };
    // From the words each unit is read as the catalogue spells it; pasted,
    // as printed.
    EXPECT_EQ(readsOf(columns(report)),
              (QList<Read> { { "alt", "22", "U/L", none, 40.0 },
                             { "crp", "2.1", "mg/L", none, 8.0 },
                             { "folate", "12.1", "ng/mL", 5.4, none },
                             { "iron", "85", "\u00b5g/dL", 50.0, 180.0 },
                             { "ldl", "98", "mg/dL", none, 130.0 },
                             { "neut_abs", "3416", "cells/uL", 1500.0, 7800.0 },
                             { "rbc", "4.85", "10^6/\u00b5L", 4.2, 5.8 },
                             { "tsh", "1.84", "\u00b5IU/mL", 0.4, 4.5 },
                             { "wbc", "6.1", "10^3/\u00b5L", 3.8, 10.8 } }));
    // The same values and limits as above; the units alone differ, as "mcg/dL", "Million/uL",
    // "mIU/L" and "Thousand/uL" stay as printed. "cells/uL" is the same in both lists because
    // kUnits has no entry for it.
    EXPECT_EQ(readsOf(pasted(report)),
              (QList<Read> { { "alt", "22", "U/L", none, 40.0 },
                             { "crp", "2.1", "mg/L", none, 8.0 },
                             { "folate", "12.1", "ng/mL", 5.4, none },
                             { "iron", "85", "mcg/dL", 50.0, 180.0 },
                             { "ldl", "98", "mg/dL", none, 130.0 },
                             { "neut_abs", "3416", "cells/uL", 1500.0, 7800.0 },
                             { "rbc", "4.85", "Million/uL", 4.2, 5.8 },
                             { "tsh", "1.84", "mIU/L", 0.4, 4.5 },
                             { "wbc", "6.1", "Thousand/uL", 3.8, 10.8 } }));

    // Worded limits in a line of text: the limit, and the unit after it.
    const TextCase texts[] = {
        { "Folate 12.1 ng/mL greater than or equal to 5.4", { { "folate", "12.1", "ng/mL", 5.4, none } } },
        { "CRP 2.1 mg/L less than 8.0", { { "crp", "2.1", "mg/L", none, 8.0 } } },
        { "HDL Cholesterol 55 >OR= 40 mg/dL", { { "hdl", "55", "mg/dL", 40.0, none } } },
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(text(c.text), c.expected) << c.text.toStdString();
}

TEST_F(ReportReadingTest, ABandKeepsItsWholeLabelUnderTheTestItFollows)
{
    const std::optional<double> none;
    // Labels whose first word is no band word, under vitamin D and ferritin,
    // and a serum iron row after them that must take none of ferritin's.
    const QList<QStringList> report { { "Vitamin D (25-OH)", "18.5", "ng/mL" },
                                      { "Severe deficiency : < 10" },
                                      { "Deficiency : 10 - 20" },
                                      { "Insufficiency : 20 - 30" },
                                      { "Sufficiency : 30 - 100" },
                                      { "Potential toxicity : > 150" },
                                      { "Ferritin", "45", "ng/mL", "30 - 400" },
                                      { "Iron deficiency : < 30" },
                                      { "Normal : 30 - 400" },
                                      { "Very high : > 1000" },
                                      { "Serum Iron", "80", "ug/dL", "60 - 170" } };
    // "Iron deficiency" opens with the name of a test, yet it is a label in the ferritin block,
    // and no iron result may come of it. Ferritin keeps its printed 30 to 400; vitamin D has no
    // printed range, so its limits come from a band.
    const QList<Read> expected {
        { "ferritin", "45", "ng/mL", 30.0, 400.0,
          QList<RefBand> { band("Iron deficiency", none, 30.0), band("Normal", 30.0, 400.0),
                           band("Very high", 1000.0, none) } },
        { "iron", "80", "ug/dL", 60.0, 170.0 },
        // The band called sufficiency is the range.
        { "vitd", "18.5", "ng/mL", 30.0, 100.0,
          QList<RefBand> { band("Severe deficiency", none, 10.0), band("Deficiency", 10.0, 20.0),
                           band("Insufficiency", 20.0, 30.0), band("Sufficiency", 30.0, 100.0),
                           band("Potential toxicity", 150.0, none) } },
    };
    EXPECT_EQ(readsOf(columns(report)), expected);
    // One expected list serves both paths, as the units of this report read the same on each:
    // "ug/dL" is not in kUnits and stays as printed.
    EXPECT_EQ(readsOf(pasted(report)), expected);
}

TEST_F(ReportReadingTest, BandListsWrappedInTheRangeColumnGoWholeToTheirTest)
{
    // Marks the open side of the first and last band of a list, and the low limit of each range
    // below, which the report does not give.
    const std::optional<double> none;
    // Several tests in a row, each list wrapped where the column ends: after
    // a "/", inside a label and inside a range.
    const QList<QStringList> report {
        { "Total Cholesterol", "182", "mg/dL", "Desirable : <200 / Borderline" },
        { "", "", "", "High : 200 - 239 / High : >= 240" },
        { "Triglycerides", "140", "mg/dL", "Normal : <150 / Borderline High :" },
        { "", "", "", "150 - 199 / High : 200 - 499 /" },
        { "", "", "", "Very High : >=500" },
        { "LDL Cholesterol", "106", "mg/dL", "Optimal : <100 / Near Optimal : 100 -" },
        { "", "", "", "129 / Borderline High : 130 - 159" },
        { "", "", "", "/ High : 160 - 189 / Very High : >=190" },
        { "HbA1c", "5.9", "%", "Non-diabetic : <5.7 / Pre-diabetic :" },
        { "", "", "", "5.7 - 6.4 / Diabetic : >=6.5" },
    };
    // The first band printed in the range column ("Desirable : <200") is read
    // as a band: the range is the band called desirable, optimal, normal or
    // non-diabetic.
    const QList<Read> expected {
        { "hba1c", "5.9", "%", none, 5.7,
          QList<RefBand> { band("Non-diabetic", none, 5.7), band("Pre-diabetic", 5.7, 6.4),
                           band("Diabetic", 6.5, none) } },
        { "ldl", "106", "mg/dL", none, 100.0,
          QList<RefBand> { band("Optimal", none, 100.0), band("Near Optimal", 100.0, 129.0),
                           band("Borderline High", 130.0, 159.0), band("High", 160.0, 189.0),
                           band("Very High", 190.0, none) } },
        { "tc", "182", "mg/dL", none, 200.0,
          QList<RefBand> { band("Desirable", none, 200.0), band("Borderline High", 200.0, 239.0),
                           band("High", 240.0, none) } },
        { "tg", "140", "mg/dL", none, 150.0,
          QList<RefBand> { band("Normal", none, 150.0), band("Borderline High", 150.0, 199.0),
                           band("High", 200.0, 499.0), band("Very High", 500.0, none) } },
    };
    // Joining the broken lines is what keeps labels and ranges whole. "Borderline" and the "High :
    // 200 - 239" under it are one band and not a second "High", and the 129 that opens a line
    // finishes "100 -" and is no value.
    EXPECT_EQ(readsOf(columns(report)), expected);
    EXPECT_EQ(readsOf(pasted(report)), expected);
}

TEST_F(ReportReadingTest, RangesDerivedFromBandsAreNeverEmptyOrInverted)
{
    const std::optional<double> none;
    // The envelope of this list has its low at 240 and its high at 200, since the open bands lie
    // at the outside. Taken as limits, that would be an inverted range.
    const QList<RefBand> cutOffs { band("Desirable", none, 200.0), band("Borderline", 200.0, 239.0),
                                   band("High", 240.0, none) };
    // No band here describes a wanted result. The range is what lies between: from 40, where the
    // low band ends, to 60, where the high one begins.
    const QList<RefBand> gap { band("Low", none, 40.0), band("High", 60.0, none) };
    // Both bands are closed and neither is the wanted one, so the range spans them: the smaller
    // low, 0.1, to the greater high, 3.0.
    const QList<RefBand> closed { band("1st trimester", 0.1, 2.5), band("2nd trimester", 0.2, 3.0) };
    const QList<RefBand> gapOpen { band("Low", none, 40.0), band("Raised", 45.0, 60.0) };
    // The first band has no lower end, so no low limit can be given: 15, the one low in the list,
    // would shut out results the first band covers. The high is 30, the greater of the two.
    const QList<RefBand> phases { band("Follicular", none, 10.0), band("Luteal", 15.0, 30.0) };
    const QList<RefBand> nonDiabetic { band("Non-diabetic", none, 5.7), band("Pre-diabetic", 5.7, 6.4),
                                       band("Diabetic", 6.5, none) };
    const QList<RefBand> sufficient { band("Deficient", none, 20.0), band("Insufficient", 20.0, 30.0),
                                    band("Sufficient", 30.0, 100.0) };
    const QList<RefBand> optimal { band("Optimal", none, 100.0), band("Near Optimal", 100.0, 129.0),
                                   band("High", 160.0, 189.0), band("Very High", 190.0, none) };
    // The wanted band is labelled "Normal range" and still counts as the normal one. It gives 3.5
    // to 5.0, the same numbers at which its neighbours end and begin.
    const QList<RefBand> normal { band("Low", none, 3.5), band("Normal range", 3.5, 5.0), band("High", 5.0, none) };
    const struct
    {
        // Low first, then high. This is what the report prints as a range, and an empty pair means
        // it prints none.
        RefLimits printed;
        QList<RefBand> bands;
        RefLimits expected;
    } cases[] = {
        // Filling the low limit from the envelope would give 200 - 200.
        { { none, 200.0 }, cutOffs, { none, 200.0 } },
        // The band the report calls desirable, optimal, normal, non-diabetic
        // or sufficient is the range.
        { {}, cutOffs, { none, 200.0 } },
        { {}, optimal, { none, 100.0 } },
        { {}, normal, { 3.5, 5.0 } },
        { { 3.0, none }, normal, { 3.0, 5.0 } },
        { {}, nonDiabetic, { none, 5.7 } },
        { {}, sufficient, { 30.0, 100.0 } },
        // Bands graded low and high leave the range between them.
        { {}, gapOpen, { 40.0, 45.0 } },
        { {}, gap, { 40.0, 60.0 } },
        // Otherwise an open outer band gives no limit on its side.
        { {}, phases, { none, 30.0 } },
        { {}, closed, { 0.1, 3.0 } },
        { { 0.5, none }, closed, { 0.5, 3.0 } },
        // Limits given whole stand as given.
        { { 250.0, 100.0 }, cutOffs, { 250.0, 100.0 } },
    };
    // A printed limit outranks a band: with 3.0 printed and a normal band of 3.5 to 5.0 the result
    // is 3.0 to 5.0, so just the missing side is filled. A printed pair passes through untouched
    // even when it is reversed, as in the last row.
    for (const auto &c : cases)
        EXPECT_EQ(limitsWithBands(c.printed, c.bands), c.expected);
}

TEST_F(ReportReadingTest, APairOfBandsForMenAndWomenIsKeptAndTheSexPicksTheRange)
{
    // Without a person's sex the range spans both bands.
    const QList<RefBand> pair { band("Male", 13.0, 17.0), band("Female", 12.0, 15.0) };
    // Both bands share one cell with no mark between them, so the second label has to end the
    // first range.
    const QList<QStringList> report { { "Haemoglobin", "13.5", "g/dL", "Male: 13.0-17.0 Female: 12.0-15.0" } };
    const struct
    {
        QString sex;
        std::optional<double> low;
        std::optional<double> high;
    } cases[] = { { "", 12.0, 17.0 }, { "M", 13.0, 17.0 }, { "F", 12.0, 15.0 }, { "other", 12.0, 17.0 } };
    // The sex changes the limits and nothing else: both bands are kept in every case. An empty sex
    // and "other" give 12 to 17, the smaller low and the greater high of the pair.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sex.toStdString());
        const QList<Read> expected { { "hb", "13.5", "g/dL", c.low, c.high, pair } };
        EXPECT_EQ(readsOf(columns(report, c.sex)), expected);
        EXPECT_EQ(readsOf(pasted(report, c.sex)), expected);
    }
    // The same rule with other labels and a comma between the bands, which must not cut the line
    // into two results.
    EXPECT_EQ(readsOf(pasted({ { "Haemoglobin 13.5 g/dL", "Men 13 - 17, Women 12 - 15" } }, "F")),
              (QList<Read> { { "hb", "13.5", "g/dL", 12.0, 15.0,
                               QList<RefBand> { band("Men", 13.0, 17.0), band("Women", 12.0, 15.0) } } }));
}

TEST_F(ReportReadingTest, ASummaryLineOfTwelvePairsGivesEveryPair)
{
    // None of the pairs carries a unit, so just name and value are there to read. The short names
    // are the hard part: "K" and "Na" have to be found as whole names and not inside other words.
    const QString summary = "Hb 13.2, WBC 6.4, Plt 250, RBC 4.8, HCT 40.1, MCV 88, Na 139, K 4.2, "
                            "Creatinine 0.9, Urea 28, TSH 2.1, FBS 96";
    QStringList codes;
    // Each result becomes "code=value", sorted by code through readsOf. A pair lost, doubled or
    // given to a neighbour shows up at once in the list.
    for (const Read &read : readsOf(pasted({ { summary } })))
        codes.append(read.code + QLatin1Char('=') + read.value);
    EXPECT_EQ(codes, (QStringList { "creat=0.9", "glu_f=96", "hb=13.2", "hct=40.1", "k=4.2", "mcv=88", "na=139",
                                    "plt=250", "rbc=4.8", "tsh=2.1", "urea=28", "wbc=6.4" }));
}

TEST_F(ReportReadingTest, ASignedValueIsReadOnlyForATestThatCanBeNegative)
{
    // A minus sign is accepted where the low limit in kLimits is below zero: -10 for the anion gap
    // and -30 for the base excess. Platelets start at 1, so theirs is refused. In "-2 - 2" the
    // first sign belongs to the limit and the second one makes the range.
    const QList<QStringList> report { { "Anion Gap", "-2", "mmol/L", "8 - 16" },
                                      { "Base Excess", "-3.1", "mmol/L", "-2 - 2" },
                                      { "Platelet Count", "-250000", "/cumm", "150000 - 450000" },
                                      { "Sodium", "139", "mmol/L", "135 - 145" } };
    const QList<Read> expected { { "anion_gap", "-2", "mmol/L", 8.0, 16.0 },
                                 { "base_excess", "-3.1", "mmol/L", -2.0, 2.0 },
                                 { "na", "139", "mmol/L", 135.0, 145.0 } };
    // Kept in a variable because two parts of one reading are checked: the results, and the lines
    // named as not read. The refused platelet row must be missing from the first and present in
    // the second.
    const LabReportReading fromWords = columns(report);
    EXPECT_EQ(readsOf(fromWords), expected);
    EXPECT_EQ(fromWords.unread, QStringList { "Platelet Count -250000 /cumm 150000 - 450000" });
    const LabReportReading fromText = pasted(report);
    EXPECT_EQ(readsOf(fromText), expected);
    EXPECT_EQ(fromText.unread, QStringList { "Platelet Count -250000 /cumm 150000 - 450000" });
    // A test that can be negative still cannot take a value past its limits.
    EXPECT_EQ(readsOf(pasted({ { "Anion Gap", "-75", "mmol/L" } })), QList<Read>());
}

TEST_F(ReportReadingTest, TwoRowsOfOneTestAreBothKeptAndTheFirstComesFirst)
{
    // Picks the cholesterol lines in the order of the reading. It returns the parsed lines
    // themselves because the status checked below is part of neither Read nor LineView.
    const auto cholesterolOf = [](const LabReportReading &reading) {
        QList<ParsedLabLine> cholesterol;
        for (const ParsedLabLine &line : reading.lines) {
            if (line.code == QLatin1String("tc"))
                cholesterol.append(line);
        }
        return cholesterol;
    };
    // Rows of a table, and pages of text (one line per test and page).
    const QList<ParsedLabLine> rows = cholesterolOf(columns({ { "Total Cholesterol", "182", "mg/dL", "0 - 200" },
                                                              { "Sodium", "139", "mmol/L", "135 - 145" },
                                                              { "Cholesterol Total", "190", "mg/dL", "0 - 200" } }));
    // The page marker between the two lines is what makes them two claims, since the text path
    // gives one line per test and page.
    const QList<ParsedLabLine> pages = cholesterolOf(pasted({ { "Total Cholesterol 182 mg/dL 0 - 200" },
                                                              { "--- page 2" },
                                                              { "Cholesterol Total 190 mg/dL 0 - 200" } }));
    // Both paths have to meet the same checks: the value printed first leads and is no second
    // claim, and the later one is kept, marked as second and given the status "review".
    for (const QList<ParsedLabLine> &cholesterol : { rows, pages }) {
        ASSERT_EQ(cholesterol.size(), 2);
        EXPECT_EQ(cholesterol.at(0).value, QStringLiteral("182"));
        EXPECT_FALSE(cholesterol.at(0).secondClaim);
        EXPECT_EQ(cholesterol.at(1).value, QStringLiteral("190"));
        EXPECT_TRUE(cholesterol.at(1).secondClaim);
        EXPECT_EQ(cholesterol.at(1).status, QStringLiteral("review"));
    }
    // A row in a unit no cholesterol is printed in, or with a value no
    // cholesterol can take, is no row of it: named, never a claim.
    const LabReportReading misfits = columns({ { "Total Cholesterol", "450", "pg/mL", "211 - 911" },
                                               { "Cholesterol Total", "182", "mg/dL", "0 - 200" } });
    // The misfit is printed first. If it counted, the right row would be pushed into second place,
    // so the size of 1 also shows that a refused row takes no place.
    EXPECT_EQ(cholesterolOf(misfits).size(), 1);
    EXPECT_EQ(misfits.unread, QStringList { "Total Cholesterol 450 pg/mL 211 - 911" });
    const LabReportReading impossible = pasted({ { "Total Cholesterol 4500 mg/dL 0 - 200" },
                                                 { "Cholesterol Total 182 mg/dL 0 - 200" } });
    // 4500 lies above the cholesterol limit of 1500 in its own unit. Here the value rules the row
    // out; in the report before, it was the unit.
    EXPECT_EQ(cholesterolOf(impossible).size(), 1);
    EXPECT_EQ(impossible.unread, QStringList { "Total Cholesterol 4500 mg/dL 0 - 200" });
}
