/*
 * Exercises attachment storage from both ends: through the store's calls, and by reading or
 * damaging the files on disk directly. Added content is encrypted into a file named after the
 * SHA-256 of its plain bytes, while a database row keeps the owner, the name and that hash.
 * Opening an attachment goes the other way, from the record's hash to the blob and on to a
 * decrypted copy in a private temporary folder. The fixture's store, secureStorage, clock and root
 * are the shared state that the tests work on.
 */
#include "support/store_fixture.h"

#include "data/database.h"
#include "data/private_temp_dir.h"
#include "data/secure_keys.h"
#include "state_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvane {
namespace {

// Gives 64 lower-case hex digits, the only spelling of a hash that the store accepts in the tests
// below.
QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// A file that can't be opened reads as empty, so a missing file and an empty one look the same to
// callers.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the ASSERT macros need it. A failed ASSERT here leaves only this helper,
// and the calling test runs on. The data is flushed when the QFile goes out of scope.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

class BlobVaultTest : public StoreFixture
{
protected:
    QString blobsDir() const { return QDir(documentsDir()).filePath(QStringLiteral("blobs")); }
    QString blobPath(const QString &sha) const
    {
        return QDir(blobsDir()).filePath(sha + QStringLiteral(".enc"));
    }
    // Hidden files are listed too, so a leftover dot file would break the comparisons. A folder
    // that doesn't exist gives an empty list.
    QStringList blobFiles() const { return QDir(blobsDir()).entryList(QDir::Files | QDir::Hidden); }

    AttachmentRecord add(const QByteArray &plain, const QString &ownerType = QStringLiteral("report"),
                         const QString &ownerId = QStringLiteral("r1"),
                         const std::optional<QString> &fileName = QStringLiteral("scan.pdf"))
    {
        return store->addAttachmentBytes(plain, ownerType, ownerId, QStringLiteral("application/pdf"),
                                         fileName);
    }
};

TEST_F(BlobVaultTest, BlobFileIsTheEncryptedContentAndReadsBack)
{
    // Contents of 0, 1 and 5000 bytes (25 × 200) cover the empty case, the smallest one and a
    // longer repeating one.
    const QList<QByteArray> contents
        = { QByteArray(), QByteArray("x"), QByteArray("%PDF-1.7 haemoglobin 13.5").repeated(200) };
    for (const QByteArray &plain : contents) {
        SCOPED_TRACE(plain.size());
        const AttachmentRecord record = add(plain);
        EXPECT_EQ(record.sha256, sha256Hex(plain));
        EXPECT_EQ(record.byteSize, plain.size());
        const QByteArray stored = readFile(blobPath(record.sha256));
        // Encryption adds a fixed 28 bytes whatever the length: 0 becomes 28, 1 becomes 29 and
        // 5000 becomes 5028.
        EXPECT_EQ(stored.size(), plain.size() + 28);
        // Short contents are skipped because the check would mean nothing for them: an empty array
        // is contained in any array, and a single byte can turn up in the encrypted data by
        // chance.
        if (plain.size() > 16)
            EXPECT_FALSE(stored.contains(plain.left(16)));
        EXPECT_EQ(readFile(store->materializeAttachment(record)), plain);
    }
}

TEST_F(BlobVaultTest, SameContentTwiceGivesTwoRowsAndOneFile)
{
    const QByteArray plain("the same letter");
    const AttachmentRecord first = add(plain, QStringLiteral("report"), QStringLiteral("r1"));
    const QByteArray firstFile = readFile(blobPath(first.sha256));
    const AttachmentRecord second = add(plain, QStringLiteral("report"), QStringLiteral("r1"));
    const AttachmentRecord third = add(plain, QStringLiteral("visit"), QStringLiteral("v1"), std::nullopt);

    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(second.sha256, first.sha256);
    EXPECT_EQ(blobFiles(), QStringList({ first.sha256 + QStringLiteral(".enc") }));
    EXPECT_EQ(readFile(blobPath(first.sha256)), firstFile); // the first encryption stays
    EXPECT_EQ(store->listAttachments(QStringLiteral("report"), QStringLiteral("r1")).size(), 2);
    EXPECT_EQ(store->listAttachments(QStringLiteral("visit"), QStringLiteral("v1")),
              QList<AttachmentRecord>({ third }));
}

TEST_F(BlobVaultTest, ABlobIsReferencedWhileAnyRowNamesItADeletedOneToo)
{
    // A deleted row still names its file.
    const AttachmentRecord record = add("kept for its row");
    EXPECT_TRUE(store->isBlobReferenced(record.sha256));
    // The soft delete keeps the row, and isBlobReferenced counts it like a live one. Code that
    // removes unreferenced blobs by this answer would therefore keep the file.
    store->softDeleteAttachment(record.id);
    EXPECT_TRUE(store->isBlobReferenced(record.sha256));
    EXPECT_FALSE(store->isBlobReferenced(sha256Hex("never stored")));
}

TEST_F(BlobVaultTest, AnyChangedByteMakesReadingFail)
{
    const AttachmentRecord record = add("hello");
    const QString path = blobPath(record.sha256);
    const QByteArray original = readFile(path);
    // Flips the lowest bit of one byte at a time, starting from the original each round. With 5
    // bytes of content the file has 33, and a change at each position must be noticed, not only
    // one within the content.
    for (qsizetype i = 0; i < original.size(); ++i) {
        QByteArray changed = original;
        changed[i] = char(changed[i] ^ 0x01);
        writeFile(path, changed);
        EXPECT_THROW(store->materializeAttachment(record), StateError) << "byte " << i;
    }
    // Cuts the 33-byte file to 32, 27 and 0 bytes. 27 is one less than even an empty content takes
    // up, so the length has to be checked before the parts are read.
    for (const QByteArray &damaged :
         { original.left(original.size() - 1), original.left(27), QByteArray() }) {
        writeFile(path, damaged);
        EXPECT_THROW(store->materializeAttachment(record), StateError) << damaged.size() << " bytes";
    }

    // Another blob key cannot read it either.
    writeFile(path, original);
    secureStorage.write(SecureKeys::kBlobKeyName, QString::fromLatin1(QByteArray(32, 'k').toBase64()));
    EXPECT_THROW(store->materializeAttachment(record), StateError);
}

TEST_F(BlobVaultTest, MaterialisedCopyIsOnePrivateFileInTheTemporaryFolder)
{
    const QByteArray plain("letter");
    struct Case
    {
        const char *id;
        std::optional<QString> fileName;
        const char *expectedName; // empty when only the place is checked
    };
    // Slash, backslash, colon and line break each become an underscore, so "../../escape.sh" turns
    // into ".._.._escape.sh" and stays a single file name. A missing or null name becomes
    // "attachment", and ".." would name the parent folder, so it becomes "_".
    const Case cases[] = {
        { "a1", std::nullopt, "attachment" },
        { "a2", QStringLiteral("report.pdf"), "report.pdf" },
        { "a3", QStringLiteral("../../escape.sh"), ".._.._escape.sh" },
        { "../../a4", QStringLiteral("a/b\\c:d.pdf"), "a_b_c_d.pdf" },
        { "a5", QStringLiteral("line\nbreak"), "line_break" },
        { "a6", QString(300, QLatin1Char('n')) + QStringLiteral(".pdf"), "" },
        { "a7", QString(), "attachment" },
        { "a8", QStringLiteral(".."), "_" },
    };
    const AttachmentRecord stored = add(plain);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // Only this copy of the record changes, not the row. The hash stays the same, so each case
        // opens the same blob under a different id and name.
        AttachmentRecord record = stored;
        record.id = QString::fromUtf8(c.id);
        record.fileName = c.fileName;
        const QFileInfo copy(store->materializeAttachment(record));
        // This also covers the id: "../../a4" must not steer the copy out of the folder.
        EXPECT_EQ(copy.absolutePath(), QDir(attachmentTempDir()).absolutePath());
        if (*c.expectedName)
            EXPECT_EQ(copy.fileName(), QString::fromUtf8(c.expectedName));
        EXPECT_LE(copy.fileName().size(), 120);
        // Only has an effect when the wanted name ends in ".pdf". It matters for a6, whose 304
        // characters must be cut to 120 at most without losing the ending.
        EXPECT_TRUE(copy.fileName().endsWith(QStringLiteral(".pdf")) || !c.fileName
                    || !c.fileName->endsWith(QStringLiteral(".pdf")));
        EXPECT_EQ(readFile(copy.filePath()), plain);
        EXPECT_EQ(copy.permissions()
                      & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  0);
    }
    EXPECT_EQ(QFileInfo(attachmentTempDir()).permissions()
                  & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup),
              0);
    // A copy that had escaped through "../" could show up as an extra entry here. The expected
    // names are in alphabetical order, as QDir sorts by name.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({ "documents", "opened", "support" }));
}

// The viewer shows the copy's name: an opened file keeps its own, and two
// contents of one name get two copies rather than one written over the
// other (which may still be open). Opening a file again reuses its copy.
TEST_F(BlobVaultTest, AnOpenedCopyKeepsItsNameAndNeverReplacesAnotherContent)
{
    struct Case
    {
        QByteArray content;
        QString fileName;
        QString copyName;
    };
    // The number goes before the ending, or at the end if there is none; ".profile" counts as
    // having none. "third scan" finds both scan.pdf and scan (2).pdf taken by other contents, so
    // it gets (3).
    const QList<Case> cases = {
        { "first scan", QStringLiteral("scan.pdf"), QStringLiteral("scan.pdf") },
        { "second scan", QStringLiteral("scan.pdf"), QStringLiteral("scan (2).pdf") },
        { "first scan", QStringLiteral("scan.pdf"), QStringLiteral("scan.pdf") },
        { "third scan", QStringLiteral("scan.pdf"), QStringLiteral("scan (3).pdf") },
        { "second scan", QStringLiteral("scan.pdf"), QStringLiteral("scan (2).pdf") },
        { "note one", QStringLiteral("note"), QStringLiteral("note") },
        { "note two", QStringLiteral("note"), QStringLiteral("note (2)") },
        { "hidden one", QStringLiteral(".profile"), QStringLiteral(".profile") },
        { "hidden two", QStringLiteral(".profile"), QStringLiteral(".profile (2)") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.copyName.toStdString());
        // Each case adds a new attachment, even for content seen before, so a copy is reused by
        // name and content and not by attachment id.
        const QFileInfo copy(store->materializeAttachment(
            add(c.content, QStringLiteral("visit"), QStringLiteral("v1"), c.fileName)));
        EXPECT_EQ(copy.fileName(), c.copyName);
        EXPECT_EQ(copy.absolutePath(), QDir(attachmentTempDir()).absolutePath());
    }
    // Checked again once everything has been opened, because a later opening that overwrote an
    // earlier copy would only show now.
    for (const Case &c : cases)
        EXPECT_EQ(readFile(QDir(attachmentTempDir()).filePath(c.copyName)), c.content)
            << c.copyName.toStdString();
    // Nine openings leave seven files: three for scan, two for note and two for .profile.
    EXPECT_EQ(QDir(attachmentTempDir()).entryList(QDir::Files | QDir::Hidden).size(), 7);
}

TEST_F(BlobVaultTest, OnlyAWellFormedStoredHashLeadsToABlob)
{
    const AttachmentRecord stored = add("letter");
    const QString absent = sha256Hex("never stored");
    // A path, an upper-case hash and one of 63 digits must fail just like a proper hash with no
    // file. The upper-case form needs a check of its own, since a file system that ignores case
    // would find the real blob under it.
    for (const QString &sha : { QStringLiteral("../../documents/user.db"), stored.sha256.toUpper(),
                                stored.sha256.left(63), absent }) {
        AttachmentRecord record = stored;
        record.sha256 = sha;
        EXPECT_EQ(stateErrorOf([&] { store->materializeAttachment(record); }),
                  QStringLiteral("Missing blob ") + sha);
    }
}

TEST_F(BlobVaultTest, ReceivedContentIsStoredOnlyUnderItsOwnHash)
{
    const QByteArray plain("received scan");
    const QString genuine = sha256Hex(plain);
    struct Case
    {
        const char *name;
        QString blobName;
        bool stored;
    };
    // The refused names come first, so the folder must stay empty until the last case. The path is
    // 3 + 61 = 64 characters long, so a check of the length alone would let it through.
    const Case cases[] = {
        { "another content's hash", sha256Hex("something else"), false },
        { "upper-case hash", genuine.toUpper(), false },
        { "path", QStringLiteral("../") + genuine.left(61), false },
        { "its own hash", genuine, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A refused blob is dropped without an exception; one thrown here would fail the test.
        store->ingestPlainBlob(plain, c.blobName);
        EXPECT_EQ(blobFiles(), c.stored ? QStringList({ genuine + QStringLiteral(".enc") }) : QStringList());
    }
    const QByteArray ingested = readFile(blobPath(genuine));
    store->ingestPlainBlob(plain, genuine); // kept, not rewritten
    EXPECT_EQ(readFile(blobPath(genuine)), ingested);
    // Ingesting takes no owner or file name, so add supplies the record needed for opening. The
    // blob already there is kept, which means the ingested file is the one decrypted here.
    const AttachmentRecord record = add(plain);
    EXPECT_EQ(readFile(store->materializeAttachment(record)), plain);
}

TEST_F(BlobVaultTest, WipeRemovesTheBlobsAndTheKeyStays)
{
    add("first");
    store->wipeBlobs();
    EXPECT_FALSE(QFileInfo::exists(blobsDir()));
    // The folder is already gone at this point, and a second wipe must cope with that.
    store->wipeBlobs();

    // Adding after a wipe has to create the folder again and still find a usable key.
    const AttachmentRecord next = add("second");
    EXPECT_EQ(blobFiles().size(), 1);
    EXPECT_EQ(readFile(store->materializeAttachment(next)), QByteArray("second"));
}

TEST_F(BlobVaultTest, ListsAreNewestFirstAndLeaveOutDeletedOwnersAndDoctors)
{
    const ProfileRecord profile = addProfile(QStringLiteral("A"));
    const ProfileRecord other = addProfile(QStringLiteral("B"));
    const auto report = store->addManualPanel(clock.now(), profile.id, "T", { line("hb", "12") });
    const auto goneReport = store->addManualPanel(clock.now(), profile.id, "T", { line("hb", "11") });
    const auto othersReport = store->addManualPanel(clock.now(), other.id, "T", { line("hb", "10") });
    Database &db = store->db();
    // The smallest form of the visit and procedure tables; the real ones have these columns too.
    db.execute("CREATE TABLE IF NOT EXISTS visit (id TEXT PRIMARY KEY, profile_id TEXT NOT NULL, "
               "visited_at INTEGER NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, "
               "hlc TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)");
    db.execute("CREATE TABLE IF NOT EXISTS procedure_record (id TEXT PRIMARY KEY, profile_id TEXT NOT NULL, "
               "name TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, "
               "hlc TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)");
    // One live and one deleted owner of each kind, told apart only by the deleted flag.
    for (const auto &[id, deleted] : { std::pair { "v1", 0 }, std::pair { "v-gone", 1 } })
        db.execute("INSERT INTO visit (id, profile_id, visited_at, created_at, updated_at, hlc, deleted) "
                   "VALUES (?, ?, 0, 0, 0, 'x', ?)",
                   { id, profile.id, deleted });
    for (const auto &[id, deleted] : { std::pair { "p1", 0 }, std::pair { "p-gone", 1 } })
        db.execute(
            "INSERT INTO procedure_record (id, profile_id, name, created_at, updated_at, hlc, deleted) "
            "VALUES (?, ?, 'x', 0, 0, 'x', ?)",
            { id, profile.id, deleted });
    store->deleteReport(goneReport->id);

    QStringList expected;
    // Each entry holds the owner type, the owner id and whether its attachment should be listed.
    // The "provider" entry uses the profile's own id, so only its type can keep it out.
    for (const auto &[type, owner, listed] :
         { std::tuple { "report", report->id, true }, std::tuple { "visit", QString("v1"), true },
           std::tuple { "procedure", QString("p1"), true }, std::tuple { "report", goneReport->id, false },
           std::tuple { "visit", QString("v-gone"), false },
           std::tuple { "procedure", QString("p-gone"), false }, std::tuple { "provider", profile.id, false },
           std::tuple { "report", othersReport->id, false } }) {
        // Moves the clock on by a second so that no two attachments share a time and newest first
        // has one right answer.
        clock.advanceMs(1000);
        const AttachmentRecord added = add("content", type, owner, owner);
        // Prepending builds the expected order, newest first: the procedure, then the visit, then
        // the report.
        if (listed)
            expected.prepend(added.id);
    }
    // A deleted attachment on a live report must be missing from both lists, which is why the
    // report's own list below has one entry and not two.
    store->softDeleteAttachment(add("content", "report", report->id).id);

    QStringList listed;
    for (const AttachmentRecord &record : store->listAllAttachmentsForProfile(profile.id))
        listed.append(record.id);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(store->listAttachments(QStringLiteral("report"), report->id).size(), 1);
}

TEST(PrivateTempDirTest, ResetEmptiesTheFolderAndMakesItPrivate)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("opened"));
    // The folder doesn't exist yet, so this call has to create it; the later one meets a folder
    // that is full and open to others.
    resetPrivateTempDir(path);
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);

    ASSERT_TRUE(QDir(path).mkpath(QStringLiteral("sub/deeper")));
    writeFile(QDir(path).filePath(QStringLiteral("lumenary_a_x.pdf")), "plain");
    writeFile(QDir(path).filePath(QStringLiteral(".hidden")), "plain");
    const QString outside = root.filePath(QStringLiteral("outside"));
    writeFile(outside, "keep");
    // Emptying the folder must remove the link itself and leave its target alone, which the last
    // check confirms.
    ASSERT_TRUE(QFile::link(outside, QDir(path).filePath(QStringLiteral("link"))));
    // Loosens the permissions so that the second reset has to tighten an existing folder, not just
    // create a private one.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::ExeOther);

    resetPrivateTempDir(path);
    // Hidden and System are needed to see everything: without them a leftover ".hidden" or a
    // broken link would go unnoticed.
    EXPECT_TRUE(QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ExeOther), 0);
    EXPECT_EQ(readFile(outside), QByteArray("keep"));
}

} // namespace
} // namespace corvane
