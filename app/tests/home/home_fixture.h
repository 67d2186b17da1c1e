#pragma once

#include "platform/preferences.h"
#include "support/catalog_screen_fixture.h"

namespace corvane {

// A shown window over a store whose catalogue has body systems: lipids on
// the heart, thyroid tests, a kidney test linked only through
// parameter_system, glucose under "metabolic" (drawn on the pancreas) and
// blood counts, and a liver test whose system the catalogue does not list.
class HomeFixture : public CatalogScreenFixture
{
public:
    void SetUp() override { setUpWithCatalog(catalogRows()); }

    static QStringList catalogRows()
    {
        return { "INSERT INTO body_system VALUES ('blood', 'Blood', 'red and white cells'), "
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
                 "('thyroid', 'en', 'Thyroid', 'Sets the pace of the body''s energy use.', 'TSH; Free T4')" };
    }

    static ManualObservationInput high(const QString &code) { return ranged(code, QStringLiteral("250"), 0, 200); }
    static ManualObservationInput low(const QString &code) { return ranged(code, QStringLiteral("1"), 5, 200); }
    static ManualObservationInput normal(const QString &code) { return ranged(code, QStringLiteral("100"), 0, 200); }

    static QDateTime at(int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(8, 0)); }

    static void settle() { QTest::qWait(0); }

    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
};

} // namespace corvane
