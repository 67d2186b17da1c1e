/*
 * Opens the real file picker once per brightness and photographs its dialog from a timer callback,
 * since the picker call blocks until the dialog closes. The callback also counts the listed files
 * and then rejects the dialog, which lets the picker return with nothing chosen.
 */
#include "support/screenshot.h"

#include "platform/file_picker.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The dialog a restore opens, over a folder holding a backup copy as it is
// saved and one renamed without its extension, light and dark, for a person
// to look at. Skipped unless CORVANE_SCREENSHOT_DIR names a folder.
TEST(FileDialogScreenshots, TheRestoreDialogListsBackupCopiesWithAndWithoutExtension)
{
    const QString out = screenshotDir();
    if (out.isEmpty())
        GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
    registerBundledFonts();
    QTemporaryDir folder;
    for (const QString &name :
         { QStringLiteral("backup.lmbak"), QStringLiteral("Corvane encrypted backup") }) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }

    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);
        int listed = 0;
        // Queued before the picker opens: the callback can only run inside the dialog's own event
        // loop.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            dialog->resize(900, 560);
            dialog->setDirectory(folder.path());
            auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
            // The dialog fills its list in the background, so this waits up to five seconds for
            // both files; the last count stays in listed for the check after the dialog.
            QTest::qWaitFor(
                [&] { return view && (listed = view->model()->rowCount(view->rootIndex())) == 2; }, 5000);
            EXPECT_TRUE(saveScreenshot(dialog, out, QStringLiteral("restore-dialog-%1").arg(tag)));
            dialog->reject();
        });
        DialogFilePicker picker(nullptr, QStringLiteral("Backups"));
        EXPECT_FALSE(picker.pickOne({ QStringLiteral("lmbak"), QStringLiteral("*") }));
        EXPECT_EQ(listed, 2) << tag.toStdString();
    }
    // The theme is set for the whole application, so the light one is put back for later tests.
    applyLumenaryTheme(Brightness::light);
}

} // namespace
} // namespace corvane
