/*
 * Checks the platform's file dialogs, the writing of a chosen file and the timed clearing of a
 * copied secret against real Qt objects. The dialog calls block until the dialog closes, so each
 * test step on a dialog is queued beforehand with onFileDialog. The other tests look at the file
 * on disk or the clipboard afterwards.
 */
#include "data/atomic_file.h"
#include "platform/file_services.h"
#include "platform/secret_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

// Runs the steps on the file dialog once it is open, then closes it.
void onFileDialog(const std::function<void(QFileDialog &)> &steps)
{
    // The zero timer fires only once an event loop runs, which is the dialog's own, so this must
    // be called before the call that opens it. The steps are copied into the timer because it
    // outlives this function.
    QTimer::singleShot(0, [steps] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        steps(*dialog);
        dialog->reject();
    });
}

TEST(FileServicesTest, ASavedBackupCopyKeepsItsNameAndARestoreOffersEveryFile)
{
    QTemporaryDir folder;
    const QString kept = folder.filePath(QStringLiteral("corvane-2026-03-01-0905.lmbak"));
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    const FileServices services = FileServices::system();

    QString suggested;
    onFileDialog([&](QFileDialog &dialog) { suggested = dialog.selectedFiles().value(0); });
    // The helper rejects the dialog, and share is still expected to answer true.
    EXPECT_TRUE(services.sharer->share(nullptr, kept, QStringLiteral("application/octet-stream"),
                                       QStringLiteral("Corvane encrypted backup")));
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/corvane-2026-03-01-0905.lmbak")))
        << suggested.toStdString();

    // A backup copy renamed without its extension is still listed.
    QStringList filters;
    onFileDialog([&](QFileDialog &dialog) { filters = dialog.nameFilters(); });
    EXPECT_FALSE(services.picker->pickOne({ QStringLiteral("lmbak"), QStringLiteral("*") }));
    ASSERT_EQ(filters.size(), 1);
    // Takes the patterns out of the brackets: "Files (*.lmbak *)" becomes "*.lmbak *", and the
    // lone star is what matches a name without an extension.
    EXPECT_EQ(
        QDir::match(filters.first().section(QLatin1Char('('), 1).chopped(1), QStringLiteral("my backup")),
        true)
        << filters.first().toStdString();
}

TEST(FileServicesTest, AChosenFileIsWrittenAlsoWhereThePermissionsCannotBeSet)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.json"));
    writeChosenFile(path, "first");
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    // A FAT or exFAT stick refuses them.
    writeChosenFile(path, "second", [](QFileDevice &) { return false; });
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("second"));
}

TEST(FileServicesTest, ACopiedSecretIsClearedAfterItsTimeAlsoWhenItsPageIsGone)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    for (const bool copiedOver : { false, true }) {
        SCOPED_TRACE(copiedOver);
        {
            // The inner scope destroys this object well before its 50 ms are up, so the clearing
            // cannot depend on it being alive.
            SecretClipboard secret;
            secret.copy(QStringLiteral("ABCD-EFGH-JKLM-NP23"), std::chrono::milliseconds(50));
        }
        if (copiedOver)
            clipboard->setText(QStringLiteral("something else"));
        else
            EXPECT_EQ(clipboard->text(), QStringLiteral("ABCD-EFGH-JKLM-NP23"));
        // Waits with the event loop running, so the timer can fire. Text copied in the meantime
        // must survive it.
        QTest::qWait(150);
        EXPECT_EQ(clipboard->text(), copiedOver ? QStringLiteral("something else") : QString());
    }
}

} // namespace
} // namespace corvane
