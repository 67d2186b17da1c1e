#pragma once

#include "data/db_row.h"

#include <optional>

class QWidget;

namespace corvane {

class LocalStore;
class ReminderNotifications;

// Creates a habit (no row) or edits the given one, then re-arms every
// habit alert. True when something was stored. A failed write reaches the
// caller as the store's exception.
bool showHabitEditor(QWidget *context, LocalStore &store, const std::optional<DbRow> &existing = std::nullopt,
                     ReminderNotifications *alerts = nullptr);

// The editor behind a page's add and edit actions: a failed write is
// logged and counts as nothing stored.
bool editHabitOrLog(QWidget *context, LocalStore &store, const std::optional<DbRow> &existing = std::nullopt);

} // namespace corvane
