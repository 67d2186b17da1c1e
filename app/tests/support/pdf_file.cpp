#include "support/pdf_file.h"

#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

#include <gtest/gtest.h>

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

void encryptPdf(const QString &in, const QString &out, const QString &userPassword,
                const QString &ownerPassword)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), { "--encrypt", userPassword, ownerPassword, "256", "--", in, out });
    ASSERT_TRUE(qpdf.waitForFinished(30'000));
    ASSERT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardError().toStdString();
}

void writeTableLinesPdf(const QString &path, const QList<TableLine> &lines, const QList<double> &columns)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9.5);
    painter.setFont(font);
    double y = 40;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TableLine &line = lines.at(i);
        if (i > 0)
            y += line.below;
        for (qsizetype c = 0; c < line.cells.size() && c < columns.size(); ++c) {
            if (!line.cells.at(c).isEmpty())
                painter.drawText(QPointF(columns.at(c), y), line.cells.at(c));
        }
    }
}

} // namespace corvane
