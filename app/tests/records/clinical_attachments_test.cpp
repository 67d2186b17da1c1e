/*
 * Checks how files are attached to a report, listed, opened, shared and removed. The fixture's
 * picker, opener and sharer stand in for system dialogs and programs: tests queue their answers or
 * make them fail, then read back what they were given. A test opens the section over its report
 * and compares what the cards say with the store's records and, where it matters, the blob files
 * on disk. File types and size rounding are checked apart, without a widget.
 */
#include "records_fixture.h"
#include "support/keyboard_check.h"
#include "widgets/clinical_attachments.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/text_label.h"

#include <QAbstractButton>
#include <QFileInfo>

using namespace corvane;

namespace {

class ClinicalAttachmentsTest : public RecordsFixture
{
public:
    void SetUp() override
    {
        // The base fixture is set up first, because adding the report needs what it prepares.
        RecordsFixture::SetUp();
        report = addReport(QStringLiteral("Lipids"), QDateTime(QDate(2025, 11, 2), QTime(8, 0)),
                           { line(QStringLiteral("ldl"), QStringLiteral("128")) });
    }

    // Shows a section over the fixture's report. The helpers below read the section stored here,
    // so a test calls this before them; files added to the store earlier are listed from the
    // start.
    ClinicalAttachmentsSection *open()
    {
        section = new ClinicalAttachmentsSection(
            *store, QStringLiteral("report"), report.id, [this] { ++changes; },
            QStringLiteral("Original file"), QStringLiteral("Import usually attaches the PDF automatically."),
            files.services());
        show(section);
        return section;
    }

    // The row buttons of the action (their tooltip), top row first.
    QList<QAbstractButton *> buttons(const QString &action) const
    {
        // Matched by tooltip, because the accessible name also carries the file's name and so
        // differs from row to row.
        QList<QAbstractButton *> found;
        for (QAbstractButton *b : section->findChildren<QAbstractButton *>()) {
            if (b->toolTip() == action && b->isVisibleTo(section))
                found.append(b);
        }
        return found;
    }

    // The rows' names, as a reader hears them after each row's "Open".
    QStringList rowNames() const
    {
        QStringList names;
        for (QAbstractButton *b : buttons(QStringLiteral("Open"))) {
            EXPECT_TRUE(b->accessibleName().startsWith(QStringLiteral("Open ")));
            // Drops the five characters of "Open " and keeps the file's part of the name.
            names.append(b->accessibleName().mid(5));
        }
        return names;
    }

    ReportRecord report;
    ClinicalAttachmentsSection *section = nullptr;
    // How often the section has run its change callback.
    int changes = 0;
};

} // namespace

TEST(ClinicalFileTypes, MimeTypesAndSizes)
{
    // Upper and lower case make no difference, and only what follows the last dot counts: a.b.png
    // is a PNG, while archive.pdf.zip ends in zip and gets the general type.
    const struct
    {
        const char *name;
        const char *mime;
    } names[] = {
        { "scan.PDF", "application/pdf" },
        { "a.b.png", "image/png" },
        { "photo.jpg", "image/jpeg" },
        { "photo.JPEG", "image/jpeg" },
        { "x.webp", "image/webp" },
        { "x.heic", "image/heic" },
        { "notes.txt", "application/octet-stream" },
        // Without a dot the whole name is the extension.
        { "pdf", "application/pdf" },
        { "report", "application/octet-stream" },
        { "archive.pdf.zip", "application/octet-stream" },
    };
    for (const auto &c : names)
        EXPECT_EQ(mimeForFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.mime)) << c.name;

    // A kilobyte is 1024 bytes and halves round up: 511 gives 0, 512 gives 1, and 1536, one and a
    // half, gives 2.
    const std::pair<qint64, qint64> sizes[]
        = { { 0, 0 }, { 500, 0 }, { 511, 0 }, { 512, 1 }, { 1536, 2 }, { 10485760, 10240 } };
    for (const auto &[bytes, kb] : sizes)
        EXPECT_EQ(roundedKilobytes(bytes), kb) << bytes;
}

TEST_F(ClinicalAttachmentsTest, AttachingSeveralFilesStoresEachOnceEncryptedAndSaysSoOnce)
{
    open();
    EXPECT_EQ(textsOf(section).last(), QStringLiteral("Attach PDF or image"));

    // 2,000 bytes are about 1.95 KB, so the card is expected to say 2 KB. The words "lab report"
    // are what the check on the stored blobs searches for.
    const QByteArray pdf = QByteArray("%PDF-1.4 lab report ").repeated(100); // 2,000 bytes
    // One queued entry is the answer to one dialog, here three files at once. The third has the
    // content of the first under another name, and the second has its extension in capitals.
    files.picker->queued.append({ writeFile(QStringLiteral("lab.pdf"), pdf),
                                  writeFile(QStringLiteral("scan.JPG"), "jpeg bytes"),
                                  writeFile(QStringLiteral("copy.pdf"), pdf) });
    press(section, QStringLiteral("Attach PDF or image"));

    EXPECT_EQ(files.picker->offered, (QStringList { "pdf", "png", "jpg", "jpeg", "webp", "heic" }));
    // One callback for the whole choice, not one for each file.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(snackText(), QStringLiteral("File saved encrypted on this device."));
    const QList<AttachmentRecord> stored = store->listAttachments(QStringLiteral("report"), report.id);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(section->attachments(), stored);
    QStringList mimes;
    for (const AttachmentRecord &a : stored)
        mimes.append(a.mime);
    // Sorted, so the check does not depend on the order in which the store lists the files.
    mimes.sort();
    EXPECT_EQ(mimes, (QStringList { "application/pdf", "application/pdf", "image/jpeg" }));
    // The same content twice: two rows, one encrypted file, and never the plain bytes.
    EXPECT_EQ(blobFiles().size(), 2);
    for (const QString &blob : blobFiles()) {
        QFile file(QDir(QDir(documentsDir()).filePath(QStringLiteral("blobs"))).filePath(blob));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("lab report"));
    }
    EXPECT_EQ(buttons(QStringLiteral("Open")).size(), 3);
    EXPECT_TRUE(textsOf(section).contains(QStringLiteral("2 KB · encrypted on this device")));
    EXPECT_TRUE(textsOf(section).contains(QStringLiteral("Add another file")));

    // A cancelled dialog changes nothing and says nothing.
    SnackBar::show(section, QStringLiteral("marker"));
    // Any new message would replace the marker, so finding it afterwards shows that nothing was
    // said. No answer is queued any more, so the picker returns no files.
    press(section, QStringLiteral("Add another file"));
    // The cancelled dialog was opened too, which makes two with the one before.
    EXPECT_EQ(files.picker->dialogs, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(snackText(), QStringLiteral("marker"));
    EXPECT_TRUE(pickClinicalFiles(section, *files.picker).isEmpty());
}

TEST_F(ClinicalAttachmentsTest, AFileThatCannotBeReadStopsTheAttachAndSaysWhy)
{
    open();
    // The missing file stands between two good ones, so the test can tell a stop at the failure
    // from skipping just that file: going on would have stored third.png as well.
    files.picker->queued.append({ writeFile(QStringLiteral("first.png"), "png"),
                                  root.filePath(QStringLiteral("missing.pdf")),
                                  writeFile(QStringLiteral("third.png"), "third") });
    press(section, QStringLiteral("Attach PDF or image"));
    // The file before the failure stays stored; the rest stops, and the user is told.
    const QList<AttachmentRecord> stored = store->listAttachments(QStringLiteral("report"), report.id);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().fileName, QStringLiteral("first.png"));
    // A failed attach does not run the callback, even though the first file has been stored.
    EXPECT_EQ(changes, 0);
    // Only the start is compared, since the reason for the failure follows it.
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not attach the file: "))) << snackText().toStdString();
}

TEST_F(ClinicalAttachmentsTest, OpenAndShareHandOnAPrivateDecryptedCopyWithASafeName)
{
    const QByteArray content("%PDF-1.4 secret values");
    // A name from another device cannot lead the copy out of the private folder.
    store->addAttachmentBytes(content, QStringLiteral("report"), report.id, QStringLiteral("application/pdf"),
                              QStringLiteral("../../outside/evil.pdf"));
    // No name is given here, to cover the texts that stand in for one.
    store->addAttachmentBytes("png", QStringLiteral("report"), report.id, QStringLiteral("image/png"),
                              std::nullopt);
    clock.advanceMs(1000);
    open();
    // Newest first; a file without a name reads "Attachment".
    EXPECT_EQ(rowNames().size(), 2);
    EXPECT_TRUE(rowNames().contains(QStringLiteral("Attachment")));

    // Both files were added without moving the clock between them, so the row is found by its name
    // and not by an assumed order.
    const qsizetype named = rowNames().indexOf(QStringLiteral("../../outside/evil.pdf"));
    ASSERT_GE(named, 0);
    buttons(QStringLiteral("Open")).at(named)->click();
    ASSERT_EQ(files.opener->opened.size(), 1);
    const QFileInfo copy(files.opener->opened.first());
    // The copy's folder must be the private folder itself. Had the slashes or the dots of the name
    // been followed, the path would lead elsewhere.
    EXPECT_EQ(copy.absolutePath(), QFileInfo(attachmentTempDir()).absoluteFilePath());
    // The viewer's title shows the file's own name, made one safe component.
    EXPECT_EQ(copy.fileName(), QStringLiteral(".._.._outside_evil.pdf"));
    // The opener got the plain content back, although the vault keeps it encrypted.
    EXPECT_EQ(files.opener->contents.first(), content);
    // True when neither the group nor others may read the folder that holds the decrypted copies.
    EXPECT_FALSE(
        QFileInfo(attachmentTempDir()).permissions().testAnyFlags(QFile::ReadOther | QFile::ReadGroup));
    // An empty text means that no message was shown: a successful open is silent.
    EXPECT_EQ(snackText(), QString());

    buttons(QStringLiteral("Share")).at(named)->click();
    // There are two rows, at 0 and 1, so 1 - named is the other one: the file without a name.
    buttons(QStringLiteral("Share")).at(1 - named)->click();
    ASSERT_EQ(files.sharer->shares.size(), 2);
    EXPECT_EQ(files.sharer->shares.at(0).subject, QStringLiteral("../../outside/evil.pdf"));
    EXPECT_EQ(files.sharer->shares.at(0).mime, QStringLiteral("application/pdf"));
    // A file without a name is shared under this general subject, while its row reads
    // "Attachment".
    EXPECT_EQ(files.sharer->shares.at(1).subject, QStringLiteral("Corvane file"));
    EXPECT_EQ(snackText(), QString());
    EXPECT_EQ(changes, 0);

    // Failures of the program, the sharer or the vault each say so.
    files.opener->succeeds = false;
    buttons(QStringLiteral("Open")).first()->click();
    EXPECT_EQ(snackText(), QStringLiteral("Could not open that file."));
    files.sharer->succeeds = false;
    buttons(QStringLiteral("Share")).first()->click();
    EXPECT_EQ(snackText(), QStringLiteral("Could not share that file."));

    // Both succeed again, so the failures below can only come from the blobs that are about to be
    // removed.
    files.opener->succeeds = true;
    files.sharer->succeeds = true;
    // Removes the encrypted files while their records stay in the store, so the rows are still
    // there to be clicked but nothing can be decrypted.
    for (const QString &blob : blobFiles())
        QFile::remove(QDir(QDir(documentsDir()).filePath(QStringLiteral("blobs"))).filePath(blob));
    // Replaces the earlier failure message, so the text read after the click must come from that
    // click.
    SnackBar::show(section, QStringLiteral("marker"));
    buttons(QStringLiteral("Open")).first()->click();
    EXPECT_EQ(snackText(), QStringLiteral("Could not open that file."));
    SnackBar::show(section, QStringLiteral("marker"));
    buttons(QStringLiteral("Share")).first()->click();
    EXPECT_EQ(snackText(), QStringLiteral("Could not share that file."));
}

TEST_F(ClinicalAttachmentsTest, RemovingAsksFirstAndKeepsTheEncryptedFile)
{
    store->addAttachmentBytes("png", QStringLiteral("report"), report.id, QStringLiteral("image/png"),
                              std::nullopt);
    open();
    ASSERT_EQ(section->attachments().size(), 1);

    QString asked;
    QList<ButtonKind> confirmKinds;
    // Clicks Remove on the first row and answers the question that follows. The answer is queued
    // before the click, so it is ready when the dialog comes up. It runs later and so copies its
    // text, while the results go by reference into the variables above.
    const auto removeAnswering = [&](const QString &answer) {
        later([&, answer] {
            auto *dialog = qobject_cast<LumenaryDialog *>(top());
            ASSERT_NE(dialog, nullptr);
            // The title comes first, followed by the dialog's texts, so one string serves both the
            // check on its start and the check on the wording.
            asked = dialog->titleLabel()->text() + QLatin1Char('|') + textsOf(dialog).join(QLatin1Char('|'));
            // Adds to the list on every call. It is compared after the first dialog, when it must
            // hold exactly one entry.
            for (const LumenaryButton *button : dialog->findChildren<LumenaryButton *>()) {
                if (button->text() == QStringLiteral("Remove"))
                    confirmKinds << button->kind();
            }
            press(dialog, answer);
        });
        buttons(QStringLiteral("Remove")).first()->click();
    };
    removeAnswering(QStringLiteral("Cancel"));
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Remove file?|")));
    EXPECT_TRUE(asked.contains(
        QStringLiteral("Remove this file from this record? It stays encrypted until wiped with the vault.")));
    EXPECT_EQ(section->attachments().size(), 1);
    EXPECT_EQ(changes, 0);
    // Drawn as every other confirmation that loses something.
    EXPECT_EQ(confirmKinds, QList<ButtonKind> { ButtonKind::Danger });

    removeAnswering(QStringLiteral("Remove"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(section->attachments().isEmpty());
    EXPECT_TRUE(store->listAttachments(QStringLiteral("report"), report.id).isEmpty());
    // The record is gone but its encrypted file is still on disk, as the dialog told the user.
    EXPECT_EQ(blobFiles().size(), 1);
    EXPECT_TRUE(textsOf(section).contains(QStringLiteral("Attach PDF or image")));
}

TEST_F(ClinicalAttachmentsTest, ChangingTheOwnerListsItsFilesAndPendingFilesAttachLater)
{
    // A second report, whose files must not show up while the section is open on the first.
    const ReportRecord other
        = addReport(QStringLiteral("Thyroid"), QDateTime(QDate(2025, 12, 1), QTime(8, 0)),
                    { line(QStringLiteral("tsh"), QStringLiteral("2.1")) });
    files.picker->queued.append(
        { writeFile(QStringLiteral("a.pdf"), "a"), writeFile(QStringLiteral("photo.heic"), "b") });
    // Picking needs no section as its parent, and it only returns names and types; the store is
    // still empty afterwards.
    const QList<PendingClinicalFile> pending = pickClinicalFiles(nullptr, *files.picker);
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending.at(1).name, QStringLiteral("photo.heic"));
    EXPECT_EQ(pending.at(1).mime, QStringLiteral("image/heic"));
    EXPECT_TRUE(store->listAttachments(QStringLiteral("report"), other.id).isEmpty());

    // The owner's id comes before its kind here, the other way round from setOwner.
    attachPendingFiles(pending, other.id, QStringLiteral("report"), *store);
    open();
    // The section starts on the fixture's own report, which has no files, so the two rows below
    // can only come from the change of owner.
    EXPECT_TRUE(section->attachments().isEmpty());
    section->setOwner(QStringLiteral("report"), other.id);
    ASSERT_EQ(section->attachments().size(), 2);
    EXPECT_EQ(rowNames().size(), 2);
    EXPECT_TRUE(rowNames().contains(QStringLiteral("a.pdf")));
}

TEST_F(ClinicalAttachmentsTest, EveryControlIsReachableAndNamed)
{
    open();
    expectControlsReachableAndNamed(section, "empty section");
    store->addAttachmentBytes("png", QStringLiteral("report"), report.id, QStringLiteral("image/png"),
                              QStringLiteral("scan.png"));
    // The file went straight into the store, past the section. Moving to an empty owner and back
    // makes the section list its files again.
    section->setOwner(QStringLiteral("report"), QString());
    section->setOwner(QStringLiteral("report"), report.id);
    expectControlsReachableAndNamed(section, "section with a file");
}

// Files of one name are told apart by what their cards show: the size, and
// where that is the same too, the day each was attached; the same file
// attached twice at once, by its place. A reader hears the same on every
// row's controls.
TEST_F(ClinicalAttachmentsTest, FilesOfOneNameAreToldApartByWhatTheirCardsShow)
{
    // The clock is set before each file, since the day on the card is the day of attaching. The
    // content is just the wanted number of bytes.
    const auto attach = [this](const QDateTime &when, int bytes, const QString &name) {
        clock.setNow(when);
        store->addAttachmentBytes(QByteArray(bytes, 'x'), QStringLiteral("report"), report.id,
                                  QStringLiteral("application/pdf"), name);
    };
    attach(QDateTime(QDate(2026, 1, 12), QTime(9, 0)), 2048, QStringLiteral("scan.pdf"));
    attach(QDateTime(QDate(2026, 2, 3), QTime(9, 0)), 2048, QStringLiteral("scan.pdf"));
    attach(QDateTime(QDate(2026, 2, 3), QTime(10, 0)), 5120, QStringLiteral("scan.pdf"));
    attach(QDateTime(QDate(2026, 2, 4), QTime(9, 0)), 1024, QStringLiteral("letter.pdf"));
    attach(QDateTime(QDate(2026, 2, 4), QTime(9, 0)), 1024, QStringLiteral("letter.pdf"));
    open();
    // Newest first. The 5 KB scan is alone in its size and needs no day. The two scans of 2048
    // bytes share a size and are told apart by their days, 3 Feb and 12 Jan. The letters share
    // name, size and day, so only their place, 1 of 2 and 2 of 2, is left.
    EXPECT_EQ(rowNames(), (QStringList { "letter.pdf, 1 KB, added 4 Feb 2026, 1 of 2",
                                         "letter.pdf, 1 KB, added 4 Feb 2026, 2 of 2", "scan.pdf, 5 KB",
                                         "scan.pdf, 2 KB, added 3 Feb 2026", "scan.pdf, 2 KB, added 12 Jan 2026" }));
    // The cards show the same facts: the day appears where size alone does not decide, and the 5
    // KB card goes without it.
    for (const char *shown : { "2 KB · added 3 Feb 2026 · encrypted on this device",
                               "2 KB · added 12 Jan 2026 · encrypted on this device",
                               "5 KB · encrypted on this device",
                               "1 KB · added 4 Feb 2026 · encrypted on this device" })
        EXPECT_TRUE(textsOf(section).contains(QString::fromUtf8(shown))) << shown;
    for (const QString &action : { QStringLiteral("Share"), QStringLiteral("Remove") }) {
        QStringList names;
        for (QAbstractButton *button : buttons(action))
            names.append(button->accessibleName());
        EXPECT_EQ(names.size(), 5);
        // removeDuplicates returns how many entries it dropped, so 0 means that the five names all
        // differ.
        EXPECT_EQ(names.removeDuplicates(), 0) << action.toStdString();
    }
}
