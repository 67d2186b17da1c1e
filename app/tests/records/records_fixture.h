#pragma once

#include "features/visits/care_services.h"
#include "notifications/reminder_notifications.h"
#include "platform/fake_alert_scheduler.h"
#include "support/catalog_screen_fixture.h"
#include "support/fake_file_services.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>

namespace corvane {

// A shown window over a store, with scripted file dialogs, opener and sharer.
class RecordsFixture : public CatalogScreenFixture
{
public:
    void SetUp() override
    {
        // A catalogue that names the tests, so that values sort by their names.
        setUpWithCatalog(
            { "INSERT INTO parameter VALUES ('ldl', 'LDL Cholesterol', NULL, 'mg/dL', NULL), "
              "('hdl', 'HDL Cholesterol', NULL, 'mg/dL', NULL), ('glu', 'Glucose', NULL, "
              "'mg/dL', NULL), ('vitd', 'Vitamin D', NULL, 'ng/mL', NULL), ('hb', 'Haemoglobin', "
              "NULL, 'g/dL', NULL), ('trace', 'Trace element', NULL, 'mg/L', NULL), "
              "('tsh', 'TSH', NULL, 'uIU/mL', NULL)" });
        notifications.init();
    }

    // What the page works with beside the store: recorded alerts (for a
    // visit edited beside the list) and scripted files.
    CareServices services() { return { &notifications, files.services() }; }

    // A file of the test's own, outside the vault.
    QString writeFile(const QString &name, const QByteArray &content) const
    {
        const QString dir = root.filePath(QStringLiteral("picked"));
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // The encrypted files of the vault.
    QStringList blobFiles() const
    {
        return QDir(QDir(documentsDir()).filePath(QStringLiteral("blobs")))
            .entryList(QStringList { QStringLiteral("*.enc") }, QDir::Files);
    }

    // The label under the root showing the text.
    template<typename W = QLabel> static W *labelWithText(QWidget *root, const QString &text)
    {
        for (W *w : root->findChildren<W *>()) {
            if (w->text() == text && w->isVisibleTo(root))
                return w;
        }
        ADD_FAILURE() << "no visible text " << text.toStdString();
        return nullptr;
    }

    FakeFileServices files;
    FakeAlertScheduler scheduler;
    ReminderNotifications notifications { scheduler, clock };
};

} // namespace corvane
