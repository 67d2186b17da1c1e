#pragma once

#include <QWidget>

#include <functional>

namespace corvane {

class LocalStore;

// False until the visit editor lands; "Add visit" stays hidden meanwhile.
// Set it to true with the real editor (or remove it with its last use).
inline constexpr bool isVisitEditorBuilt = false;

// Placeholder until the visit editor lands: no visit is saved.
inline bool promptAddVisit(QWidget *context, const std::function<void()> &onChanged, LocalStore &store)
{
    Q_UNUSED(context)
    Q_UNUSED(onChanged)
    Q_UNUSED(store)
    return false;
}

} // namespace corvane
