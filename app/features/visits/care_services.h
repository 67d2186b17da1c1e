#pragma once

#include "platform/file_services.h"

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace corvane {

class DrugIndex;
class ReminderNotifications;

// What the care pages and dialogs work with beside the store: the alert
// scheduler, the file services and the medicine-name library. Tests hand in
// recording stand-ins.
struct CareServices
{
    ReminderNotifications *alerts = nullptr; // never null once made by system() or a test
    FileServices files {};
    DrugIndex *drugs = nullptr; // none: the application's library

    // The application's scheduler and the desktop's file services.
    static CareServices system();
};

// Runs an alert call and logs a failure as "Corvane: <what>: <error>"; the
// data it belongs to is stored and listed all the same. False on failure.
bool tryAlert(const char *what, const std::function<void()> &call);

// The snack bar "<lead-in><error>" for a failed store call, and its debug line.
void reportStoreFailure(QWidget *context, const QString &leadIn, const std::exception &error);

} // namespace corvane
