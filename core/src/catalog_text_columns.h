#pragma once

#include <QStringList>

namespace corvane {

// The descriptive text columns of the catalogue's parameter_info and
// system_info tables, in table order: the builder fills them, the app reads them.
const QStringList &parameterInfoColumns();
const QStringList &systemInfoColumns();

} // namespace corvane
