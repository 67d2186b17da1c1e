/*
 * Shows a titled placeholder page that passes the name of each call it receives to _called.
 */
#pragma once

#include "features/shell/placeholder_page.h"

class QLineEdit;
#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class NotesScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    NotesScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                std::function<void(const QString &)> onOpenChart, QLineEdit *searchField,
                QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Notes"), parent)
        , onOpenChart(std::move(onOpenChart))
    { }

    // A quiet load is reported under a name of its own, "load:quiet".
    void load(bool quiet = false) { _called(quiet ? QStringLiteral("load:quiet") : QStringLiteral("load")); }
    void add() { _called(QStringLiteral("add")); }

    // Fixed at construction; calling it while it is empty throws std::bad_function_call.
    const std::function<void(const QString &)> onOpenChart;
};

} // namespace corvane
