#pragma once

#include "support/catalog_file.h"
#include "support/screen_fixture.h"
#include "widgets/elided_label.h"
#include "widgets/pill.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>

namespace corvane {

// A shown window over a store whose shipped catalogue holds the given rows,
// with Ann's profile active.
class CatalogScreenFixture : public ScreenFixture
{
public:
    void setUpWithCatalog(const QStringList &catalogRows)
    {
        ScreenFixture::SetUp();
        store.reset();
        writeCatalogFile(shippedCatalogPath(), QStringLiteral("2"), catalogRows);
        QFile::remove(QDir(documentsDir()).filePath(QStringLiteral("catalog.db")));
        reopen();
        ann = addProfile(QStringLiteral("Ann"));
    }

    // A report of the profile (Ann's unless named), one line per input.
    ReportRecord addReport(const QString &title, const QDateTime &at, const QList<ManualObservationInput> &lines,
                           const QString &profileId = {})
    {
        return *store->addManualPanel(at, profileId.isEmpty() ? ann.id : profileId, title, lines);
    }

    // A line with limits, so that the store computes its flag.
    static ManualObservationInput ranged(const QString &code, const QString &value, std::optional<double> low,
                                         std::optional<double> high, const QString &unit = QStringLiteral("mg/dL"))
    {
        ManualObservationInput input = line(code, value, unit);
        input.refLow = low;
        input.refHigh = high;
        return input;
    }

    // The visible texts of labels, pills and buttons under the root, in the
    // order they were made; an elided label gives its whole text.
    static QStringList textsOf(QWidget *root)
    {
        QStringList all;
        for (QWidget *w : root->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(root))
                continue;
            QString text;
            if (auto *elided = qobject_cast<ElidedLabel *>(w))
                text = elided->fullText();
            else if (auto *label = qobject_cast<QLabel *>(w))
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

    ProfileRecord ann;
};

} // namespace corvane
