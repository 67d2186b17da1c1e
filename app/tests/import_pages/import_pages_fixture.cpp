/*
 * Builds the state the import and manual entry tests start from, and reads saved records back for
 * them. SetUp writes a catalogue file, reopens the store and makes a female profile active before
 * a page is pushed. The lookups ask the store again on each call, so a test sees what is saved at
 * that moment.
 */
#include "import_pages_fixture.h"

#include "support/catalog_file.h"
#include "support/lab_test_catalog.h"
#include "support/pdf_file.h"
#include "widgets/page_route.h"

#include <QFile>
#include <QTest>

namespace corvane {

namespace {

// The shared lab catalogue, with glucose in a panel of its own and
// catalogue ranges for two tests.
QStringList importCatalog()
{
    return labTestCatalog()
        + QStringList {
              "INSERT INTO panel VALUES ('diabetes', 'Diabetes Panel')",
              "INSERT INTO panel_parameter VALUES ('diabetes', 'glu_f', 1)",
              "INSERT INTO default_ref_range VALUES ('hdl', 'any', 0, 40, 60), ('creat', 'M', 0, 0.7, 1.3), "
              "('creat', 'F', 0, 0.5, 1.1)",
          };
}

} // namespace

void ImportPagesFixture::SetUp()
{
    ScreenFixture::SetUp();
    ASSERT_TRUE(files.isValid());
    // Newer than the empty catalogue the store copied out first.
    writeCatalogFile(shippedCatalogPath(), QStringLiteral("2"), importCatalog());
    // Reopened between writing the catalogue and creating the profile, so that `ann` belongs to
    // the store the tests go on using.
    reopen();
    NewProfile profile;
    profile.name = QStringLiteral("Ann Example");
    profile.relation = QStringLiteral("self");
    profile.sex = QStringLiteral("F");
    ann = store->createProfile(profile);
    store->switchProfile(ann.id);
    show(new QWidget);
}

QList<ReportRecord> ImportPagesFixture::reports() const
{
    return store->reports();
}

QList<ObservationRecord> ImportPagesFixture::observationsOf(const QString &reportId) const
{
    QList<ObservationRecord> observations;
    for (const ObservationRecord &observation : store->observations()) {
        if (observation.reportId == reportId)
            observations.append(observation);
    }
    return observations;
}

// Two reports may share a title: one without the code is passed over and the search goes on to the
// next.
std::optional<ObservationRecord> ImportPagesFixture::observation(const QString &reportTitle,
                                                                 const QString &code) const
{
    for (const ReportRecord &report : store->reports()) {
        if (report.title != reportTitle)
            continue;
        for (const ObservationRecord &observation : observationsOf(report.id)) {
            if (observation.parameterCode == code)
                return observation;
        }
    }
    return std::nullopt;
}

Route *ImportPagesFixture::push(QWidget *page)
{
    auto *route = new PageRoute(page);
    route->open(navigator);
    return route;
}

PickedFile ImportPagesFixture::writeReport(const QString &name, const QStringList &pages)
{
    const QString path = files.filePath(name);
    writePdf(path, pages);
    QFile file(path);
    // EXPECT rather than ASSERT, because an ASSERT can't be used in a function that returns a
    // value.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return { name, path, file.readAll() };
}

void ImportPagesFixture::waitUntil(const std::function<bool()> &condition)
{
    // Runs the event loop while it waits, so queued results can arrive; it ends early once the
    // condition holds, or fails after 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor(condition, 20'000));
}

} // namespace corvane
