// The word-box path of a report import: how long layout, zoning, token parsing
// and scoring take for a three-page report, beside the time the PDF reader
// needs to give the word boxes of the same report.

#include "alias_keys.h"
#include "data/catalog_cache.h"
#include "data/corvane_database.h"
#include "data/lab_catalog_tables.h"
#include "extract_pipeline.h"
#include "lab_text_matcher.h"
#include "match_text.h"

#include <benchmark/benchmark.h>
#include <poppler-qt6.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <memory>

using namespace corvane;

namespace {

// One row of the printed report and its catalogue entry. The value and the low to high range are
// printed; the code is the catalogue's key, and high also sets the physical limit in
// benchCatalog().
struct Analyte
{
    const char *name;
    const char *code;
    const char *unit;
    double value;
    double low;
    double high;
};

const Analyte kAnalytes[] = {
    {"Haemoglobin", "hb", "g/dL", 13.5, 13.0, 17.0},
    {"Total Leucocyte Count", "tlc", "10^3/µL", 7.2, 4.0, 11.0},
    {"Platelet Count", "plt", "10^3/µL", 250, 150, 450},
    {"RBC Count", "rbc", "mill/µL", 4.9, 4.5, 5.5},
    {"Haematocrit", "hct", "%", 44, 40, 50},
    {"Mean Corpuscular Volume", "mcv", "fL", 88, 83, 101},
    {"Mean Corpuscular Haemoglobin", "mch", "pg", 29, 27, 32},
    {"MCHC", "mchc", "g/dL", 33, 31.5, 34.5},
    {"Red Cell Distribution Width", "rdw", "%", 13, 11.6, 14},
    {"Neutrophils", "neut", "%", 60, 40, 80},
    {"Lymphocytes", "lymph", "%", 30, 20, 40},
    {"Monocytes", "mono", "%", 6, 2, 10},
    {"Eosinophils", "eos", "%", 3, 1, 6},
    {"Erythrocyte Sedimentation Rate", "esr", "mm/hr", 10, 0, 15},
    {"Glucose Fasting", "glu", "mg/dL", 92, 70, 100},
    {"HbA1c", "hba1c", "%", 5.6, 4.0, 5.6},
    {"Urea", "urea", "mg/dL", 28, 17, 43},
    {"Creatinine", "crea", "mg/dL", 0.9, 0.7, 1.3},
    {"Uric Acid", "ua", "mg/dL", 5.5, 3.5, 7.2},
    {"Sodium", "na", "mmol/L", 140, 136, 145},
    {"Potassium", "k", "mmol/L", 4.3, 3.5, 5.1},
    {"Chloride", "cl", "mmol/L", 101, 98, 107},
    {"Calcium", "ca", "mg/dL", 9.4, 8.6, 10.3},
    {"Total Bilirubin", "tbil", "mg/dL", 0.8, 0.3, 1.2},
    {"Direct Bilirubin", "dbil", "mg/dL", 0.2, 0.0, 0.3},
    {"SGOT", "ast", "U/L", 25, 0, 35},
    {"SGPT", "alt", "U/L", 30, 0, 45},
    {"Alkaline Phosphatase", "alp", "U/L", 80, 30, 120},
    {"Total Protein", "tp", "g/dL", 7.0, 6.4, 8.3},
    {"Albumin", "alb", "g/dL", 4.2, 3.5, 5.2},
    {"Total Cholesterol", "tc", "mg/dL", 180, 0, 200},
    {"HDL Cholesterol", "hdl", "mg/dL", 50, 40, 60},
    {"LDL Cholesterol", "ldl", "mg/dL", 105, 0, 130},
    {"VLDL Cholesterol", "vldl", "mg/dL", 25, 5, 40},
    {"Triglycerides", "tg", "mg/dL", 125, 0, 150},
    {"TSH", "tsh", "µIU/mL", 2.1, 0.4, 4.2},
    {"Free T4", "ft4", "ng/dL", 1.2, 0.9, 1.7},
    {"Free T3", "ft3", "pg/mL", 3.1, 2.0, 4.4},
    {"Vitamin D (25-OH)", "vitd", "ng/mL", 32, 30, 100},
    {"Vitamin B12", "b12", "pg/mL", 450, 211, 911},
};

constexpr int kPages = 3;
// The same as the number of analytes above, so each page prints the table once. With its headings
// such a page ends at y 765, inside the 842 points of A4; only a few more rows would fit.
constexpr int kRowsPerPage = 40;
constexpr double kFontSize = 9;
constexpr double kLineStep = 15;
// The left edge of each cell by its index, in points. A cell past the fourth would share the last
// edge.
const double kColumns[] = {40, 250, 320, 400};

// A report printed as lines of cells, the way both the PDF and the synthetic
// word boxes lay it out.
struct PrintedLine
{
    QStringList cells;
    // The top of the line, not its baseline: the word boxes use it as it is, and the PDF adds the
    // font's ascent.
    double y;
    // Counted from 1, like the page of a word box.
    int page;
};

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Every third row of the last page carries a misspelt name, so the fuzzy
// tiers run as they do on real reports.
QString printedName(const Analyte &analyte, int round)
{
    QString name = s(analyte.name);
    // The name's length picks the rows, not their position: "Monocytes" has 9 letters and becomes
    // "Moncoytes". In "RBC Count" the swap moves the space, giving "RBCC ount", so the word
    // boundary shifts as well.
    if (round == 2 && name.size() > 6 && name.size() % 3 == 0)
        std::swap(name[3], name[4]);
    return name;
}

QList<PrintedLine> reportLines()
{
    QList<PrintedLine> lines;
    // Runs on across pages, so sections are numbered 1 to 12 and the analytes wrap around. Row 40
    // opens page 2 with section 5, the first analyte again, and round 1.
    int row = 0;
    for (int page = 1; page <= kPages; ++page) {
        double y = 30;
        // Places a line at the current y and then moves y down, so the calls must stay in reading
        // order.
        auto add = [&](QStringList cells) {
            lines.append({std::move(cells), y, page});
            y += kLineStep;
        };
        add({s("Corvane Reference Laboratory, 12 Civil Lines")});
        add({s("Patient Name: Asha Rao"), s("Age/Sex: 45 Years / F")});
        add({s("Registered On: 12/03/2024 10:15 AM")});
        y += kLineStep;
        add({s("Test Description"), s("Result"), s("Unit"), s("Biological Reference Interval")});
        for (int i = 0; i < kRowsPerPage; ++i, ++row) {
            if (i % 10 == 0)
                add({s("SECTION %1").arg(row / 10 + 1)});
            const Analyte &analyte = kAnalytes[row % std::size(kAnalytes)];
            add({printedName(analyte, row / int(std::size(kAnalytes))), QString::number(analyte.value),
                 s(analyte.unit), QStringLiteral("%1 - %2").arg(analyte.low).arg(analyte.high)});
        }
        add({s("Page %1 of %2").arg(page).arg(kPages)});
    }
    return lines;
}

// Word boxes as a text layer gives them: 5 points per character at 9 points.
QList<WordBox> syntheticBoxes(const QList<PrintedLine> &lines)
{
    QList<WordBox> boxes;
    for (const PrintedLine &line : lines) {
        for (qsizetype c = 0; c < line.cells.size(); ++c) {
            // Cells take their columns by index even outside the table: the second cell of the
            // patient line starts at 250, under "Result".
            double x = kColumns[std::min<qsizetype>(c, std::size(kColumns) - 1)];
            for (const QString &text : splitWords(line.cells.at(c))) {
                WordBox box;
                box.text = text;
                box.x = x;
                box.y = line.y;
                box.w = 5.0 * double(text.size());
                box.h = 10;
                box.page = line.page;
                boxes.append(box);
                // The next word starts 2.5 points after this one ends: "Patient" spans 40 to 75,
                // so "Name:" starts at 77.5.
                x += box.w + 2.5;
            }
        }
    }
    return boxes;
}

QByteArray reportPdf(const QList<PrintedLine> &lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // No margins and 72 dots per inch make one painter unit one point from the page's corner, so
    // the text is drawn at the same coordinates the synthetic boxes use.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(kFontSize);
    painter.setFont(font);
    // drawText() places the baseline; adding the ascent makes a line's y its top, as in the
    // synthetic boxes.
    const double ascent = painter.fontMetrics().ascent();
    int page = 1;
    for (const PrintedLine &line : lines) {
        // The writer starts with page 1 open, so a new page is begun only when the number changes.
        // The lines must therefore come in page order.
        if (line.page != page) {
            writer.newPage();
            page = line.page;
        }
        for (qsizetype c = 0; c < line.cells.size(); ++c)
            painter.drawText(QPointF(kColumns[std::min<qsizetype>(c, std::size(kColumns) - 1)], line.y + ascent),
                             line.cells.at(c));
    }
    // Finishes the document in the buffer before the bytes are returned.
    painter.end();
    return bytes;
}

// A catalogue of realistic size: the report's analytes with a few aliases
// each, and a few hundred more parameters that the report never mentions.
MatchCatalog benchCatalog()
{
    MatchCatalog catalog;
    // A key holds a list of codes, so an alias shared by two analytes keeps both rather than the
    // later one replacing the first.
    auto addAlias = [&catalog](const QString &key, const QString &code) { catalog.aliases[key].append(code); };
    for (const Analyte &analyte : kAnalytes) {
        const QString code = s(analyte.code);
        addAlias(spacedAliasKey(s(analyte.name)), code);
        addAlias(code, code);
        catalog.names.insert(code, s(analyte.name));
        catalog.canonicalUnits.insert(code, s(analyte.unit));
        // Wide enough that no printed value falls outside: haemoglobin's upper limit is 17 * 50 =
        // 850 for a value of 13.5.
        catalog.physicalLimits.insert(code, {0, analyte.high * 50, s(analyte.unit)});
    }
    // These add 600 aliases to search through. The numbered names resemble one another, and the
    // entries have a unit but no physical limits.
    for (int i = 0; i < 300; ++i) {
        const QString code = QStringLiteral("x%1").arg(i);
        addAlias(QStringLiteral("reference analyte %1 serum level").arg(i), code);
        addAlias(QStringLiteral("analyte %1").arg(i), code);
        catalog.names.insert(code, QStringLiteral("Analyte %1").arg(i));
        catalog.canonicalUnits.insert(code, s("mg/L"));
    }
    // Holds each distinct unit of kAnalytes; a new unit in that table needs an entry here to be
    // found by its alias key.
    for (const char *unit : {"g/dL", "mg/dL", "10^3/µL", "mill/µL", "%", "fL", "pg", "mm/hr", "mmol/L", "U/L",
                             "µIU/mL", "ng/dL", "pg/mL", "ng/mL"})
        catalog.unitAliases.insert(unitAliasKey(s(unit)), s(unit));
    return catalog;
}

// Reads the PDF from its bytes on every call, so loading is part of what BM_PopplerWordBoxes
// times. A document that does not load gives an empty list, which shows as a "boxes" counter of 0.
QList<WordBox> popplerWordBoxes(const QByteArray &pdf)
{
    QList<WordBox> boxes;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document)
        return boxes;
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page)
            continue;
        for (const std::unique_ptr<Poppler::TextBox> &text : page->textList()) {
            const QRectF rect = text->boundingBox();
            WordBox box;
            box.text = text->text();
            box.x = rect.x();
            box.y = rect.y();
            box.w = rect.width();
            box.h = rect.height();
            // The reader counts pages from 0, the word boxes from 1.
            box.page = i + 1;
            boxes.append(box);
        }
    }
    return boxes;
}

// Times the pipeline alone: the boxes arrive ready made and the catalogue is built before the
// loop. The result outlives the loop so that the counters can describe the last run; they show
// whether two timings did comparable work.
void timeCore(benchmark::State &state, const QList<WordBox> &boxes)
{
    const MatchCatalog catalog = benchCatalog();
    ExtractionPipelineResult result;
    for (auto _ : state) {
        result = runExtractionPipeline(boxes, catalog);
        // Keeps the compiler from dropping a result that the loop itself never reads.
        benchmark::DoNotOptimize(result);
    }
    int accepted = 0;
    for (const ScoredExtractionRow &row : result.scored)
        accepted += row.outcome == ExtractionOutcome::autoAccept ? 1 : 0;
    state.counters["boxes"] = double(boxes.size());
    state.counters["rows"] = double(result.rows.size());
    state.counters["scored"] = double(result.scored.size());
    state.counters["autoAccept"] = accepted;
}

void BM_ExtractionCore(benchmark::State &state)
{
    timeCore(state, syntheticBoxes(reportLines()));
}
BENCHMARK(BM_ExtractionCore)->Unit(benchmark::kMillisecond);

void BM_PopplerWordBoxes(benchmark::State &state)
{
    // Made once, outside the loop, so writing the PDF is not timed.
    const QByteArray pdf = reportPdf(reportLines());
    QList<WordBox> boxes;
    for (auto _ : state) {
        boxes = popplerWordBoxes(pdf);
        benchmark::DoNotOptimize(boxes);
    }
    state.counters["boxes"] = double(boxes.size());
    state.counters["pdfBytes"] = double(pdf.size());
}
BENCHMARK(BM_PopplerWordBoxes)->Unit(benchmark::kMillisecond);

// The same core run on the reader's own boxes, to show the synthetic boxes
// stand in fairly for real ones.
void BM_ExtractionCoreOnPopplerBoxes(benchmark::State &state)
{
    // The PDF is written and read before timeCore() starts its loop, so this differs from
    // BM_ExtractionCore only in its boxes.
    timeCore(state, popplerWordBoxes(reportPdf(reportLines())));
}
BENCHMARK(BM_ExtractionCoreOnPopplerBoxes)->Unit(benchmark::kMillisecond);

// The text path on the same report as pasted, against the shipped catalogue:
// each row a known test under a department heading, so sections are in play.
void BM_TextMatcherOnPastedReport(benchmark::State &state)
{
    // Opening the catalogue and building its text tables stay outside the timed loop, which covers
    // matching alone.
    Database database = openCorvaneDatabase(QStringLiteral(CORVANE_CATALOG_DB), { .readOnly = true });
    CatalogCache cache;
    LabCatalogTables tables(database, cache);
    const LabTextCatalog &catalog = tables.textCatalog();
    QStringList text;
    for (const PrintedLine &line : reportLines()) {
        // The laboratory's name, the registration line and the page footer are single cells too,
        // so the prefix is needed to tell headings apart.
        const bool heading = line.cells.size() == 1 && line.cells.first().startsWith(QLatin1String("SECTION"));
        // The parity of the lines so far picks the department. Headings on a page are 11 lines
        // apart, so it flips each time: on the first page they fall at 4, 15, 26 and 37, giving
        // haematology, biochemistry, haematology, biochemistry.
        text.append(heading ? (text.size() % 2 ? s("BIOCHEMISTRY") : s("HAEMATOLOGY")) : line.cells.join(s("   ")));
    }
    const QString pasted = text.join(QLatin1Char('\n'));
    QList<ParsedLabLine> lines;
    for (auto _ : state) {
        lines = matchLabText(catalog, pasted, pasted);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_TextMatcherOnPastedReport)->Unit(benchmark::kMillisecond);

} // namespace

// QPdfWriter needs a GUI application; the offscreen platform serves.
int main(int argc, char **argv)
{
    // Set before the application is constructed, which is when Qt picks its platform. A value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Qt and then the benchmark library have taken their own options out of argv by now; anything
    // left is unknown and ends the run before a benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
