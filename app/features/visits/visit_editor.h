#pragma once

#include <QWidget>

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the visit editor lands: no visit is saved.
inline bool promptAddVisit(QWidget *context, const std::function<void()> &onChanged, LocalStore &store)
{
    Q_UNUSED(context)
    Q_UNUSED(onChanged)
    Q_UNUSED(store)
    return false;
}

} // namespace corvane
