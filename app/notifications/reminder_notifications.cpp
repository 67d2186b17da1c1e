#include "notifications/reminder_notifications.h"

namespace corvane {

ReminderNotifications &ReminderNotifications::instance()
{
    static ReminderNotifications notifications;
    return notifications;
}

} // namespace corvane
