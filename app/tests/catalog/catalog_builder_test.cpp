/*
 * Runs the catalogue builder as a separate process on a private copy of the source files and
 * judges it by its exit code, its error output and whether a database file appears. The fixture
 * fills a fresh temporary directory before each test, and both tests go through the same build
 * helper. One test expects the untouched copy to build. The other spoils one file at a time,
 * expects a refusal with a matching message, and puts the file back before the next case.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kBuilder = QString::fromUtf8(CORVANE_TEST_CATALOG_BUILDER);
const QString kSources = QString::fromUtf8(CORVANE_TEST_CATALOG_SOURCES);

struct BrokenSource
{
    const char *file;
    const char *appended; // a line added at the end of the file, or a whole new file content
    // True truncates the file first, so the text becomes its whole content; false keeps the
    // existing rows and adds the text after them.
    bool replaces;
    // Only a part of the expected error output, searched for with contains(); it also labels the
    // case when a check fails.
    const char *message;
};

// A copy of the real sources with one mistake each; the build must stop and say what is wrong.
const BrokenSource kBrokenSources[] = {
    {"aliases.tsv", "hbx\tHaemoglobin Level Two\n", false, "unknown parameter \"hbx\""},
    {"aliases.tsv", "tc\tSGPT\n", false, "alias key \"sgpt\" points at two parameters"},
    {"panel_parameters.tsv", "lipid\tno_such_test\n", false, "unknown parameter \"no_such_test\""},
    {"default_ranges.tsv", "hb\tany\t0\t2\t40\n", false, "range of \"hb\" lies outside its physical limit"},
    {"parameters.tsv", "zz_new\tNew test\t\t\tblood\tnumber\n", false, "missing canonical unit of \"zz_new\""},
    {"parameters.tsv", "zz_new\tNew test\t\tmg/furlong\tblood\tnumber\n", false,
     "canonical unit \"mg/furlong\" of \"zz_new\" is missing from unit_aliases.tsv"},
    {"parameters.tsv", "zz_new\tNew test\t\tmg/dL\tspleen\tnumber\n", false, "unknown body system \"spleen\""},
    {"unit_aliases.tsv", "g/dL\tmg/dl\n", false, "unit alias \"mg/dl\" points at \"mg/dL\" and \"g/dL\""},
    {"alternative_units.tsv", "creat\tmg/furlong\t2\n", false,
     "alternative unit \"mg/furlong\" of \"creat\" is missing from unit_aliases.tsv"},
    {"alternative_units.tsv", "creat\tmg/dL\t1\n", false, "\"mg/dL\" is the canonical unit of \"creat\""},
    {"alternative_units.tsv", "alb\tmmol/L\t0\n", false, "must be a positive number"},
    {"parameter_info.tsv", "hb\toften_tested_with\trbc, nothing_here\n", false,
     "often_tested_with names unknown parameter \"nothing_here\""},
    {"catalog_meta.tsv", "key\tvalue\nversion\tone\n", true, "dotted numeric \"version\""},
    {"drugs.json", "{\"version\": 1, \"updated\": \"x\", \"items\": [{\"name\": \"Aspirin\", \"kind\": \"pill\"}]}", true,
     "\"kind\" must be one of"},
};

class CatalogBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-copied directory.
        ASSERT_TRUE(dir.isValid());
        for (const QString &name : QDir(kSources).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(kSources + QLatin1Char('/') + name, dir.filePath(name)));
    }

    int build(QString *errors) const
    {
        QProcess builder;
        // The arguments are the source directory and the output path. The fixture does not create
        // "out", so a successful build depends on the builder making it.
        builder.start(kBuilder, {dir.path(), dir.filePath(QStringLiteral("out/catalog.db"))});
        // Waits at most 60000 ms, one minute; a builder that cannot be started fails here too.
        EXPECT_TRUE(builder.waitForFinished(60000));
        *errors = QString::fromUtf8(builder.readAllStandardError());
        return builder.exitCode();
    }

    QTemporaryDir dir;
};

TEST_F(CatalogBuilderTest, BuildsTheShippedSources)
{
    QString errors;
    EXPECT_EQ(build(&errors), 0) << qPrintable(errors);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out/catalog.db"))));
}

TEST_F(CatalogBuilderTest, StopsOnABrokenSourceAndNamesTheProblem)
{
    const QString output = dir.filePath(QStringLiteral("out/catalog.db"));
    for (const BrokenSource &broken : kBrokenSources) {
        SCOPED_TRACE(broken.message);
        const QString path = dir.filePath(QString::fromUtf8(broken.file));
        const QString original = dir.filePath(QStringLiteral("original"));
        // QFile::copy refuses to overwrite an existing file, so a leftover backup has to go first.
        QFile::remove(original);
        ASSERT_TRUE(QFile::copy(path, original));
        {
            // The inner block closes the file, and so flushes it, before the builder reads it.
            QFile file(path);
            ASSERT_TRUE(file.open(broken.replaces ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append));
            file.write(broken.appended);
        }
        QString errors;
        EXPECT_EQ(build(&errors), 1);
        EXPECT_TRUE(errors.contains(QString::fromUtf8(broken.message))) << qPrintable(errors);
        // This holds for each case because the directory is new for this test and no build in it
        // is expected to succeed.
        EXPECT_FALSE(QFile::exists(output)) << "a broken source must not leave a catalogue behind";
        // QFile::rename does not overwrite either, so the spoiled file is removed before the
        // backup takes its name again.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::rename(original, path));
    }
}

} // namespace
