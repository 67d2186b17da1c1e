#pragma once

#include "platform/preferences.h"
#include "support/catalog_file.h"
#include "support/screen_fixture.h"
#include "widgets/elided_label.h"
#include "widgets/pill.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>

namespace corvane {

// A shown window over a store whose catalogue has body systems: lipids on
// the heart, thyroid tests, a kidney test linked only through
// parameter_system, glucose under "metabolic" (drawn on the pancreas) and
// blood counts, and a liver test whose system the catalogue does not list.
class HomeFixture : public ScreenFixture
{
public:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        store.reset();
        writeCatalogFile(
            shippedCatalogPath(), QStringLiteral("2"),
            { "INSERT INTO body_system VALUES ('blood', 'Blood', 'red and white cells'), "
              "('heart', 'Heart & vessels', 'cholesterol and fats'), ('kidney', 'Kidneys', 'filtering'), "
              "('metabolic', 'Metabolic', 'sugar'), ('thyroid', 'Thyroid', 'thyroid gland'), "
              "('endocrine', 'Endocrine', NULL)",
              "INSERT INTO parameter VALUES ('chol', 'Total Cholesterol', NULL, 'mg/dL', 'heart'), "
              "('ldl', 'LDL Cholesterol', NULL, 'mg/dL', 'heart'), "
              "('hdl', 'HDL Cholesterol', NULL, 'mg/dL', 'heart'), "
              "('trig', 'Triglycerides', NULL, 'mg/dL', 'heart'), "
              "('tsh', 'TSH', NULL, 'uIU/mL', 'thyroid'), ('ft4', 'Free T4', NULL, 'ng/dL', 'thyroid'), "
              "('creat', 'Creatinine', NULL, 'mg/dL', NULL), "
              "('glu', 'Fasting Plasma Glucose Level', NULL, 'mg/dL', 'metabolic'), "
              "('hb', 'Haemoglobin', NULL, 'g/dL', 'blood'), ('alt', 'ALT', NULL, 'U/L', 'liver')",
              "INSERT INTO parameter_system VALUES ('creat', 'kidney'), ('creat', 'blood')",
              "INSERT INTO system_info (system_code, lang, name, what_it_does, key_tests) VALUES "
              "('thyroid', 'en', 'Thyroid', 'Sets the pace of the body''s energy use.', 'TSH; Free T4')" });
        QFile::remove(QDir(documentsDir()).filePath(QStringLiteral("catalog.db")));
        reopen();
        ann = addProfile(QStringLiteral("Ann"));
    }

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

    static ManualObservationInput high(const QString &code) { return ranged(code, QStringLiteral("250"), 0, 200); }
    static ManualObservationInput low(const QString &code) { return ranged(code, QStringLiteral("1"), 5, 200); }
    static ManualObservationInput normal(const QString &code) { return ranged(code, QStringLiteral("100"), 0, 200); }

    static QDateTime at(int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(8, 0)); }

    // The visible texts of labels, pills and buttons under the root, in the
    // order they were made.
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

    static void settle() { QTest::qWait(0); }

    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
    ProfileRecord ann;
};

} // namespace corvane
