// Writes three-page laboratory report PDFs with a real text layer for
// extract_vs_pdftotext.sh: a letterhead and patient block, column titles,
// section headings, about twenty result rows per page in table columns,
// labelled reference bands, an interpretation paragraph and a page footer.
//
//   write_report_pdfs OUTPUT_DIR [COUNT]

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

namespace {

// The entries of kPages fill these members by position, so their order must stay name, value,
// unit, range. The pointers refer to string literals, which outlive every use, and nothing here
// frees them.
struct Row
{
    const char *name;
    const char *value;
    const char *unit;
    const char *range;
};

// A heading takes a line of its own in the first column; its rows follow in the order listed.
struct Section
{
    const char *heading;
    QList<Row> rows;
};

// Three pages of sections.
const QList<QList<Section>> kPages = {
    {
        { "HAEMATOLOGY",
          { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "Total Leucocyte Count", "7200", "/cumm", "4000 - 11000" },
            { "RBC Count", "4.90", "mill/cumm", "4.5 - 5.5" },
            { "Packed Cell Volume (PCV)", "44.0", "%", "40 - 50" },
            { "MCV", "88.0", "fL", "83 - 101" },
            { "MCH", "29.1", "pg", "27 - 32" },
            { "MCHC", "33.0", "g/dL", "31.5 - 34.5" },
            { "RDW-CV", "13.2", "%", "11.6 - 14.0" },
            { "Platelet Count", "2.5", "lakh/cumm", "1.5 - 4.5" },
            { "Mean Platelet Volume", "9.8", "fL", "7.5 - 11.5" } } },
        { "DIFFERENTIAL LEUCOCYTE COUNT",
          { { "Neutrophils", "60", "%", "40 - 80" },
            { "Lymphocytes", "30", "%", "20 - 40" },
            { "Monocytes", "6", "%", "2 - 10" },
            { "Eosinophils", "3", "%", "1 - 6" },
            { "Basophils", "1", "%", "0 - 2" },
            { "ESR", "12", "mm/1st hr", "0 - 15" } } },
    },
    {
        { "BIOCHEMISTRY",
          { { "Glucose Fasting", "92", "mg/dL", "70 - 100" },
            { "HbA1c", "5.6", "%", "4.0 - 5.6" },
            { "Urea", "28", "mg/dL", "17 - 43" },
            { "Serum Creatinine", "0.9", "mg/dL", "0.7 - 1.3" },
            { "Uric Acid", "5.5", "mg/dL", "3.5 - 7.2" },
            { "Sodium", "140", "mmol/L", "136 - 145" },
            { "Potassium", "4.3", "mmol/L", "3.5 - 5.1" },
            { "Chloride", "101", "mmol/L", "98 - 107" },
            { "Calcium", "9.4", "mg/dL", "8.6 - 10.3" } } },
        { "LIVER FUNCTION TEST",
          { { "Bilirubin Total", "0.8", "mg/dL", "0.3 - 1.2" },
            { "Bilirubin Direct", "0.2", "mg/dL", "0.0 - 0.3" },
            { "SGOT (AST)", "25", "U/L", "0 - 35" },
            { "SGPT (ALT)", "30", "U/L", "0 - 45" },
            { "Alkaline Phosphatase", "88", "U/L", "30 - 120" },
            { "Total Protein", "7.1", "g/dL", "6.4 - 8.3" },
            { "Albumin", "4.2", "g/dL", "3.5 - 5.2" },
            { "Globulin", "2.9", "g/dL", "2.0 - 3.5" } } },
    },
    {
        { "LIPID PROFILE",
          { { "Total Cholesterol", "182", "mg/dL", "0 - 200" },
            { "Triglycerides", "140", "mg/dL", "0 - 150" },
            { "HDL Cholesterol", "48", "mg/dL", "40 - 60" },
            { "LDL Cholesterol", "106", "mg/dL", "0 - 100" },
            { "VLDL Cholesterol", "28", "mg/dL", "5 - 40" } } },
        { "THYROID PROFILE",
          { { "T3 Total", "120", "ng/dL", "80 - 200" },
            { "T4 Total", "8.5", "\u00b5g/dL", "5.1 - 14.1" },
            { "TSH", "2.50", "\u00b5IU/mL", "0.27 - 4.20" } } },
        { "VITAMINS",
          { { "Vitamin D (25-OH)", "18.2", "ng/mL", "30 - 100" },
            { "Vitamin B12", "450", "pg/mL", "211 - 911" } } },
    },
};

// Left edges of the four table columns, in points from the left paper edge. The last one leaves
// about 175 points of A4's 595 for the range text.
constexpr double kColumns[] = { 40, 250, 330, 420 };
// Distance from one baseline to the next; half of it serves as the gap between blocks.
constexpr double kLineHeight = 16;

// Draws one report into one PDF file. _y is the baseline of the next line and is shared by all the
// drawing helpers: each draws at it and moves it down, so the order of the calls is the order on
// the page. Nothing checks for the page's end, so sections added to kPages must stay above the
// footer's baseline at 800.
class ReportWriter
{
public:
    ReportWriter(const QString &path, int patient)
        : _writer(path)
        , _patient(patient)
    {
        // The page layout is set before write() starts the painter, so that the first page already
        // has it.
        _writer.setPageSize(QPageSize(QPageSize::A4));
        _writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 dots per inch one painter unit is one point, which is what kColumns, kLineHeight
        // and the fixed baselines count in. Another resolution would shift and scale the whole
        // layout.
        _writer.setResolution(72);
        _writer.setTitle(QStringLiteral("Laboratory report"));
    }

    void write()
    {
        // begin() opens the first page and resets the painter's state, so the font is set after
        // it; it then holds for all the pages.
        _painter.begin(&_writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(9.5);
        _painter.setFont(font);
        for (int page = 0; page < kPages.size(); ++page) {
            // The first page is open already; a call for page 0 would leave a blank sheet in
            // front.
            if (page > 0)
                _writer.newPage();
            // Each page starts again at the top. The header moves _y from 40 to 160, where the
            // first section heading goes.
            _y = 40;
            _header();
            for (const Section &section : kPages.at(page)) {
                _line({ QString::fromUtf8(section.heading) });
                for (const Row &row : section.rows)
                    _line({ QString::fromUtf8(row.name), QString::fromUtf8(row.value),
                            QString::fromUtf8(row.unit), QString::fromUtf8(row.range) });
                _y += kLineHeight / 2;
            }
            // Pages count from 0 here, so this is the third, whose entry in kPages holds the
            // cholesterol and vitamin D rows that the bands and the paragraph speak of. Reordering
            // kPages means changing this number.
            if (page == 2)
                _bandsAndNotes();
            _footer(page + 1, int(kPages.size()));
        }
        // Ending the painter completes the PDF while the writer is still there.
        _painter.end();
    }

private:
    // Draws one table line, cell c at column c. An empty string keeps a column free, so that later
    // cells still land in theirs; cells beyond the fourth are dropped. Text is neither clipped nor
    // wrapped, so a long first cell runs on across the next columns.
    void _line(const QStringList &cells)
    {
        for (int c = 0; c < cells.size() && c < int(std::size(kColumns)); ++c)
            _painter.drawText(QPointF(kColumns[c], _y), cells.at(c));
        _y += kLineHeight;
    }

    void _text(const QString &text) { _line({ text }); }

    // Seven lines with three half-line gaps take 136 points less the 16 of the last gap pair: _y
    // goes from 40 to 160.
    void _header()
    {
        _text(QStringLiteral("CITY DIAGNOSTIC LABORATORIES - NABL accredited"));
        _text(QStringLiteral("12 Civil Lines, Jaipur 302006 | Tel: 0141 2345678 | care@citylabs.example"));
        _y += kLineHeight / 2;
        _line({ QStringLiteral("Patient Name: Patient %1").arg(_patient), QString(),
                QStringLiteral("Age/Sex:"), QStringLiteral("45 Y / M") });
        _line({ QStringLiteral("Sample Collected: 12/03/2024 09:15"), QString(),
                QStringLiteral("Reported On:"), QStringLiteral("13/03/2024") });
        // The literal is too large for a 32-bit int, so the sum is made in a wider type: patient 1
        // gets 2403120001.
        _line({ QStringLiteral("Referred By: Dr. A Sharma"), QString(), QStringLiteral("Sample ID:"),
                QStringLiteral("%1").arg(2403120000 + _patient) });
        _y += kLineHeight / 2;
        _line({ QStringLiteral("Test Description"), QStringLiteral("Result"), QStringLiteral("Unit"),
                QStringLiteral("Biological Reference Interval") });
        _y += kLineHeight / 2;
    }

    // Lines that are not table rows: each is a single cell, with the bands' limits inside the text
    // instead of in the range column. The paragraph is broken by hand because _line does not wrap.
    void _bandsAndNotes()
    {
        _text(QStringLiteral("Total Cholesterol"));
        _text(QStringLiteral("Desirable: < 200"));
        _text(QStringLiteral("Borderline High: 200 - 239"));
        _text(QStringLiteral("High: >= 240"));
        _y += kLineHeight / 2;
        _text(QStringLiteral("Interpretation:"));
        _text(
            QStringLiteral("Low vitamin D levels may indicate deficiency and are linked to bone disorders"));
        _text(QStringLiteral("such as osteomalacia; supplementation and repeat testing after three months"));
        _text(QStringLiteral("are advised. Results should be correlated clinically."));
    }

    // Takes the page number counted from 1.
    void _footer(int page, int pages)
    {
        // A fixed baseline puts the footer at the same height however full the page is; its second
        // line at 816 still lies within A4's 842 points.
        _y = 800;
        _line({ QStringLiteral("Dr. R Gupta, MD (Pathology)"), QString(), QString(),
                QStringLiteral("Page %1 of %2").arg(page).arg(pages) });
        _text(QStringLiteral("*** End of Report ***"));
    }

    // Declared before the painter, so it is destroyed after it: a painter must not outlive the
    // device it paints on.
    QPdfWriter _writer;
    QPainter _painter;
    int _patient;
    double _y = 0;
};

} // namespace

// QPdfWriter needs a GUI application; the offscreen platform serves.
int main(int argc, char **argv)
{
    // The platform is chosen while the application object is constructed, so this has to come
    // first. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Read from the application, which has taken out the options Qt handles itself; entry 0 is the
    // program's name.
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: write_report_pdfs OUTPUT_DIR [COUNT]\n");
        return 1;
    }
    const QDir out(arguments.at(1));
    // Three reports by default. Text that is not a number becomes 0 and is refused below.
    const int count = arguments.size() > 2 ? arguments.at(2).toInt() : 3;
    if (!QDir().mkpath(out.path()) || count < 1) {
        std::fprintf(stderr, "write_report_pdfs: cannot write into %s\n", qPrintable(out.path()));
        return 1;
    }
    // The number goes into both the file name and the patient block: report_2.pdf is for Patient
    // 2. Each writer is a temporary, gone before the next file is begun.
    for (int i = 1; i <= count; ++i)
        ReportWriter(out.filePath(QStringLiteral("report_%1.pdf").arg(i)), i).write();
    return 0;
}
