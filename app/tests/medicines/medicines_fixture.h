/*
 * Prepares the ground for a medicines test: a small name library is written to a temporary folder,
 * a drug index is built on it, and a notifications object is built over a fake scheduler and the
 * base fixture's clock. Further helpers turn a medicine id into the alert ids the scheduler can be
 * asked about.
 */
#pragma once

#include "data/drug_index.h"
#include "notifications/reminder_notifications.h"
#include "platform/fake_alert_scheduler.h"
#include "support/screen_fixture.h"

#include <QFile>

#include <memory>

namespace corvane {

// A shown window on a store, a small medicine-name library and recorded
// alerts on the store's clock (Monday 5 January 2026, 09:30).
class MedicinesFixture : public ScreenFixture
{
public:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        const QString path = library.filePath(QStringLiteral("medicine-library.json"));
        QFile file(path);
        // A failed open ends the setup here; GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"version": 1, "items": [
            {"name": "Paracetamol", "kind": "allopathic", "aliases": "Crocin, Calpol"},
            {"name": "Paracetamol drops", "kind": "homeopathic", "aliases": ""},
            {"name": "Ashwagandha", "kind": "ayurvedic", "aliases": ""},
            {"name": "Levothyroxine", "kind": "allopathic", "aliases": "Thyronorm, Eltroxin"}
        ]})");
        // Closing flushes the text, so the index is given a complete file.
        file.close();
        drugIndex = std::make_unique<DrugIndex>(path, library.path(), UpdateHost::fromBaseUrl(QUrl()));
        notifications = std::make_unique<ReminderNotifications>(scheduler, clock);
        notifications->init();
    }

    void TearDown() override
    {
        // Pages are given a raw pointer to notifications, so it is released only after the base
        // teardown.
        ScreenFixture::TearDown();
        notifications.reset();
    }

    // Adds the profile on the first call and reuses its id afterwards; a test that never gets here
    // has no profile.
    QString profile()
    {
        if (profileId.isEmpty())
            profileId = addProfile(QStringLiteral("Asha")).id;
        return profileId;
    }

    int doseId(const QString &medicationId, const QString &hm) const
    {
        return ReminderNotifications::doseAlertId(medicationId, hm);
    }
    int restockId(const QString &medicationId) const
    {
        return ReminderNotifications::reminderAlertId(QStringLiteral("restock-") + medicationId,
                                                      QStringLiteral("due"));
    }
    bool pending(int id) const { return scheduler.pendingAlert(id).has_value(); }

    QTemporaryDir library;
    std::unique_ptr<DrugIndex> drugIndex;
    FakeAlertScheduler scheduler;
    std::unique_ptr<ReminderNotifications> notifications;
    QString profileId;
};

} // namespace corvane
