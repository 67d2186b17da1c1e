/*
 * Supplies a small lab test catalogue as SQL INSERT statements, for a database whose tables
 * already exist. Run them in list order: parameters come before the aliases, limits and panel rows
 * that use their ids, and panels before their members.
 */
#include "support/lab_test_catalog.h"

namespace corvane {

// Ids tie the rows together: 'hemoglobin' leads to 'hb', which has limits 1 to 25 g/dL and comes
// first in panel 'cbc'. 'wbc' has no limits row. Alias keys are lower case, and multi-word names
// appear with and without spaces.
const QStringList &labTestCatalog()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList statements = {
        "INSERT INTO parameter VALUES "
        "('hb', 'Haemoglobin', 'HB', 'g/dL', 'blood'), "
        "('wbc', 'Total leucocyte count', 'WBC', '10^3/\u00b5L', 'blood'), "
        "('creat', 'Creatinine', NULL, 'mg/dL', 'kidney'), "
        "('tsh', 'Thyroid-stimulating hormone', 'TSH', '\u00b5IU/mL', 'thyroid'), "
        "('chol', 'Total cholesterol', NULL, 'mg/dL', 'heart'), "
        "('hdl', 'HDL cholesterol', 'HDL', 'mg/dL', 'heart'), "
        "('glu_f', 'Glucose Fasting', NULL, 'mg/dL', 'metabolic')",
        "INSERT INTO parameter_alias VALUES "
        "('haemoglobin', 'hb'), ('hemoglobin', 'hb'), ('tlc', 'wbc'), "
        "('serum creatinine', 'creat'), ('serumcreatinine', 'creat'), "
        "('thyroid stimulating hormone', 'tsh'), ('thyroidstimulatinghormone', 'tsh'), "
        "('total cholesterol', 'chol'), ('totalcholesterol', 'chol'), "
        "('hdl cholesterol', 'hdl'), ('hdlcholesterol', 'hdl'), "
        "('glucose fasting', 'glu_f'), ('glucosefasting', 'glu_f')",
        "INSERT INTO unit_alias VALUES ('g/dl', 'g/dL'), ('mg/dl', 'mg/dL'), ('uiu/ml', '\u00b5IU/mL')",
        "INSERT INTO physical_limit VALUES ('hb', 1, 25, 'g/dL'), ('glu_f', 10, 1500, 'mg/dL'), "
        "('creat', 0.05, 30, 'mg/dL'), ('tsh', 0, 150, '\u00b5IU/mL'), ('chol', 20, 1000, 'mg/dL'), "
        "('hdl', 5, 200, 'mg/dL')",
        "INSERT INTO panel VALUES ('cbc', 'Complete Blood Count'), ('kft', 'Kidney Function'), "
        "('thyroid', 'Thyroid Profile'), ('lipid', 'Lipid Profile')",
        "INSERT INTO panel_parameter VALUES ('cbc', 'hb', 1), ('cbc', 'wbc', 2), ('kft', 'creat', 1), "
        "('thyroid', 'tsh', 1), ('lipid', 'chol', 1), ('lipid', 'hdl', 2)",
    };
    return statements;
}

} // namespace corvane
