#pragma once

#include "support/catalog_file.h"
#include "support/fake_file_services.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "widgets/pill.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>

namespace corvane {

// A shown window over a store, with scripted file dialogs, opener and sharer.
class RecordsFixture : public ScreenFixture
{
public:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // A catalogue that names the tests, so that values sort by their names.
        store.reset();
        writeCatalogFile(
            shippedCatalogPath(), QStringLiteral("2"),
            { "INSERT INTO parameter VALUES ('ldl', 'LDL Cholesterol', NULL, 'mg/dL', NULL), "
              "('hdl', 'HDL Cholesterol', NULL, 'mg/dL', NULL), ('glu', 'Glucose', NULL, "
              "'mg/dL', NULL), ('vitd', 'Vitamin D', NULL, 'ng/mL', NULL), ('hb', 'haemoglobin', "
              "NULL, 'g/dL', NULL), ('trace', 'Trace element', NULL, 'mg/L', NULL), "
              "('tsh', 'TSH', NULL, 'uIU/mL', NULL)" });
        QFile::remove(QDir(documentsDir()).filePath(QStringLiteral("catalog.db")));
        reopen();
        ann = addProfile(QStringLiteral("Ann"));
    }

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

    // A report of the profile, with a line per (code, value, flag source).
    ReportRecord addReport(const QString &title, const QDateTime &at,
                           const QList<ManualObservationInput> &lines, const QString &profileId = {})
    {
        return *store->addManualPanel(at, profileId.isEmpty() ? ann.id : profileId, title, lines);
    }

    // A line with limits, so that the store computes its flag.
    static ManualObservationInput ranged(const QString &code, const QString &value, std::optional<double> low,
                                         std::optional<double> high,
                                         const QString &unit = QStringLiteral("mg/dL"))
    {
        ManualObservationInput input = line(code, value, unit);
        input.refLow = low;
        input.refHigh = high;
        return input;
    }

    // The visible texts of labels, pills and buttons under the root, in the
    // order they were made.
    static QStringList textsOf(QWidget *root)
    {
        QStringList all;
        for (QWidget *w : root->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(root))
                continue;
            QString text;
            if (auto *label = qobject_cast<QLabel *>(w))
                text = label->text();
            else if (auto *pill = qobject_cast<Pill *>(w))
                text = pill->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                text = button->text();
            if (!text.isEmpty())
                all.append(text);
        }
        return all;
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
    ProfileRecord ann;
};

} // namespace corvane
