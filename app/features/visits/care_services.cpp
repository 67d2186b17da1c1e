/*
 * Supplies the visit pages with their alert scheduler and file services, and turns thrown errors
 * into something the caller can go on from: a log line with false for alerts, a log line with a
 * snack bar for the store.
 */
#include "features/visits/care_services.h"

#include "notifications/reminder_notifications.h"
#include "widgets/snack_bar.h"

#include <QDebug>
#include <QPointer>

namespace corvane {

CareServices CareServices::system()
{
    return { &ReminderNotifications::instance(), FileServices::system() };
}

bool tryAlert(const char *what, const std::function<void()> &call)
{
    // Anything thrown that does not derive from std::exception passes through to the caller.
    try {
        call();
        return true;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: %1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(error.what()));
        return false;
    }
}

void reportStoreFailure(QWidget *context, const QString &leadIn, const std::exception &error)
{
    const QString message = leadIn + QString::fromUtf8(error.what());
    qDebug().noquote() << QStringLiteral("Corvane: ") + message;
    if (context)
        SnackBar::show(context, message);
}

} // namespace corvane
