/*
 * Checks the life of a reminder in the store: adding, completing, rolling forward, reviving, and
 * tracking a visit's follow-up day. Two flags decide what is pending: completing a one-off clears
 * active, deleting sets deleted, and listReminders shows neither kind. A follow-up reminder has
 * kind visit and holds the visit's id in targetCode, which lets later syncs find the same row
 * again, even once completed. Many checks read the row itself besides the store's answer, as
 * different outcomes can look alike from outside.
 */
#include "care_fixture.h"

#include "support/debug_capture.h"

#include "state_error.h"

namespace corvane {
namespace {

const QString kWeekly = QStringLiteral("FREQ=WEEKLY");
const QString kMonthly = QStringLiteral("FREQ=MONTHLY");

class RemindersTest : public CareStoreTest
{
protected:
    // Takes the rule before kind and target, while addReminder wants kind first and the rule after
    // the target, so arguments must not be copied from one call to the other.
    ReminderRecord remind(const QString &title, const QDateTime &due,
                          const std::optional<QString> &rule = std::nullopt,
                          const QString &kind = QStringLiteral("custom"),
                          const std::optional<QString> &target = std::nullopt)
    {
        return store->addReminder(profileId, kind, title, due, target, rule);
    }

    QString addVisitWithFollowUp(const std::optional<QString> &reason, const QString &day)
    {
        return store
            ->addVisit(profileId,
                       { .visitedAt = local(2024, 3, 1, 10), .reason = reason, .followUpDate = day })
            .id;
    }

    // updateVisit rewrites the whole visit, so the visit time is passed again to keep it, and an
    // absent reason or day is cleared.
    void changeVisit(const QString &visitId, const std::optional<QString> &reason,
                     const std::optional<QString> &day)
    {
        store->updateVisit(visitId, profileId,
                           { .visitedAt = local(2024, 3, 1, 10), .reason = reason, .followUpDate = day });
    }
};

TEST_F(RemindersTest, AddedRemindersKeepATrimmedRuleAndNotesAndTheStoredDefaults)
{
    const ReminderRecord added = store->addReminder(profileId, "retest", "Recheck HbA1c",
                                                    local(2024, 6, 1, 9), QStringLiteral("hba1c"),
                                                    QStringLiteral("  FREQ=WEEKLY "), QStringLiteral("   "));
    EXPECT_EQ(added.rrule, kWeekly);
    EXPECT_EQ(added.notes, std::nullopt);
    EXPECT_EQ(store->listReminders(profileId), QList<ReminderRecord>({ added }));

    const DbRow row = rowOf("reminder", added.id);
    // The call sets none of these: a new reminder starts active, with a lead of 1440 minutes,
    // which is one day.
    EXPECT_EQ(row.integer("lead_minutes"), 1440);
    EXPECT_EQ(row.integer("active"), 1);
    EXPECT_TRUE(row.value("provider_id").isNull());
    EXPECT_TRUE(row.value("last_done_at").isNull());
    // The vault's latest write stamp, never before the time of the write.
    EXPECT_EQ(row.text("hlc"), QString::number(store->writeClock().latest()) + "-0-local");
    EXPECT_GE(store->writeClock().latest(), clock.nowMs());

    const ReminderRecord withNotes = remind("B", local(2024, 6, 2), std::nullopt);
    EXPECT_EQ(store
                  ->addReminder(profileId, "custom", "C", local(2024, 6, 3), std::nullopt, std::nullopt,
                                QStringLiteral("  fasting  "))
                  .notes,
              QStringLiteral("fasting"));
    EXPECT_EQ(withNotes.rrule, std::nullopt);
}

// The clock stands an hour past the fixture's 09:00, so the weekly reminder from 19 February
// passes 11 March 09:00 as already missed and lands on 18 March. Completing steps even a due time
// that is still ahead: 18 March goes to 25 March. The monthly one steps from 31 January to 29
// February and then to 29 March.
TEST_F(RemindersTest, CompletingMovesARecurringReminderPastNowAndRetiresAOneOff)
{
    clock.setNow(local(2024, 3, 11, 10, 0)); // Monday
    struct Case
    {
        const char *name;
        QDateTime due;
        QString rule;
        QDateTime expected;
    };
    const Case cases[] = {
        { "three weeks late: missed weeks are skipped", local(2024, 2, 19, 9), kWeekly,
          local(2024, 3, 18, 9) },
        { "due next week: one step further", local(2024, 3, 18, 9), kWeekly, local(2024, 3, 25, 9) },
        { "monthly", local(2024, 1, 31, 8), kMonthly, local(2024, 3, 29, 8) },
        // Counts as recurring, never moves.
        { "a text that is not a rule", local(2024, 3, 1, 9), QStringLiteral("FREQ=WEEKLY "),
          local(2024, 3, 1, 9) },
    };
    for (const Case &c : cases) {
        const ReminderRecord reminder = remind(c.name, c.due);
        // addReminder trims the rule, which would turn the last case into a valid one, so the raw
        // text is written with SQL.
        store->db().execute(QStringLiteral("UPDATE reminder SET rrule = ? WHERE id = ?"),
                            { c.rule, reminder.id });
        const std::optional<ReminderRecord> completed = store->completeReminder(reminder.id);
        ASSERT_TRUE(completed) << c.name;
        EXPECT_EQ(completed->dueAt, c.expected) << c.name;
        const DbRow row = rowOf("reminder", reminder.id);
        EXPECT_EQ(row.integer("due_at"), c.expected.toMSecsSinceEpoch()) << c.name;
        EXPECT_EQ(row.integer("active"), 1) << c.name;
        EXPECT_EQ(row.integer("last_done_at"), clock.nowMs()) << c.name;
    }

    const ReminderRecord once = remind("Once", local(2024, 3, 10, 9));
    // A retired one-off gives no record, the same answer as for an unknown or deleted id, so the
    // result alone does not tell whether anything was completed.
    EXPECT_EQ(store->completeReminder(once.id), std::nullopt);
    EXPECT_EQ(rowOf("reminder", once.id).integer("active"), 0);
    EXPECT_EQ(rowOf("reminder", once.id).integer("last_done_at"), clock.nowMs());
    EXPECT_FALSE(idsOf(store->listReminders(profileId)).contains(once.id));

    const ReminderRecord deleted = remind("Deleted", local(2024, 3, 10, 9), kWeekly);
    store->softDeleteReminder(deleted.id);
    const DbRow deletedBefore = rowOf("reminder", deleted.id);
    // With the clock moved on, a completion written to the deleted row would change its time
    // stamps and break the comparison of the whole row.
    clock.advanceMs(1000);
    EXPECT_EQ(store->completeReminder(deleted.id), std::nullopt);
    EXPECT_EQ(store->completeReminder(QStringLiteral("nope")), std::nullopt);
    EXPECT_EQ(rowOf("reminder", deleted.id), deletedBefore);
}

TEST_F(RemindersTest, DueRemindersIncludeExactlyNowAndRollingForwardKeepsTheOldOrder)
{
    const QDateTime now = clock.now();
    const ReminderRecord soon = remind("soon", now.addSecs(1));
    const ReminderRecord nowOnce = remind("now once", now);
    const ReminderRecord nowWeekly = remind("now weekly", now, kWeekly);
    const ReminderRecord lastWeek = remind("last week", local(2024, 3, 4, 9), kWeekly);
    const ReminderRecord january = remind("january", local(2024, 1, 31, 8), kMonthly);
    const ReminderRecord future = remind("future", local(2024, 3, 12, 9), kWeekly);
    const qint64 created = clock.nowMs();

    EXPECT_EQ(idsOf(store->dueReminders(profileId)),
              QStringList({ january.id, lastWeek.id, nowOnce.id, nowWeekly.id }));

    // Gives writes made by the roll a stamp that differs from created, while soon, due one second
    // after the old time, still lies ahead.
    clock.advanceMs(5);
    const QList<ReminderRecord> rolled = store->rollForwardRecurring(profileId);
    // The list holds moved and unmoved reminders in the order of their old due times: january
    // stays first although its new due time, 29 March, is the latest of all. A caller that needs
    // the new order must sort again.
    EXPECT_EQ(idsOf(rolled),
              QStringList({ january.id, lastWeek.id, nowOnce.id, nowWeekly.id, soon.id, future.id }));
    const std::pair<ReminderRecord, QDateTime> expected[] = {
        { january, local(2024, 3, 29, 8) },
        { lastWeek, local(2024, 3, 18, 9) }, // through exactly now, which is not after now
        { nowOnce, now },
        { nowWeekly, local(2024, 3, 18, 9) },
        { soon, now.addSecs(1) },
        { future, local(2024, 3, 12, 9) },
    };
    for (qsizetype i = 0; i < rolled.size(); ++i) {
        const auto &[before, due] = expected[i];
        EXPECT_EQ(rolled.at(i).dueAt, due) << before.title.toStdString();
        const DbRow row = rowOf("reminder", before.id);
        EXPECT_EQ(row.integer("due_at"), due.toMSecsSinceEpoch()) << before.title.toStdString();
        // A row whose due time did not change keeps its old updated_at, so repeated rolling does
        // not mark it as changed.
        const bool moved = due != before.dueAt;
        EXPECT_EQ(row.integer("updated_at"), moved ? clock.nowMs() : created) << before.title.toStdString();
    }
}

// Updating finds the reminder by id whatever its state and makes it pending again, whether it was
// completed or deleted. An id with no row at all fails.
TEST_F(RemindersTest, UpdatingMakesACompletedOrDeletedReminderPendingAgain)
{
    const ReminderRecord done = remind("Done", local(2024, 3, 1, 9));
    store->completeReminder(done.id);
    const ReminderRecord deleted = remind("Deleted", local(2024, 3, 1, 9));
    store->softDeleteReminder(deleted.id);
    EXPECT_TRUE(store->listReminders(profileId).isEmpty());

    const ReminderRecord revived = store->updateReminder(done.id, "Done again", local(2024, 4, 1, 9));
    EXPECT_EQ(revived.title, "Done again");
    EXPECT_EQ(revived.dueAt, local(2024, 4, 1, 9));
    store->updateReminder(deleted.id, "Back", local(2024, 4, 2, 9));
    EXPECT_EQ(idsOf(store->listReminders(profileId)), QStringList({ done.id, deleted.id }));

    EXPECT_EQ(stateErrorOf([&] { store->updateReminder("nope", "X", local(2024, 4, 1)); }),
              QStringLiteral("Reminder not found"));
}

TEST_F(RemindersTest, AReminderRowThatCannotBeReadIsSkippedWithADebugLine)
{
    const ReminderRecord good = remind("Good", local(2024, 3, 20, 9));
    // SQLite keeps the word in due_at as text, so the row goes in but its time cannot be read.
    store->db().execute(
        QStringLiteral("INSERT INTO reminder (id, profile_id, kind, title, due_at, created_at, "
                       "updated_at, hlc) VALUES ('bad-reminder', ?, 'custom', 'Bad', 'soon', 0, 0, "
                       "'x')"),
        { profileId });
    const DebugCapture debug;
    EXPECT_EQ(idsOf(store->listReminders(profileId)), QStringList({ good.id }));
    EXPECT_EQ(debug.linesWith({ "Corvane: ", "bad-reminder" }).size(), 1);
}

// The parts must be numbers joined by hyphens, with blanks around the whole ignored, but a day or
// month past its end carries over instead of failing. 30 February is two days past the end in 2023
// and gives 2 March, in 2024 one day past and gives 1 March; month 13 gives January of the next
// year.
TEST_F(RemindersTest, AFollowUpDayBecomesAReminderAtLocalMidnight)
{
    struct Case
    {
        QString day;
        std::optional<QDateTime> due; // none: nothing is written
    };
    const Case cases[] = {
        { "2024-04-15", local(2024, 4, 15) }, { " 2024-04-16\t", local(2024, 4, 16) },
        { "2023-02-30", local(2023, 3, 2) },  { "2024-02-30", local(2024, 3, 1) },
        { "2024-13-01", local(2025, 1, 1) },  { "2024/04/15", std::nullopt },
        { "2024-04-xx", std::nullopt },       { "2024-04", std::nullopt },
    };
    for (const Case &c : cases) {
        // Each case has a visit of its own, since a second sync for one visit would move its
        // reminder rather than add one.
        const QString visitId = store->addVisit(profileId, { .visitedAt = local(2024, 3, 1) }).id;
        const qint64 before = countOf("reminder");
        const std::optional<ReminderRecord> reminder
            = store->syncVisitFollowUpReminder(profileId, visitId, "Follow-up visit", c.day);
        if (!c.due) {
            EXPECT_EQ(reminder, std::nullopt) << c.day.toStdString();
            EXPECT_EQ(countOf("reminder"), before) << c.day.toStdString();
            continue;
        }
        ASSERT_TRUE(reminder) << c.day.toStdString();
        EXPECT_EQ(reminder->dueAt, *c.due) << c.day.toStdString();
        EXPECT_EQ(reminder->kind, "visit");
        EXPECT_EQ(reminder->targetCode, visitId);
        EXPECT_EQ(reminder->rrule, std::nullopt);
        EXPECT_EQ(store->findVisitFollowUpReminder(profileId, visitId), reminder);
    }
}

// Reminders come back in visit order, newest visit first, so the visit of 5 March precedes the one
// of 1 March although its follow-up is due later. The reason is trimmed before it goes into the
// title, and a blank one gives the plain title.
TEST_F(RemindersTest, EnsuringFollowUpsTitlesThemByReasonInVisitOrder)
{
    const QString cough = addVisitWithFollowUp(QStringLiteral(" Cough "), "2024-04-15");
    const QString plain = store
                              ->addVisit(profileId,
                                         { .visitedAt = local(2024, 3, 5),
                                           .reason = QStringLiteral("  "),
                                           .followUpDate = QStringLiteral("2024-04-20") })
                              .id;
    store->addVisit(profileId, { .visitedAt = local(2024, 3, 7), .followUpDate = QStringLiteral("  ") });

    const QList<ReminderRecord> ensured = store->ensureVisitFollowUpReminders(profileId);
    ASSERT_EQ(ensured.size(), 2);
    EXPECT_EQ(ensured.at(0).targetCode, plain);
    EXPECT_EQ(ensured.at(0).title, "Follow-up visit");
    EXPECT_EQ(ensured.at(1).targetCode, cough);
    EXPECT_EQ(ensured.at(1).title, "Follow-up: Cough");

    // Again: the same two rows, nothing added.
    EXPECT_EQ(idsOf(store->ensureVisitFollowUpReminders(profileId)), idsOf(ensured));
    EXPECT_EQ(countOf("reminder"), 2);
}

TEST_F(RemindersTest, ChangingTheDayMovesTheReminderAndClearingItDeletesEvenACompletedOne)
{
    const QString visitId = addVisitWithFollowUp(QStringLiteral("Cough"), "2024-04-15");
    const ReminderRecord first
        = *store->syncVisitFollowUpReminder(profileId, visitId, "Follow-up: Cough", "2024-04-15");
    // The second sync finds the row by the visit's id and rewrites its title and due time, so the
    // visit keeps a single reminder.
    const ReminderRecord moved
        = *store->syncVisitFollowUpReminder(profileId, visitId, "Follow-up: Cold", "2024-04-20");
    EXPECT_EQ(moved.id, first.id);
    EXPECT_EQ(moved.title, "Follow-up: Cold");
    EXPECT_EQ(moved.dueAt, local(2024, 4, 20));
    EXPECT_EQ(countOf("reminder", "deleted = 0"), 1);

    // Completed first to show that clearing the day also reaches a reminder that is no longer
    // active. The row is marked deleted, not removed.
    store->completeReminder(first.id);
    EXPECT_EQ(store->syncVisitFollowUpReminder(profileId, visitId, "Follow-up: Cold", QStringLiteral("  ")),
              std::nullopt);
    EXPECT_EQ(rowOf("reminder", first.id).integer("deleted"), 1);
    EXPECT_EQ(store->findVisitFollowUpReminder(profileId, visitId), std::nullopt);
}

// A reminder of kind visit without a target is matched by title and day. The one taken over gets
// the visit's id, so later syncs can find it by that, and the other match is marked deleted.
TEST_F(RemindersTest, AnUntargetedFollowUpOfTheSameTitleAndDayIsAdoptedAndItsDuplicatesDeleted)
{
    const QString title = QStringLiteral("Follow-up: Cough");
    const ReminderRecord adopted = remind(title, local(2024, 4, 15), std::nullopt, "visit");
    clock.advanceMs(1000);
    // Due at 09:00 where the first is due at midnight, yet it counts as a duplicate: the day is
    // compared, not the time.
    const ReminderRecord duplicate = remind(title, local(2024, 4, 15, 9), std::nullopt, "visit", QString(""));
    // This and the next two each differ from the match in one point, the day, the kind or the
    // title, and must be left alone.
    const ReminderRecord otherDay = remind(title, local(2024, 4, 16), std::nullopt, "visit");
    const ReminderRecord otherKind = remind(title, local(2024, 4, 15), std::nullopt, "custom");
    const ReminderRecord otherTitle = remind("Follow-up: Cold", local(2024, 4, 15), std::nullopt, "visit");

    const QString visitId = addVisitWithFollowUp(QStringLiteral("Cough"), "2024-04-15");
    const std::optional<ReminderRecord> synced
        = store->syncVisitFollowUpReminder(profileId, visitId, title, "2024-04-15");
    ASSERT_TRUE(synced);
    EXPECT_EQ(synced->id, adopted.id);
    EXPECT_EQ(synced->targetCode, visitId);
    EXPECT_EQ(rowOf("reminder", duplicate.id).integer("deleted"), 1);
    for (const ReminderRecord &kept : { otherDay, otherKind, otherTitle })
        EXPECT_EQ(rowOf("reminder", kept.id).integer("deleted"), 0) << kept.title.toStdString();
}

// The day tells a reworded visit from a rescheduled one. While it stays 15 April the completed
// reminder only gets its new title; a move to 22 April makes the same row active again.
TEST_F(RemindersTest, ACompletedFollowUpStaysCompletedUntilTheVisitsDayChanges)
{
    const QString visitId = addVisitWithFollowUp(QStringLiteral("Cough"), "2024-04-15");
    const QList<ReminderRecord> ensured = store->ensureVisitFollowUpReminders(profileId);
    ASSERT_EQ(ensured.size(), 1);
    const QString reminderId = ensured.first().id;
    EXPECT_EQ(store->completeReminder(reminderId), std::nullopt);

    // Reloading the reminders page, or the reason (and with it the title) changing, does not revive it.
    EXPECT_TRUE(store->ensureVisitFollowUpReminders(profileId).isEmpty());
    changeVisit(visitId, QStringLiteral("Cold"), QStringLiteral("2024-04-15"));
    EXPECT_TRUE(store->ensureVisitFollowUpReminders(profileId).isEmpty());
    EXPECT_TRUE(store->listReminders(profileId).isEmpty());
    EXPECT_EQ(rowOf("reminder", reminderId).text("title"), "Follow-up: Cold");
    // Rules out a second, inactive row written beside the first, which the empty list would not
    // show.
    EXPECT_EQ(countOf("reminder"), 1);

    // A new follow-up day is a new appointment to be reminded of.
    changeVisit(visitId, QStringLiteral("Cold"), QStringLiteral("2024-04-22"));
    const QList<ReminderRecord> pending = store->ensureVisitFollowUpReminders(profileId);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().id, reminderId);
    EXPECT_EQ(pending.first().dueAt, local(2024, 4, 22));
    EXPECT_EQ(store->listReminders(profileId), pending);
}

} // namespace
} // namespace corvane
