/*
 * Checks how DrugIndex reads, searches and updates the medicine library. The tests write one JSON
 * file as the shipped library and another as an earlier download, build an index on those paths
 * and compare its hits or its status line. For updates a loopback server plays the host, so a
 * library travels from a route through updateFromHost() into the download file. Files have to be
 * in place before the index is built, and routes before the update is asked for.
 */
#include "catalog_store_fixture.h"
#include "support/loopback_http_server.h"

#include "data/drug_index.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

const QString kLibraryPath = QStringLiteral("/catalog/medicine-library.json");

// Keeps order and repeats, so comparing the result checks the ranking as well as the hits.
QStringList namesOf(const QList<DrugSuggestion> &suggestions)
{
    QStringList names;
    for (const DrugSuggestion &suggestion : suggestions)
        names.append(suggestion.name);
    return names;
}

// A library of the given version with entries "Drug 1" to "Drug <count>".
QByteArray libraryOf(int version, int count, const QString &updated = {})
{
    // A count of 0 gives "items": [], a well-formed library without names, which is not the same
    // as an empty file.
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items.append(QStringLiteral(R"({"name": "Drug %1"})").arg(i));
    // Without a date the "updated" member is left out altogether. libraryOf(2, 1, "2024-01-01")
    // gives {"version": 2, "updated": "2024-01-01", "items": [{"name": "Drug 1"}]}.
    const QString date = updated.isEmpty() ? QString() : QStringLiteral(R"(, "updated": "%1")").arg(updated);
    return QStringLiteral(R"({"version": %1%2, "items": [%3]})")
        .arg(version)
        .arg(date, items.join(QLatin1Char(',')))
        .toUtf8();
}

// gtest builds a new fixture object for each test, so every test starts with its own folder and
// server and with neither library file present.
class DrugIndexTest : public ::testing::Test
{
protected:
    QString shipped() const { return dir.filePath(QStringLiteral("drugs.json")); }
    QString support() const { return dir.filePath(QStringLiteral("support")); }
    QString cached() const { return QDir(support()).filePath(QStringLiteral("medicine_library.json")); }

    // Makes the folder for downloads, so that a test can write cached() straight away. A fatal
    // failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(support())); }

    // Each call builds a separate index on the same two paths and the same server. The result is
    // constructed directly in the caller's variable, so DrugIndex needs no copy or move for this.
    DrugIndex index() const
    {
        return DrugIndex(shipped(), support(), UpdateHost::loopbackForTests(server.baseUrl()));
    }

    QTemporaryDir dir;
    LoopbackHttpServer server;
};

// Array entries that are not objects are skipped, as 3 and "x" are, but one object with a missing
// or non-text name makes the whole library invalid. A missing version counts as 1.
TEST(MedicineLibraryFormat, BothShapesAndWhatMakesAFileInvalid)
{
    struct Case
    {
        const char *what;
        const char *json;
        std::optional<qint64> version; // none: invalid
        QStringList names {};
    };
    // An items array hides drugs altogether, while a null items lets drugs through. An empty items
    // array still parses; loading and updating are what turn down a library without names.
    const QList<Case> cases = {
        { "a bare array", R"([{"name": "A"}, 3, "x", {"name": "B"}])", 1, { "A", "B" } },
        { "items win over drugs",
          R"({"version": 4, "items": [{"name": "I"}], "drugs": [{"name": "D"}]})",
          4,
          { "I" } },
        { "drugs when items is null", R"({"items": null, "drugs": [{"name": "D"}]})", 1, { "D" } },
        { "the integer part of the version", R"({"version": 2.7, "items": []})", 2 },
        { "no items", R"({"version": 2})", std::nullopt },
        { "a version that is text", R"({"version": "2", "items": []})", std::nullopt },
        { "a date that is no text", R"({"updated": 20240301, "items": []})", std::nullopt },
        { "a name that is no text", R"([{"name": 5}])", std::nullopt },
        { "no name", R"([{"kind": "other"}])", std::nullopt },
        { "a kind that is no text", R"([{"name": "A", "kind": 1}])", std::nullopt },
        { "brands that are a list", R"([{"name": "A", "aliases": ["B"]}])", std::nullopt },
        { "neither array nor object", R"("drugs")", std::nullopt },
        { "not JSON", "[{", std::nullopt },
    };
    for (const Case &c : cases) {
        const std::optional<MedicineLibrary> library = DrugIndex::parse(QByteArray(c.json));
        // Has to be fatal: the checks below read *c.version, which holds nothing for an invalid
        // case.
        ASSERT_EQ(library.has_value(), c.version.has_value()) << c.what;
        if (!library)
            continue;
        EXPECT_EQ(library->version, *c.version) << c.what;
        EXPECT_EQ(namesOf(library->items), c.names) << c.what;
    }

    // The aliases are one comma-separated text: " Crocin , ,Calpol " is split, trimmed and freed
    // of its blank part, leaving two brands. An entry without a kind gets "other".
    const std::optional<MedicineLibrary> entry = DrugIndex::parse(
        R"({"updated": "2024-03-01", "items": [{"name": "Paracetamol", "aliases": " Crocin , ,Calpol "}]})");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->updated, QStringLiteral("2024-03-01"));
    EXPECT_EQ(entry->items.first(), (DrugSuggestion { "Paracetamol", "other", { "Crocin", "Calpol" } }));
}

// A preferred kind changes the order but removes nothing. With "ayurvedic" the blend, which only
// contains the query, passes the exact match, and the allopathic entries stay listed behind it.
TEST_F(DrugIndexTest, SearchRanksExactThenPrefixThenAnywhereAndMovesThePreferredKindUp)
{
    writeAll(shipped(), R"([
        {"name": "Metformin XR", "kind": "allopathic", "aliases": "Glycomet"},
        {"name": "Metformin", "kind": "allopathic", "aliases": "Glucophage, Obimet"},
        {"name": "Karela Metformin Blend", "kind": "ayurvedic", "aliases": "Diabecon"},
        {"name": "Ashwagandha", "kind": "ayurvedic", "aliases": "Himalaya Ashwagandha, Ashwa"},
        {"name": "Vitamin D3", "kind": "supplement", "aliases": "Calcirol, D-Rise"}
    ])");
    DrugIndex drugs = index();
    struct Case
    {
        const char *query;
        bool preferBrand;
        std::optional<QString> kind;
        QStringList names;
    };
    // With preferBrand the hits are brand names, so the single Ashwagandha entry gives two of them
    // for "ashwa"; without it the entry's own name is the hit. No entry has the kind " other ", so
    // that preference leaves the order as it was. A blank query finds nothing rather than
    // everything.
    const QList<Case> cases = {
        { "metformin", false, std::nullopt, { "Metformin", "Metformin XR", "Karela Metformin Blend" } },
        { "METFORMIN",
          false,
          "ayurvedic",
          { "Karela Metformin Blend", "Metformin", "Metformin XR" } }, // 90 > 75, 55
        { "metformin", false, " other ", { "Metformin", "Metformin XR", "Karela Metformin Blend" } },
        { "ashwa", true, std::nullopt, { "Ashwa", "Himalaya Ashwagandha" } }, // 110, 70
        { "ashwa", false, std::nullopt, { "Ashwagandha" } },
        { "glyco", true, "ayurvedic", { "Glycomet" } }, // 90 - 25 still listed
        { "   ", false, std::nullopt, {} },
        { "zzz", true, std::nullopt, {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(namesOf(drugs.search(QLatin1String(c.query), c.preferBrand, c.kind)), c.names) << c.query;

    // A brand hit carries the brand as its name and the entry's own name as the last member. The
    // full alias list stays with it, including the brand that matched.
    const QList<DrugSuggestion> brand = drugs.search(QStringLiteral("obimet"), true, std::nullopt);
    ASSERT_EQ(brand.size(), 1);
    EXPECT_EQ(
        brand.first(),
        (DrugSuggestion { "Obimet", "allopathic", { "Glucophage", "Obimet" }, QStringLiteral("Metformin") }));
}

// All 20 names match "drug" equally well, so the name decides. It is compared as text, which puts
// "Drug 10" right after "Drug 1" and ahead of "Drug 2".
TEST_F(DrugIndexTest, SearchGivesTwelveHitsAtMostAndEqualScoresByName)
{
    writeAll(shipped(), libraryOf(1, 20));
    DrugIndex drugs = index();
    const QStringList names = namesOf(drugs.search(QStringLiteral("drug"), false, std::nullopt));
    EXPECT_EQ(names.size(), 12);
    EXPECT_EQ(names.mid(0, 4), QStringList({ "Drug 1", "Drug 10", "Drug 11", "Drug 12" }));
}

// The status line shows which file won: "hosted" for the download, "in app" for the shipped
// library. The date part is there only if the library in use has one.
TEST_F(DrugIndexTest, LoadingPrefersADownloadThatIsNotOlderThanTheShippedLibrary)
{
    struct Case
    {
        const char *what;
        QByteArray shippedLibrary;
        QByteArray download; // empty: none
        QString status;
    };
    // An equal version is enough for the download to win, so v2 with 4 names replaces v2 with 3. A
    // download that is empty or broken loses whatever its version: v5 without names gives way to
    // the shipped v2. With nothing usable the index still works, as v0 with 0 names.
    const QList<Case> cases = {
        { "shipped only",
          libraryOf(2, 3, "2024-01-01"),
          {},
          "v2 \u00b7 3 names \u00b7 2024-01-01 \u00b7 in app" },
        { "a newer download", libraryOf(2, 3), libraryOf(3, 5, "2024-03-01"),
          "v3 \u00b7 5 names \u00b7 2024-03-01 \u00b7 hosted" },
        { "a download of the same version", libraryOf(2, 3), libraryOf(2, 4),
          "v2 \u00b7 4 names \u00b7 hosted" },
        { "an older download", libraryOf(2, 3), libraryOf(1, 5), "v2 \u00b7 3 names \u00b7 in app" },
        { "an empty download", libraryOf(2, 3), libraryOf(5, 0), "v2 \u00b7 3 names \u00b7 in app" },
        { "a broken download", libraryOf(2, 3), "{", "v2 \u00b7 3 names \u00b7 in app" },
        { "a broken shipped library", "[{\"name\": 1}]", {}, "v0 \u00b7 0 names \u00b7 in app" },
        { "no shipped library", {}, {}, "v0 \u00b7 0 names \u00b7 in app" },
    };
    for (const Case &c : cases) {
        // Cases share one folder, so a file left by the case before would decide this one.
        // Removing a file that does not exist merely returns false.
        QFile::remove(shipped());
        QFile::remove(cached());
        // Tests the bytes, not the names in them: libraryOf(5, 0) is not empty here and does get
        // written.
        if (!c.shippedLibrary.isEmpty())
            writeAll(shipped(), c.shippedLibrary);
        if (!c.download.isEmpty())
            writeAll(cached(), c.download);
        DrugIndex drugs = index();
        EXPECT_EQ(drugs.statusLine(), c.status) << c.what;
    }
}

// Each case checks three things that have to agree: the returned result, the library then in use,
// and the bytes of the download file.
TEST_F(DrugIndexTest, UpdateWritesANewLibraryAndReportsEveryOtherOutcome)
{
    struct Case
    {
        const char *what;
        QByteArray download; // in use before the update; empty: the shipped v2 with 3 names
        LoopbackHttpServer::Route hosted;
        MedicineLibraryUpdateResult result;
        QString status;
    };
    const QByteArray hostedV3 = libraryOf(3, 4, "2024-03-01");
    // A hosted library equal in version and names counts as up to date only against a download.
    // Against the shipped v2 the same content is written, and the source turns to hosted. When the
    // host is older, the result gives the version and count in use, 3 and 4, not the host's 1 and
    // 9.
    const QList<Case> cases = {
        { "a newer library",
          {},
          { 200, hostedV3 },
          { "Medicine library updated to v3 \u00b7 4 names.", 3, 4 },
          "v3 \u00b7 4 names \u00b7 2024-03-01 \u00b7 hosted" },
        { "the shipped library again takes over",
          {},
          { 200, libraryOf(2, 3) },
          { "Medicine library updated to v2 \u00b7 3 names.", 2, 3 },
          "v2 \u00b7 3 names \u00b7 hosted" },
        { "the download in use",
          hostedV3,
          { 200, libraryOf(3, 4) },
          { "Already up to date (v3 \u00b7 4 names).", 3, 4 },
          "v3 \u00b7 4 names \u00b7 2024-03-01 \u00b7 hosted" },
        { "same version, other names",
          hostedV3,
          { 200, libraryOf(3, 6) },
          { "Medicine library updated to v3 \u00b7 6 names.", 3, 6 },
          "v3 \u00b7 6 names \u00b7 hosted" },
        { "an older library",
          hostedV3,
          { 200, libraryOf(1, 9) },
          { "Already on a newer library (v3). Host has v1.", 3, 4 },
          "v3 \u00b7 4 names \u00b7 2024-03-01 \u00b7 hosted" },
        { "an invalid library",
          {},
          { 200, R"({"version": "3", "items": []})" },
          { "Hosted library looked invalid. Nothing changed." },
          "v2 \u00b7 3 names \u00b7 in app" },
        { "an empty library",
          {},
          { 200, libraryOf(9, 0) },
          { "Hosted library was empty. Nothing changed." },
          "v2 \u00b7 3 names \u00b7 in app" },
        { "the host is down",
          {},
          { 502, "" },
          { "Host returned 502. Try again later." },
          "v2 \u00b7 3 names \u00b7 in app" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(shipped(), libraryOf(2, 3));
        QFile::remove(cached());
        if (!c.download.isEmpty())
            writeAll(cached(), c.download);
        // Taken before the update, so that outcomes without a write can be held to the same bytes.
        // With no download, both reads are of a missing file and have to match.
        const QByteArray before = readAll(cached());
        server.route(kLibraryPath, c.hosted);

        DrugIndex drugs = index();
        EXPECT_EQ(drugs.updateFromHost(), c.result);
        // Asked of the same object, so an update has to switch the library in memory too, without
        // a restart.
        EXPECT_EQ(drugs.statusLine(), c.status);
        // The message decides what the file must hold, the host's exact bytes or the old content.
        // Rewording that message start in DrugIndex means changing it here as well.
        const bool written = c.result.message.startsWith(QStringLiteral("Medicine library updated"));
        EXPECT_EQ(readAll(cached()), written ? c.hosted.body : before);
    }
}

// The hosted v3 is newer and valid, so only the failed save or fetch can keep v2 in use.
TEST_F(DrugIndexTest, AnUpdateThatCannotBeSavedOrFetchedChangesNothing)
{
    writeAll(shipped(), libraryOf(2, 3));
    server.route(kLibraryPath, libraryOf(3, 4));
    // A folder of that name cannot be replaced by a file, which makes saving fail without touching
    // permissions.
    ASSERT_TRUE(QDir().mkpath(cached())); // a folder where the file belongs
    DrugIndex drugs = index();
    EXPECT_EQ(drugs.updateFromHost(),
              (MedicineLibraryUpdateResult { QStringLiteral("Could not save the library on this device.") }));
    // The library in memory must not run ahead of the disk: after a failed save it is still v2.
    EXPECT_EQ(drugs.statusLine(), QStringLiteral("v2 \u00b7 3 names \u00b7 in app"));

    // The blocked path is still there, yet the network message is expected, since nothing arrives
    // that could be saved.
    DrugIndex offline(shipped(), support(), UpdateHost::loopbackForTests(closedLoopbackUrl()));
    EXPECT_EQ(offline.updateFromHost(),
              (MedicineLibraryUpdateResult { QStringLiteral("No network. Try again when you are online.") }));
}

} // namespace
} // namespace corvane
