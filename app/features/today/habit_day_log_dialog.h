#pragma once

#include "data/db_row.h"

#include <QString>

#include <functional>

class QWidget;

namespace corvane {

class LocalStore;

// Everything logged for one habit on one day: add, change and delete its
// entries and write the day's note. Each change is reported to onChange at
// once; the answer is whether anything changed.
bool showHabitDayLogDialog(QWidget *context, const DbRow &habit, const QString &day,
                           std::function<void()> onChange, LocalStore &store);

} // namespace corvane
