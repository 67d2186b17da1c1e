/*
 * Checks which catalogue is in use after a start or an update, with database files in temporary
 * folders and a loopback HTTP server in the host's place. A test builds a catalogue as bytes, puts
 * its digest in a manifest, serves both, and then compares the result, the files on disk and often
 * the list of requests. The first tests drive CatalogHost directly; the later ones run the same
 * update through the store, which has to close its catalogue while the update runs and open it
 * again afterwards, even when the update throws.
 */
#include "catalog_store_fixture.h"
#include "support/loopback_http_server.h"

#include "data/catalog_host.h"
#include "data/corvane_database.h"
#include "state_error.h"
#include "support/catalog_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace corvane {
namespace {

// Request lists are compared in order, so a full update must ask for the manifest first and the
// catalogue second.
const QString kManifest = QStringLiteral("/catalog/catalog-manifest.json");
const QString kCatalog = QStringLiteral("/catalog/catalog.db");

// A catalogue with one panel and the given number of parameters.
QStringList contentWith(int parameters)
{
    // The codes run c0, c1 and so on, so they never clash. The counts reappear in status lines: 3
    // gives "3 parameters · 1 panels", and 0 leaves a catalogue with a panel but nothing to
    // measure.
    QStringList statements { "INSERT INTO panel VALUES ('p', 'Panel')" };
    for (int i = 0; i < parameters; ++i)
        statements.append(
            QStringLiteral("INSERT INTO parameter VALUES ('c%1', 'Test %1', NULL, NULL, NULL)").arg(i));
    return statements;
}

// The database has to be written to a real file before its bytes can be read. The temporary folder
// goes when the function returns, so the bytes are all that is left. A null version makes the file
// that stands for one without a version.
QByteArray catalogBytes(const QString &version, const QStringList &statements)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.db"));
    writeCatalogFile(path, version, statements);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The digest comes out as 64 lower-case hex characters. Cases below turn it to upper case, which
// must still match, or cut it to 31 characters, which must be refused.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Takes the members as raw JSON text without the outer braces, so that a case can leave a member
// out or give it the wrong type.
QByteArray manifest(const QString &members)
{
    return (QStringLiteral("{") + members + QStringLiteral("}")).toUtf8();
}

// The digest is that of the bytes passed in, so passing other bytes than those served produces a
// mismatch. Extra members follow the digest directly and must bring their own leading comma.
QByteArray manifestFor(const QString &version, const QByteArray &catalog, const QString &extra = {})
{
    return manifest(QStringLiteral(R"("version": "%1", "sha256": "%2")").arg(version, sha256(catalog))
                    + extra);
}

// Asks the file itself, not a running host, so a host that reports one version while another is on
// disk is caught.
std::optional<QString> versionOf(const QString &path)
{
    Database db = openCorvaneDatabase(path, { .readOnly = true });
    return CatalogHost::versionFromDb(db);
}

// The documents folder, the shipped catalogue and a host on loopback.
class CatalogHostTest : public ::testing::Test
{
protected:
    // The shipped file lies beside this folder, not in it, so a listing of the folder shows just
    // what the host has put there.
    QString documents() const { return dir.filePath(QStringLiteral("documents")); }
    QString shipped() const { return dir.filePath(QStringLiteral("shipped.db")); }
    QString inUse() const { return QDir(documents()).filePath(QStringLiteral("catalog.db")); }
    QString meta() const { return QDir(documents()).filePath(QStringLiteral("catalog_host.json")); }
    // The name checked for leftovers: after an update, whether it succeeded or failed, no file may
    // remain here.
    QString download() const { return QDir(documents()).filePath(QStringLiteral("catalog.download.db")); }

    // Makes the folder but no shipped catalogue. A test that needs one has to call ship() before
    // it starts a host.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(documents())); }

    // Three parameters here against four in downloaded() let a status line show which of the two
    // files was really read.
    void ship(const QString &version, int parameters = 3)
    {
        writeAll(shipped(), catalogBytes(version, contentWith(parameters)));
    }

    // A hosted copy of this version in use, as an earlier update left it.
    void downloaded(const QString &version, int parameters = 4)
    {
        // The catalogue and its record are written as a pair with the same version, since the
        // source and the date are not part of the catalogue bytes built here.
        writeAll(inUse(), catalogBytes(version, contentWith(parameters)));
        writeAll(meta(),
                 QStringLiteral(R"({"source":"downloaded","version":"%1","updated":"2024-03-01"})")
                     .arg(version)
                     .toUtf8());
    }

    // Each call builds a new host on the same folders, so calling it again within a test acts as a
    // restart of the app: only what is on disk carries over.
    CatalogHost host(const UpdateHost &updates) const { return CatalogHost(documents(), shipped(), updates); }
    CatalogHost host() const { return host(UpdateHost::loopbackForTests(server.baseUrl())); }

    QTemporaryDir dir;
    LoopbackHttpServer server;
};

TEST(CatalogVersions, ComparedPartByPartAsIntegers)
{
    struct Case
    {
        const char *a;
        const char *b;
        // Compared for equality, so compareVersion has to return exactly -1, 0 or 1 and not just a
        // number of the right sign.
        int order;
    };
    // A missing part counts as 0, which makes 2 equal to 2.0, and so does a part that is no
    // number, which makes 1.x equal to 1.0. Parts are compared as numbers, not text: 1.2 comes
    // before 1.10 because 2 is less than 10.
    const QList<Case> cases = {
        { "1.x", "1.0", 0 },
        { "1.2", "1.10", -1 },
        { "3", "2.9.9", 1 },
        { "2", "2.0", 0 },
        { "1.10", "1.9", 1 },
        { " 2 . 1 ", "2.1", 0 },
        { "", "0", 0 },
        { "1.0.1", "1", 1 },
        // A host may send any integers; parts far apart must not overflow the comparison.
        { "9223372036854775807", "-1", 1 },
        { "1.-9223372036854775808", "1.1", -1 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(CatalogHost::compareVersion(QLatin1String(c.a), QLatin1String(c.b)), c.order)
            << c.a << " vs " << c.b;
}

// The downloaded file wins when its version is equal or higher: 2 and 1 both stay against a
// shipped 1.0, while 0.9 gives way. A file that is damaged or has no version gives way too.
TEST_F(CatalogHostTest, StartKeepsADownloadThatIsNotOlderAndRestoresTheShippedCopyOtherwise)
{
    struct Case
    {
        const char *what;
        QString shippedVersion;
        // Runs after the old files are removed and the shipped one is written, so it may read
        // shipped(), as the case with the wrong bundled bytes does.
        std::function<void()> before;
        QString version;
        QString source;
        std::optional<QString> updated;
        QString status;
    };
    const QList<Case> cases = {
        { "first start", "1.0", [] {}, "1.0", "bundled", std::nullopt,
          "v1.0 \u00b7 3 parameters \u00b7 1 panels \u00b7 in app" },
        { "a newer download", "1.0", [this] { downloaded("2"); }, "2", "downloaded", "2024-03-01",
          "v2 \u00b7 4 parameters \u00b7 1 panels \u00b7 2024-03-01 \u00b7 hosted" },
        { "a download of the shipped version", "1.0", [this] { downloaded("1"); }, "1", "downloaded",
          "2024-03-01", "v1 \u00b7 4 parameters \u00b7 1 panels \u00b7 2024-03-01 \u00b7 hosted" },
        { "an older download", "1.0", [this] { downloaded("0.9"); }, "1.0", "bundled", std::nullopt,
          "v1.0 \u00b7 3 parameters \u00b7 1 panels \u00b7 in app" },
        { "a damaged file", "1.0", [this] { writeAll(inUse(), QByteArray(4096, 'x')); }, "1.0", "bundled",
          std::nullopt, "v1.0 \u00b7 3 parameters \u00b7 1 panels \u00b7 in app" },
        { "a file without a version", "1.0",
          [this] { writeAll(inUse(), catalogBytes(QString(), contentWith(4))); }, "1.0", "bundled",
          std::nullopt, "v1.0 \u00b7 3 parameters \u00b7 1 panels \u00b7 in app" },
        { "a bundled copy of the right size but other bytes", "1.0",
          [this] {
              // The length equals that of the shipped file, so a comparison of sizes alone would
              // accept this copy. The check of catalog.bundled.db below passes only if the
              // contents were restored.
              writeAll(QDir(documents()).filePath(QStringLiteral("catalog.bundled.db")),
                       QByteArray(readAll(shipped()).size(), 'x'));
          },
          "1.0", "bundled", std::nullopt, "v1.0 \u00b7 3 parameters \u00b7 1 panels \u00b7 in app" },
        { "a shipped copy without a version", "", [] {}, "0", "bundled", std::nullopt,
          "v0 \u00b7 3 parameters \u00b7 1 panels \u00b7 in app" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder. Without these removals a download planted by one case would
        // still be in use in the next. The bundled copy is left in place from case to case.
        QFile::remove(inUse());
        QFile::remove(meta());
        ship(c.shippedVersion);
        c.before();

        CatalogHost catalogHost = host();
        EXPECT_EQ(catalogHost.ensureLocalCatalog(), inUse());
        EXPECT_EQ(catalogHost.version(), c.version);
        EXPECT_EQ(catalogHost.source(), c.source);
        EXPECT_EQ(catalogHost.updated(), c.updated);
        EXPECT_EQ(catalogHost.statusLine(), c.status);
        // A file that yields no version is treated as 0 here, which is what the host reports in
        // the last case.
        EXPECT_EQ(versionOf(inUse()).value_or(QStringLiteral("0")), c.version);
        EXPECT_EQ(readAll(QDir(documents()).filePath(QStringLiteral("catalog.bundled.db"))),
                  readAll(shipped()));
        // For a download the test wrote the record itself, so only the bundled one is compared.
        // The comparison is byte for byte: member order and spacing count, and there is no date
        // member.
        if (c.source == QStringLiteral("bundled")) {
            EXPECT_EQ(readAll(meta()),
                      QStringLiteral(R"({"source":"bundled","version":"%1"})").arg(c.version).toUtf8());
        }
    }
}

TEST_F(CatalogHostTest, AMissingShippedCatalogueFailsTheStart)
{
    // Nothing was shipped, so there is no file to fall back on, and the start has to throw rather
    // than return a path.
    EXPECT_THROW(host().ensureLocalCatalog(), StateError);
}

// Each case names the result, the message and the exact requests. The requests show how far an
// update went: a bad manifest must stop it before the catalogue is fetched, even when the
// catalogue is there to be had.
TEST_F(CatalogHostTest, UpdateInstallsOnlyAVerifiedNewerCatalogue)
{
    const QByteArray v2 = catalogBytes(QStringLiteral("2"), contentWith(4));
    const QByteArray v3 = catalogBytes(QStringLiteral("3"), contentWith(4));
    // Its version and digest both match its manifest, so only the parameter count of zero can stop
    // it from being installed.
    const QByteArray empty = catalogBytes(QStringLiteral("2"), contentWith(0));
    // These two sizes lie on either side of the limit. Both are served under the digest of v2, so
    // the message tells which check refused them: 99 bytes fail as invalid, 100 get as far as the
    // integrity check.
    const QByteArray bytes99(99, 'x');
    const QByteArray bytes100(100, 'x');
    const QString invalid = QStringLiteral("Hosted catalogue looked invalid. Nothing changed.");
    const QString integrity = QStringLiteral("Hosted catalogue failed integrity check. Nothing changed.");
    const QString updated = QStringLiteral("Catalogue updated to v2 \u00b7 4 parameters \u00b7 1 panels.");
    // The counts in the result repeat those in the message: version 2, 4 parameters, 1 panel.
    const CatalogUpdateResult installed { true, updated, QStringLiteral("2"), 4, 1 };
    const QStringList both { kManifest, kCatalog };
    const QStringList manifestOnly { kManifest };

    struct Case
    {
        const char *what;
        std::optional<QString> downloadInUse; // else the shipped 1 is in use
        LoopbackHttpServer::Route manifestRoute;
        // Without a value the path gets no route. When the host does ask for it, as in the missing
        // catalogue case, the answer is a 404.
        std::optional<LoopbackHttpServer::Route> catalogRoute;
        CatalogUpdateResult result;
        QStringList requests;
    };
    // Two cases look alike but test different checks. Serving v2 under the digest of v3 fails the
    // integrity check. Serving v3 under its own digest passes it, and is then refused because the
    // file says 3 where the manifest says 2. The upper-case case also sends the version as a JSON
    // number instead of text.
    const QList<Case> cases = {
        { "a newer catalogue",
          std::nullopt,
          { 200, manifestFor("2", v2, R"(, "updated": "2024-03-01")") },
          { { 200, v2 } },
          installed,
          both },
        { "an upper-case digest",
          std::nullopt,
          { 200, manifest(QStringLiteral(R"("version": 2, "sha256": "%1")").arg(sha256(v2).toUpper())) },
          { { 200, v2 } },
          installed,
          both },
        { "up to date",
          "2",
          { 200, manifestFor("2.0", v2) },
          std::nullopt,
          { false, "Already up to date (v2 \u00b7 4 parameters).", "2", 4, 1 },
          manifestOnly },
        { "the host is older",
          "2",
          { 200, manifestFor("1.5", v2) },
          std::nullopt,
          { false, "Already on a newer catalogue (v2). Host has v1.5.", "2", 4, 1 },
          manifestOnly },
        { "a digest of 31 characters",
          std::nullopt,
          { 200, manifest(QStringLiteral(R"("version": "2", "sha256": "%1")").arg(sha256(v2).left(31))) },
          { { 200, v2 } },
          { false, invalid },
          manifestOnly },
        { "a digest that is not text",
          std::nullopt,
          { 200, manifest(R"("version": "2", "sha256": 12345)") },
          { { 200, v2 } },
          { false, invalid },
          manifestOnly },
        { "a date that is not text",
          std::nullopt,
          { 200, manifestFor("2", v2, R"(, "updated": 20240301)") },
          { { 200, v2 } },
          { false, invalid },
          manifestOnly },
        { "no version",
          std::nullopt,
          { 200, manifest(QStringLiteral(R"("sha256": "%1")").arg(sha256(v2))) },
          { { 200, v2 } },
          { false, invalid },
          manifestOnly },
        { "a manifest that is no object",
          std::nullopt,
          { 200, "[]" },
          std::nullopt,
          { false, invalid },
          manifestOnly },
        { "the manifest is unavailable",
          std::nullopt,
          { 503, "busy" },
          std::nullopt,
          { false, "Host returned 503. Try again later." },
          manifestOnly },
        { "the catalogue is missing",
          std::nullopt,
          { 200, manifestFor("2", v2) },
          std::nullopt,
          { false, "Host returned 404. Try again later." },
          both },
        { "99 bytes are too few to check",
          std::nullopt,
          { 200, manifestFor("2", v2) },
          { { 200, bytes99 } },
          { false, invalid },
          both },
        { "100 bytes go on to the digest",
          std::nullopt,
          { 200, manifestFor("2", v2) },
          { { 200, bytes100 } },
          { false, integrity },
          both },
        { "a digest mismatch",
          std::nullopt,
          { 200, manifestFor("2", v3) },
          { { 200, v2 } },
          { false, integrity },
          both },
        { "another version inside the file",
          std::nullopt,
          { 200, manifestFor("2", v3) },
          { { 200, v3 } },
          { false, invalid },
          both },
        { "a catalogue without parameters",
          std::nullopt,
          { 200, manifestFor("2", empty) },
          { { 200, empty } },
          { false, "Hosted catalogue was empty. Nothing changed." },
          both },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(inUse());
        QFile::remove(meta());
        ship(QStringLiteral("1"));
        if (c.downloadInUse)
            downloaded(*c.downloadInUse);
        // A server for each case starts with an empty request list and no routes from the case
        // before. Its name hides the fixture's method, hence the this-> below.
        LoopbackHttpServer host;
        host.route(kManifest, c.manifestRoute);
        if (c.catalogRoute)
            host.route(kCatalog, *c.catalogRoute);
        CatalogHost catalogHost = this->host(UpdateHost::loopbackForTests(host.baseUrl()));
        // The start writes files of its own, so it has to be finished before the snapshots are
        // taken; otherwise its writes would look like changes made by the update.
        catalogHost.ensureLocalCatalog();
        const QByteArray catalogBefore = readAll(inUse());
        const QByteArray metaBefore = readAll(meta());

        EXPECT_EQ(catalogHost.updateFromHost(), c.result);
        EXPECT_EQ(host.requests(), c.requests);
        EXPECT_FALSE(QFile::exists(download()));
        if (c.result.ok) {
            // Both cases that succeed serve v2, so the file in use must equal those bytes exactly.
            EXPECT_EQ(readAll(inUse()), v2);
            EXPECT_EQ(catalogHost.source(), QStringLiteral("downloaded"));
            EXPECT_EQ(versionOf(inUse()), QStringLiteral("2"));
        } else {
            // A refused update must leave both the catalogue and its record byte for byte as they
            // were.
            EXPECT_EQ(readAll(inUse()), catalogBefore);
            EXPECT_EQ(readAll(meta()), metaBefore);
        }
    }
}

TEST_F(CatalogHostTest, AnInstalledDownloadIsRecordedAndSurvivesARestart)
{
    ship(QStringLiteral("1"));
    const QByteArray v2 = catalogBytes(QStringLiteral("2"), contentWith(4));
    server.route(kManifest,
                 manifestFor(QStringLiteral("2"), v2, QStringLiteral(R"(, "updated": "2024-03-01")")));
    server.route(kCatalog, v2);
    // No ensureLocalCatalog call comes first: an update has to work on a host that has not been
    // started.
    ASSERT_TRUE(host().updateFromHost().ok);
    // The date is the one from the manifest, not the day of the download, so the text can be
    // compared exactly.
    EXPECT_EQ(readAll(meta()), QByteArray(R"({"source":"downloaded","version":"2","updated":"2024-03-01"})"));

    // A new object knows nothing of the update, so its status line has to come from the files. The
    // shipped 1 is older than the downloaded 2 and must not replace it.
    CatalogHost restarted = host();
    restarted.ensureLocalCatalog();
    EXPECT_EQ(restarted.statusLine(),
              QStringLiteral("v2 \u00b7 4 parameters \u00b7 1 panels \u00b7 2024-03-01 \u00b7 hosted"));
    // The same version again: nothing to fetch.
    EXPECT_EQ(restarted.updateFromHost().message,
              QStringLiteral("Already up to date (v2 \u00b7 4 parameters)."));
}

TEST_F(CatalogHostTest, ASaveThatFailsLeavesTheCatalogueInUse)
{
    ship(QStringLiteral("1"));
    const QByteArray v2 = catalogBytes(QStringLiteral("2"), contentWith(4));
    server.route(kManifest, manifestFor(QStringLiteral("2"), v2));
    server.route(kCatalog, v2);
    CatalogHost catalogHost = host();
    catalogHost.ensureLocalCatalog();
    const QByteArray before = readAll(inUse());

    // The meta file cannot be replaced, so the catalogue must not be either.
    QFile::remove(meta());
    // A folder now stands where the file should go. This has to come after ensureLocalCatalog,
    // which writes the record itself.
    ASSERT_TRUE(QDir().mkpath(meta()));
    EXPECT_EQ(
        catalogHost.updateFromHost(),
        (CatalogUpdateResult { false, QStringLiteral("Could not save the catalogue on this device.") }));
    EXPECT_EQ(readAll(inUse()), before);
    // What the host reports must stay in step with the disk, so a failed save may not leave the
    // new version or source in memory.
    EXPECT_EQ(catalogHost.source(), QStringLiteral("bundled"));
    EXPECT_EQ(catalogHost.version(), QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(download()));
}

#ifdef Q_OS_UNIX
// Lets writes fail past a size, as a full disk or a crash half-way would
// leave them, for as long as it lives.
class FileSizeLimit
{
public:
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error the code can handle. The limit holds for the whole
    // process, so keep the object's scope narrow.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &_saved);
        _savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard one stays as it was, because an ordinary
        // process could not raise it again in the destructor.
        const rlimit limit { bytes, _saved.rlim_max };
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the signal handler returns, so no write can meet the low
        // limit with the default action in force.
        setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _savedHandler);
    }
    Q_DISABLE_COPY_MOVE(FileSizeLimit)

private:
    rlimit _saved {};
    void (*_savedHandler)(int) = nullptr;
};

TEST_F(CatalogHostTest, AnInterruptedWriteNeverDamagesTheCatalogueInUse)
{
    ship(QStringLiteral("1"));
    // Far larger than the shipped copy, which the update writes out first.
    QStringList content = contentWith(4);
    // The blob alone adds 400000 bytes, while the parameter count stays at 4.
    content.append(QStringLiteral("CREATE TABLE padding (b BLOB)"));
    content.append(QStringLiteral("INSERT INTO padding VALUES (zeroblob(400000))"));
    const QByteArray large = catalogBytes(QStringLiteral("2"), content);
    server.route(kManifest, manifestFor(QStringLiteral("2"), large));
    server.route(kCatalog, large);
    CatalogHost catalogHost = host();
    catalogHost.ensureLocalCatalog();
    const QByteArray before = readAll(inUse());
    // The limit below is half the size of the large file. This makes sure the shipped copy fits
    // under it, so that the write that fails is the download and not the copy made before it.
    ASSERT_LT(before.size() * 2, large.size());

    // Declared outside the block so that the checks run after the limit is lifted.
    CatalogUpdateResult result;
    {
        const FileSizeLimit limit(rlim_t(large.size() / 2));
        result = catalogHost.updateFromHost();
    }
    EXPECT_EQ(result.message, QStringLiteral("Could not save the catalogue on this device."));
    EXPECT_EQ(readAll(inUse()), before);
    EXPECT_EQ(versionOf(inUse()), QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(download()));
    // The listing comes sorted by name. It also catches a half-written temporary file under a name
    // the test does not know.
    EXPECT_EQ(QDir(documents()).entryList(QDir::Files),
              QStringList({ "catalog.bundled.db", "catalog.db", "catalog_host.json" }));
}
#endif

TEST_F(CatalogHostTest, RequestsThatGetNoAnswerMapToThreeSentences)
{
    server.route(QStringLiteral("/ok"), QByteArray("body"));
    server.route(QStringLiteral("/gone"), { 410, "gone" });
    server.route(QStringLiteral("/close"), { 200, {}, LoopbackHttpServer::Behaviour::CloseWithoutAnswer });
    // The server takes the request and stays silent, so only the timeout passed to get() ends the
    // wait.
    server.route(QStringLiteral("/hang"), { 200, {}, LoopbackHttpServer::Behaviour::NeverAnswer });
    const UpdateHost loopback = UpdateHost::loopbackForTests(server.baseUrl());
    struct Case
    {
        const char *what;
        UpdateHost host;
        const char *path;
        // No value means that the request succeeded. A status other than success has a sentence of
        // its own with the number in it; the three for no answer cover no network, an unreachable
        // host and a timeout.
        std::optional<QString> problem;
    };
    const QList<Case> cases = {
        { "an answer", loopback, "/ok", std::nullopt },
        { "another status", loopback, "/gone", "Host returned 410. Try again later." },
        { "nobody listening", UpdateHost::loopbackForTests(closedLoopbackUrl()), "/ok",
          "No network. Try again when you are online." },
        { "closed without an answer", loopback, "/close", "Could not reach 127.0.0.1. Try again later." },
        { "no answer in time", loopback, "/hang", "Update timed out. Try again." },
        { "plain http is refused", UpdateHost::fromBaseUrl(server.baseUrl()), "/ok",
          "Could not reach 127.0.0.1. Try again later." },
        { "only loopback may use http",
          UpdateHost::loopbackForTests(QUrl(QStringLiteral("http://example.com"))), "/ok",
          "Could not reach example.com. Try again later." },
    };
    for (const Case &c : cases) {
        // Half a second is ample for loopback and keeps the case that never answers short.
        const HostResponse response = c.host.get(QLatin1String(c.path), std::chrono::milliseconds(500));
        EXPECT_EQ(response.problem(), c.problem) << c.what;
        if (!c.problem)
            EXPECT_EQ(response.body, QByteArray("body"));
    }
    // The HTTP client retries once on a closed connection; refused addresses are never asked.
    QStringList asked = server.requests();
    // Keeps the first of each path, so the list follows the order of the cases however often the
    // client retried.
    asked.removeDuplicates();
    EXPECT_EQ(asked, QStringList({ "/ok", "/gone", "/close", "/hang" }));
    EXPECT_TRUE(UpdateHost::maker().isUsable());
}

TEST_F(CatalogHostTest, NoNetworkDuringAnUpdateChangesNothing)
{
    ship(QStringLiteral("1"));
    // Nobody listens at this address, so the update fails at its first request.
    CatalogHost catalogHost = host(UpdateHost::loopbackForTests(closedLoopbackUrl()));
    catalogHost.ensureLocalCatalog();
    const QByteArray before = readAll(inUse());
    EXPECT_EQ(catalogHost.updateFromHost(),
              (CatalogUpdateResult { false, QStringLiteral("No network. Try again when you are online.") }));
    EXPECT_EQ(readAll(inUse()), before);
}

// ---- The store's side of an update

using StoreCatalogUpdateTest = CatalogStoreFixture;

// The call returns true when it found nothing, so callers pass isEmpty() or a negated optional.
// "something" would mean that a read still got data. StateError is told apart from other
// exceptions because it is the one the store is expected to throw.
QString outcome(const std::function<bool()> &call)
{
    try {
        return call() ? QStringLiteral("nothing") : QStringLiteral("something");
    } catch (const StateError &) {
        return QStringLiteral("error");
    } catch (const std::exception &) {
        return QStringLiteral("other failure");
    }
}

TEST_F(StoreCatalogUpdateTest, TheCatalogueIsClosedDuringAnUpdateAndTheNewOneIsReadAfterIt)
{
    useCatalog(kSampleCatalog);
    const QString self = addProfile(QStringLiteral("Self")).id;
    // The sample catalogue has no ggt, so this high result belongs to no organ yet. The hosted
    // catalogue adds ggt under liver, which is what makes the flag appear later.
    plantObservation(self, QStringLiteral("ggt"), 1'700'000'000'000, QStringLiteral("high"));
    // These two reads are made before the update on purpose: if the store kept their answers, the
    // same questions after the swap would show it.
    EXPECT_TRUE(store->searchCatalogParameters(QStringLiteral("gamma")).isEmpty());
    EXPECT_EQ(store->organFlags().value(QStringLiteral("liver")), std::nullopt);

    const QByteArray hosted = catalogBytes(
        QStringLiteral("2"),
        kSampleCatalog
            + QStringList { "INSERT INTO parameter VALUES ('ggt', 'Gamma GT', NULL, 'U/L', 'liver')" });
    LoopbackHttpServer host;
    host.route(QStringLiteral("/catalog/catalog-manifest.json"), manifestFor(QStringLiteral("2"), hosted));
    host.route(QStringLiteral("/catalog/catalog.db"), hosted);
    // Has to be set before reopen(), so that the reopened store talks to this server.
    updateHost = UpdateHost::loopbackForTests(host.baseUrl());
    reopen();

    QStringList whileClosed;
    host.onRequest([&](const QString &) {
        // The update makes two requests. Only the first, for the manifest, is recorded; the list
        // would otherwise be filled again during the second.
        if (!whileClosed.isEmpty())
            return;
        // The order matters, since the checks below split the list by position. The first five
        // reads throw while the catalogue is closed; the other eleven answer with nothing.
        // Grouping is in both parts: with a real code it needs the catalogue and throws, with a
        // blank one it returns empty.
        whileClosed = {
            outcome([&] { return store->catalogPanels().isEmpty(); }),
            outcome([&] { return store->searchCatalogParameters(QStringLiteral("chol")).isEmpty(); }),
            outcome([&] { return store->groupParameterCodesByPanel({ "tc" }).isEmpty(); }),
            outcome([&] { return store->bodySystems().isEmpty(); }),
            outcome([&] { return store->organSummaries().isEmpty(); }),
            outcome([&] { return store->groupParameterCodesByPanel({ " " }).isEmpty(); }),
            outcome([&] { return !store->catalogParameter(QStringLiteral("tc")); }),
            outcome([&] { return store->parameterDisplayNames({ "tc" }).isEmpty(); }),
            outcome([&] { return store->parameterInfo(QStringLiteral("tc")).isEmpty(); }),
            outcome([&] { return store->bodySystemMeta(QStringLiteral("liver")) == BodySystemMeta(); }),
            outcome([&] { return store->systemInfo(QStringLiteral("liver")).isEmpty(); }),
            outcome([&] { return store->parameterNamesForSystem(QStringLiteral("liver")).isEmpty(); }),
            outcome([&] { return !store->systemForParameter(QStringLiteral("alt")); }),
            outcome([&] { return store->organFlags().isEmpty(); }),
            outcome([&] { return !store->defaultRefRange(QStringLiteral("tc"), std::nullopt); }),
            outcome([&] {
                // Observations must still load without a catalogue. With no name to look up, the
                // observation shows its code, ggt.
                store->reload();
                return store->observations().first().parameterName == QStringLiteral("ggt");
            }),
        };
    });

    const CatalogUpdateResult result = store->updateCatalogFromHost();
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(whileClosed.mid(0, 5), QStringList(5, QStringLiteral("error")));
    EXPECT_EQ(whileClosed.mid(5), QStringList(11, QStringLiteral("nothing")));

    // Nothing read from the old file survives the swap.
    EXPECT_EQ(store->searchCatalogParameters(QStringLiteral("gamma")).size(), 1);
    EXPECT_EQ(store->organFlags().value(QStringLiteral("liver")), ObservationFlag::high);
    // The reload during the update named the observation by its code, so another is needed to pick
    // up the name from the new file.
    store->reload();
    EXPECT_EQ(store->observations().first().parameterName, QStringLiteral("Gamma GT"));
    // The sample's 11 parameters and the added one make 12. The manifest gave no date, so the line
    // has none.
    EXPECT_EQ(store->catalogHost().statusLine(),
              QStringLiteral("v2 \u00b7 12 parameters \u00b7 5 panels \u00b7 hosted"));
}

TEST_F(StoreCatalogUpdateTest, AnUpdateThatThrowsStillReopensTheCatalogue)
{
    useCatalog(kSampleCatalog);
    // Removing the file makes the update throw while the store is open. The lookup below then
    // works only if the catalogue was opened again on the way out.
    QFile::remove(shippedCatalogPath());
    EXPECT_THROW(store->updateCatalogFromHost(), StateError);
    EXPECT_EQ(store->catalogParameter(QStringLiteral("tc"))->name, QStringLiteral("Total Cholesterol"));
}

TEST_F(StoreCatalogUpdateTest, AMissingShippedCatalogueFailsTheOpen)
{
    // The store is closed first, so that reopen() goes through a full start without the shipped
    // file.
    store.reset();
    QFile::remove(shippedCatalogPath());
    EXPECT_THROW(reopen(), StateError);
}

} // namespace
} // namespace corvane
