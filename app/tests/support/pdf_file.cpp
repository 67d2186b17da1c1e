#include "support/pdf_file.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {

void writePdf(const QString &path, const QStringList &pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(11);
    painter.setFont(font);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        int y = 60;
        for (const QString &line : pages[i].split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            painter.drawText(50, y, line);
            y += 18;
        }
    }
}

void writeTablePdf(const QString &path, const QList<QStringList> &rows, const QList<double> &columns)
{
    // An empty row is a half line of space before the next.
    QList<TableLine> lines;
    for (qsizetype i = 0; i < rows.size(); ++i)
        lines.append({ rows.at(i), i > 0 && rows.at(i - 1).isEmpty() ? 8.0 : 16.0 });
    writeTableLinesPdf(path, lines, columns);
}

TableLine reportTableLine(const QStringList &cells, bool row, bool cellsBelowName, bool newPage)
{
    const bool lower = row && cellsBelowName;
    return { cells, lower ? 20.0 : 16.0, lower ? 5.0 : 0.0, newPage };
}

void encryptPdf(const QString &in, const QString &out, const QString &userPassword,
                const QString &ownerPassword)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), { "--encrypt", userPassword, ownerPassword, "256", "--", in, out });
    ASSERT_TRUE(qpdf.waitForFinished(30'000));
    ASSERT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardError().toStdString();
}

namespace {

// The type a table is set in.
QFont tableFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9.5);
    return font;
}

// A4 in points; a cell that reaches past the right margin wraps.
constexpr double kPageWidth = 595;
constexpr double kPageHeight = 842;
constexpr double kTopLine = 40;
constexpr double kRightMargin = 40;
// A wrapped cell's next line stands this far below the last.
constexpr double kWrappedLineSpacing = 12;

// The words of `text` set in lines no wider than `width`, as far as a word
// allows: a word wider than that stands alone on its line.
QStringList wrappedLines(const QString &text, double width, const QFontMetricsF &metrics)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines.append(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

} // namespace

void writeTableLinesPdf(const QString &path, const QList<TableLine> &lines, const QList<double> &columns)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    const QFont font = tableFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font, &writer);
    double y = kTopLine;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TableLine &line = lines.at(i);
        if (i > 0)
            y += line.below;
        if ((i > 0 && line.newPage) || y + line.cellsLower > kPageHeight - kTopLine) {
            writer.newPage();
            y = kTopLine;
        }
        // A cell runs on to the next column that prints something, and wraps
        // there or at the right margin onto lines of its own column below.
        double lastLine = y;
        const qsizetype cells = std::min(line.cells.size(), columns.size());
        for (qsizetype c = 0; c < cells; ++c) {
            const QString &cell = line.cells.at(c);
            if (cell.isEmpty())
                continue;
            double right = kPageWidth - kRightMargin;
            for (qsizetype next = c + 1; next < cells; ++next) {
                if (!line.cells.at(next).isEmpty()) {
                    right = columns.at(next);
                    break;
                }
            }
            const QStringList wrapped = metrics.horizontalAdvance(cell) > right - columns.at(c)
                ? wrappedLines(cell, right - columns.at(c), metrics)
                : QStringList { cell };
            const double top = c > 0 ? y + line.cellsLower : y;
            for (qsizetype k = 0; k < wrapped.size(); ++k)
                painter.drawText(QPointF(columns.at(c), top + k * kWrappedLineSpacing), wrapped.at(k));
            lastLine = std::max(lastLine, top + (wrapped.size() - 1) * kWrappedLineSpacing);
        }
        y = lastLine;
    }
}

namespace {

// Measures as the writer measures, on a page of its own resolution.
template<typename Measure>
auto measured(const Measure &measure)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    writer.setResolution(72);
    return measure(QFontMetricsF(tableFont(), &writer));
}

} // namespace

QStringList tableCellLines(const QString &cell, double width)
{
    return measured([&](const QFontMetricsF &metrics) {
        return metrics.horizontalAdvance(cell) > width ? wrappedLines(cell, width, metrics) : QStringList { cell };
    });
}

double tableTextWidth(const QString &text)
{
    return measured([&](const QFontMetricsF &metrics) { return metrics.horizontalAdvance(text); });
}

} // namespace corvane
