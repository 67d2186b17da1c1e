/*
 * Gives the care page tests one starting state: a shown window, a real store holding one profile,
 * alert schedulers that record or throw, scripted files and a small drug library. Screens and
 * dialogs under test receive these parts through a CareServices value, and the working and failing
 * versions of it differ only in the notifications object they point at. Helpers then find buttons
 * by name and cards by key and press them. SetUp() has to run before anything that needs
 * profileId.
 */
#pragma once

#include "data/local_store.h"
#include "features/visits/care_services.h"
#include "notifications/reminder_notifications.h"
#include "platform/fake_alert_scheduler.h"
#include "state_error.h"
#include "support/fake_file_services.h"
#include "support/screen_fixture.h"
#include "support/test_drug_library.h"
#include "support/time_zone_override.h"
#include "widgets/card_list.h"

#include <QAbstractButton>

namespace corvane {

// An alert facility that is there but fails every call, as on a desktop
// without a notification service.
class FailingAlertScheduler : public AlertScheduler
{
public:
    // Does not throw, unlike the other three calls, so the failure comes when an alert is used and
    // not at start-up.
    void initialize() override { }
    void schedule(const AlertRequest &) override { throw StateError(QStringLiteral("no notification service")); }
    void cancel(int) override { throw StateError(QStringLiteral("no notification service")); }
    int pendingCount() const override { throw StateError(QStringLiteral("no notification service")); }
};

// A shown window with the real store, recorded alerts and scripted files,
// at Monday 5 January 2026 09:30 UTC.
class CarePagesFixture : public ScreenFixture
{
public:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        notifications.init();
        profileId = addProfile(QStringLiteral("Asha")).id;
        store->reload();
    }

    // The result points at members of the fixture, so it must not outlive the test.
    CareServices services() { return { &notifications, files.services(), drugs.index() }; }
    CareServices failingServices()
    {
        // Set up here and not in SetUp(), so only the tests that ask for failing alerts touch this
        // object.
        failingNotifications.init();
        return { &failingNotifications, files.services(), drugs.index() };
    }

    VisitRecord addVisit(const QDateTime &at, const std::optional<QString> &reason,
                         const std::optional<QString> &doctor = std::nullopt,
                         const std::optional<QString> &followUp = std::nullopt)
    {
        return store->addVisit(profileId,
                               { .doctorName = doctor, .visitedAt = at, .reason = reason, .followUpDate = followUp });
    }

    // The live reminders of the visit, active or not.
    QList<DbRow> followUpRows(const QString &visitId)
    {
        return store->db().queryRows(
            QStringLiteral("SELECT * FROM reminder WHERE deleted = 0 AND kind = 'visit' AND target_code = ?"),
            { visitId });
    }

    // Headings get a "# " in front, so an expected list can tell a heading from a card with the
    // same title.
    static QStringList titlesOf(const CardListView *list)
    {
        QStringList titles;
        for (const CardListItem &item : list->items())
            titles.append(item.kind == CardListItem::Kind::Heading ? QStringLiteral("# ") + item.title : item.title);
        return titles;
    }

    // Takes the first button whose accessible name, text or tooltip matches. Visibility is judged
    // relative to root, so hidden panes inside it are passed over. With no match the test is
    // marked failed but goes on, and the caller gets null.
    static QAbstractButton *buttonNamed(QWidget *root, const QString &name)
    {
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
            if ((b->accessibleName() == name || b->text() == name || b->toolTip() == name) && b->isVisibleTo(root))
                return b;
        }
        ADD_FAILURE() << "no button " << name.toStdString();
        return nullptr;
    }

    static void click(QWidget *root, const QString &name)
    {
        if (QAbstractButton *b = buttonNamed(root, name))
            b->click();
    }

    // Sends a real mouse press to the viewport. A missing key fails the assertion, which leaves
    // this helper only; the calling test carries on.
    static void clickCard(CardListView *list, const QString &key)
    {
        const QRect rect = list->cardRect(key);
        ASSERT_TRUE(rect.isValid()) << key.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    TimeZoneOverride utc { "UTC" };
    // Members are built in the order they are declared, so each scheduler has to stand before the
    // notifications object constructed from it.
    FakeAlertScheduler scheduler;
    ReminderNotifications notifications { scheduler, clock };
    FailingAlertScheduler failingScheduler;
    ReminderNotifications failingNotifications { failingScheduler, clock };
    FakeFileServices files;
    TestDrugLibrary drugs { R"({"version": 1, "items": [
        {"name": "Amoxicillin", "kind": "allopathic", "aliases": "Mox, Novamox"},
        {"name": "Amoxicillin and clavulanate", "kind": "allopathic", "aliases": "Augmentin"},
        {"name": "Arnica", "kind": "homeopathic", "aliases": ""}
    ]})" };
    QString profileId;
};

} // namespace corvane
