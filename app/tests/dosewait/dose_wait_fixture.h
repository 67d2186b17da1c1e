#pragma once

#include "features/medicines/dose_wait_controller.h"
#include "notifications/reminder_notifications.h"
#include "platform/clock.h"
#include "platform/fake_alert_scheduler.h"
#include "platform/preferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace corvane {

using namespace std::chrono_literals;

// A controller on temporary preferences, a fake clock and recorded alerts;
// restart() makes a new one on the same preferences, as a new run does.
class DoseWaitFixture : public ::testing::Test
{
protected:
    DoseWaitFixture()
        : preferences(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.ini"))))
        , notifications(scheduler, clock)
    {
        notifications.init();
        controller = std::make_unique<DoseWaitController>(*preferences, clock, notifications);
    }

    DoseWaitController &restart()
    {
        controller.reset();
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.ini")));
        controller = std::make_unique<DoseWaitController>(*preferences, clock, notifications);
        controller->load();
        return *controller;
    }

    // Advances the clock and runs one frame of the ticker.
    void frameAfter(std::chrono::milliseconds elapsed)
    {
        clock.advanceMs(elapsed.count());
        controller->tick();
    }

    qint64 nowMs() const { return clock.now().toMSecsSinceEpoch(); }

    QTemporaryDir dir;
    FakeClock clock { QDateTime(QDate(2024, 3, 11), QTime(9, 0)) };
    std::unique_ptr<Preferences> preferences;
    FakeAlertScheduler scheduler;
    ReminderNotifications notifications;
    std::unique_ptr<DoseWaitController> controller;
};

} // namespace corvane
