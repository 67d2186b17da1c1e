/*
 * Runs the extraction tool as a separate process and checks the JSON it prints, one object per
 * input. A test starts with a fresh temporary directory in which SetUp() has written a catalogue
 * and a two-page PDF. run() passes the catalogue and the test's own arguments to the tool, waits
 * for it to end and parses its standard output into reports. linesOf() then flattens a report into
 * plain text, so a failed comparison shows whole rows instead of nested JSON.
 */
#include "lab_catalog_fixture.h"

#include "support/catalog_file.h"
#include "support/pdf_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

struct ToolRun
{
    int exitCode = -1;
    QList<QJsonObject> reports; // one per output line
};

// A line as the JSON gives it: code, value, unit, low, high, page, outcome, source.
QString lineText(const QJsonObject &line)
{
    const auto number = [](const QJsonValue &v) {
        return v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble());
    };
    return QStringList { line["code"].toString(),
                         line["value"].toString(),
                         line["unit"].toString(),
                         number(line["low"]),
                         number(line["high"]),
                         QString::number(line["page"].toInt()),
                         line["outcome"].isNull() ? QStringLiteral("-") : line["outcome"].toString(),
                         line["source"].toString() }
        .join(QStringLiteral(" | "));
}

// The report's lines, one per text line.
std::string linesOf(const QJsonObject &report)
{
    QStringList lines;
    for (const QJsonValue &line : report["lines"].toArray())
        lines.append(lineText(line.toObject()));
    return lines.join(QLatin1Char('\n')).toStdString();
}

// Uses the same separator as linesOf(), so the two texts can be compared directly.
std::string joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

class CorvaneExtractTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without its files.
        ASSERT_TRUE(dir.isValid());
        writeCatalogFile(catalog(), QStringLiteral("1"), kLabCatalog);
        // Each string is one page, which is why the expected rows carry page 1 and then page 2.
        writePdf(path("report.pdf"),
                 { QStringLiteral("City Diagnostics\n"
                                  "Patient Name: A B\n"
                                  "Sample Collected: 12/03/2024\n"
                                  "Test Result Unit Reference\n"
                                  "Haemoglobin 13.5 g/dL 13.0 - 17.0\n"
                                  "TSH 2.5 uIU/mL 0.4 - 4.0"),
                   QStringLiteral("Test Result Unit Reference\n"
                                  "Serum Creatinine 0.9 mg/dL 0.7 - 1.3\n"
                                  "Glucose Fasting 92 mg/dL 70 - 100") });
    }

    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    QString catalog() const { return path("catalog.db"); }

    ToolRun run(const QStringList &arguments) const
    {
        QProcess tool;
        tool.start(QString::fromUtf8(CORVANE_TEST_EXTRACT_TOOL),
                   QStringList { "--catalog", catalog() } + arguments);
        // EXPECT and not ASSERT, since ASSERT needs a function that returns nothing. The wait is
        // in milliseconds, so one minute, and it also fails when the tool could not be started.
        EXPECT_TRUE(tool.waitForFinished(60'000));
        ToolRun result { tool.exitCode(), {} };
        for (const QByteArray &line : tool.readAllStandardOutput().split('\n')) {
            // Splitting after the final line break leaves an empty piece, which is no report.
            // Output that is not JSON still counts: it parses to an empty object and shows up as a
            // wrong size or status.
            if (!line.isEmpty())
                result.reports.append(QJsonDocument::fromJson(line).object());
        }
        return result;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(CorvaneExtractTest, APdfGivesItsLinesByPageAsOneJsonLine)
{
    const ToolRun result = run({ path("report.pdf") });
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.reports.size(), 1);
    const QJsonObject &report = result.reports.first();
    // QJsonObject gives its keys sorted, so the expected list is alphabetical and also fails when
    // a key is added.
    EXPECT_EQ(report.keys(), (QStringList { "collected", "file", "lines", "status", "unread" }));
    EXPECT_EQ(report["file"].toString(), path("report.pdf"));
    EXPECT_EQ(report["status"].toString(), QStringLiteral("ok"));
    EXPECT_EQ(linesOf(report),
              joined({
                  "hb | 13.5 | g/dL | 13 | 17 | 1 | autoAccept | Haemoglobin 13.5 g/dL 13.0 - 17.0",
                  "tsh | 2.5 | \u00b5IU/mL | 0.4 | 4 | 1 | autoAccept | TSH 2.5 uIU/mL 0.4 - 4.0",
                  "creat | 0.9 | mg/dL | 0.7 | 1.3 | 2 | autoAccept | Serum Creatinine 0.9 mg/dL 0.7 - 1.3",
                  "glu_f | 92 | mg/dL | 70 | 100 | 2 | autoAccept | Glucose Fasting 92 mg/dL 70 - 100",
              }));
    const QJsonObject first = report["lines"].toArray().first().toObject();
    EXPECT_EQ(first.keys(),
              (QStringList { "bands", "code", "flag", "high", "low", "name", "outcome", "page", "score",
                             "source", "unit", "value" }));
    EXPECT_EQ(first["name"].toString(), QStringLiteral("Haemoglobin"));
    EXPECT_GE(first["score"].toInt(), 70);
    EXPECT_TRUE(first["bands"].isNull());
}

TEST_F(CorvaneExtractTest, TextInputsAndInputsThatCannotBeReadGiveOneLineEach)
{
    QFile text(path("pasted.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(
        "Sample Collected: 12/03/2024\nHaemoglobin 13.5 g/dL 13.0 - 17.0\nSerum Creatinine <0.5 mg/dL\n");
    // Closed before the tool starts, so that the other process finds the buffered bytes in the
    // file.
    text.close();
    const ToolRun pasted = run({ "--text", path("pasted.txt") });
    EXPECT_EQ(pasted.exitCode, 0);
    ASSERT_EQ(pasted.reports.size(), 1);
    // The date is read day first: 12/03/2024 is the twelfth of March.
    EXPECT_EQ(pasted.reports.first()["collected"].toString().toStdString(), "2024-03-12");
    // Creatinine is expected before haemoglobin although the text prints it second, so the order
    // is part of the check. The outcome is null for text and shows as "-".
    EXPECT_EQ(linesOf(pasted.reports.first()),
              joined({ "creat | <0.5 | mg/dL | - | - | 1 | - | Serum Creatinine <0.5 mg/dL",
                       "hb | 13.5 | g/dL | 13 | 17 | 1 | - | Haemoglobin 13.5 g/dL 13.0 - 17.0" }));
    EXPECT_TRUE(pasted.reports.first()["lines"].toArray().first().toObject()["score"].isNull());

    encryptPdf(path("report.pdf"), path("protected.pdf"), QStringLiteral("s3cret"), QStringLiteral("own3r"));
    // Each case lists the statuses in the order of the inputs. One unreadable input makes the exit
    // code 1 even when another is "ok", and a password given for a protected file does not stop an
    // unprotected one from being read.
    const struct
    {
        QStringList arguments;
        QStringList statuses;
        int exitCode;
    } cases[] = {
        { { path("protected.pdf"), path("report.pdf") }, { "needsPassword", "ok" }, 1 },
        { { "--password", "wrong", path("protected.pdf") }, { "wrongPassword" }, 1 },
        { { "--password", "s3cret", path("protected.pdf"), path("report.pdf") }, { "ok", "ok" }, 0 },
        { { path("missing.pdf") }, { "failed" }, 1 },
        { { "--text", path("missing.txt") }, { "failed" }, 1 },
    };
    for (const auto &c : cases) {
        const ToolRun result = run(c.arguments);
        QStringList statuses;
        for (const QJsonObject &report : result.reports)
            statuses.append(report["status"].toString());
        EXPECT_EQ(statuses, c.statuses) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
    }
    // Four rows, two from each page, show that the protected copy is read as fully as the plain
    // file.
    EXPECT_EQ(
        run({ "--password", "s3cret", path("protected.pdf") }).reports.first()["lines"].toArray().size(), 4);
}

TEST_F(CorvaneExtractTest, EachLineGivesTheFlagItsSaveStoresAndTheLinesNotReadAreNamed)
{
    // The vitamin D bands name the sufficient one the range; the glucose row
    // prints two numbers where it has room for one.
    QFile text(path("flags.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Haemoglobin 11.2 g/dL 13.0 - 17.0\n"
               "TSH 2.5 uIU/mL 0.4 - 4.0\n"
               "Serum Creatinine <0.5 mg/dL\n"
               "Glucose Fasting 1 90 mg/dL 70 - 110\n"
               "Vitamin D 12 ng/mL\n"
               "Deficiency : < 20\n"
               "Insufficiency : 20 - 30\n"
               "Sufficiency : 30 - 100\n");
    text.close();
    const ToolRun result = run({ "--text", path("flags.txt") });
    ASSERT_EQ(result.reports.size(), 1);
    const QJsonObject &report = result.reports.first();
    // Haemoglobin 11.2 lies below 13.0, TSH 2.5 lies within 0.4 to 4.0, and vitamin D 12 falls in
    // the band under 20. Creatinine has no range, so its flag is null and shows as "-".
    QStringList flags;
    for (const QJsonValue &line : report["lines"].toArray()) {
        const QJsonObject item = line.toObject();
        flags.append(item["code"].toString() + QStringLiteral(" ")
                     + (item["flag"].isNull() ? QStringLiteral("-") : item["flag"].toString()));
    }
    EXPECT_EQ(flags, (QStringList { "creat -", "hb low", "tsh normal", "vitd low" }));
    QStringList unread;
    for (const QJsonValue &line : report["unread"].toArray())
        unread.append(line.toString());
    // The three band lines under vitamin D must not appear here, since they belong to its row.
    EXPECT_EQ(unread, QStringList { "Glucose Fasting 1 90 mg/dL 70 - 110" });
}
