#pragma once

#include <QStringList>

namespace corvane {

// The statements of a small lab catalogue: four panels, and one test in none of them:
//   Complete Blood Count: hb, wbc     Kidney Function: creat
//   Thyroid Profile: tsh              Lipid Profile: chol, hdl
//   glu_f (no panel)
// with the aliases, units and physical limits the report matchers need.
const QStringList &labTestCatalog();

} // namespace corvane
