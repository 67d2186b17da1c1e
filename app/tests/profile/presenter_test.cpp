/*
 * Runs presentation mode from filter to locked exit: what a PresenterFilter admits, what
 * loadPresenterSnapshot then takes from the store, how texts and files are treated, and how the
 * two screens use them. The set-up screen turns its choices into a filter, and the session screen
 * holds the snapshot read with it. The tests share a store reopened on a small catalogue of their
 * own and one profile, so expected body systems and counts follow from those rows. The last test
 * puts the screens behind a LockGate and checks that ending a session locks the app again.
 */
#include "features/presenter/presenter_filter.h"
#include "features/presenter/presenter_session_screen.h"
#include "features/presenter/presenter_setup_screen.h"

#include "features/lock/lock_gate.h"
#include "features/lock/lock_screen.h"
#include "platform/biometrics.h"
#include "security/app_lock_controller.h"
#include "support/catalog_file.h"
#include "support/fake_file_services.h"
#include "support/lock_await.h"
#include "support/screen_fixture.h"
#include "support/time_zone_override.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane {
namespace {

// Each test parameter but weight belongs to one of the three body systems; weight has NULL there,
// which makes it the case of a known test without a system. The code "mystery", used further down,
// is left out of the catalogue on purpose for the same kind of check.
const QStringList kCatalog {
    "INSERT INTO parameter VALUES ('tsh', 'TSH', 'TSH', 'uIU/mL', 'endocrine'), "
    "('hb', 'Haemoglobin', 'HB', 'g/dL', 'blood'), ('alt', 'ALT', 'ALT', 'U/L', 'liver'), "
    "('weight', 'Weight', NULL, 'kg', NULL)",
    "INSERT INTO body_system VALUES ('blood', 'Blood', NULL), ('endocrine', 'Endocrine', NULL), "
    "('liver', 'Liver', NULL)",
};

class PresenterTest : public ScreenFixture
{
protected:
    // The order matters: the store is closed before the shipped catalogue is rewritten and
    // catalog.db is removed from the documents folder, and reopened only then, so it starts from
    // the rows above. The profile comes last because it needs the open store.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        store.reset();
        writeCatalogFile(shippedCatalogPath(), QStringLiteral("1"), kCatalog);
        QFile::remove(QDir(documentsDir()).filePath(QStringLiteral("catalog.db")));
        reopen();
        profileId = addProfile(QStringLiteral("Asha")).id;
        store->reload();
    }

    // For lines the store accepts: the result is dereferenced at once, with no check that a panel
    // was made.
    ReportRecord report(const QDateTime &at, const QList<ManualObservationInput> &lines)
    {
        return *store->addManualPanel(at, profileId, QStringLiteral("Panel"), lines);
    }

    // Sets just the profile and the systems. Section switches and dates keep their defaults, so
    // each test changes only the ones it is about.
    PresenterFilter filter(const QSet<QString> &systems, bool all) const
    {
        return PresenterFilter { .profileId = profileId, .systems = systems, .allSystems = all };
    }

    // Date-times built without a zone are local, so this fixes what a day means. 9 March 2024
    // 23:59:59.5 in New York is already 10 March 04:59:59.5 in UTC; a filter that compared UTC
    // days would drop it.
    TimeZoneOverride zone { "America/New_York" };
    QString profileId;
};

TEST_F(PresenterTest, FilterDaysAndSystems)
{
    // A filter is valid with at least one section switched on and at least one system chosen; the
    // next checks take away one half of that rule at a time.
    PresenterFilter f = filter({ QStringLiteral("blood") }, false);
    EXPECT_TRUE(f.isValid());
    f.labs = f.visits = f.treatments = false;
    EXPECT_TRUE(f.isValid()); // files alone still count
    f.attachments = false;
    EXPECT_FALSE(f.isValid());
    // The other half: the sections are on again in this new filter, but no system is chosen and
    // allSystems is false.
    EXPECT_FALSE(filter({}, false).isValid());

    // By now f has no section on and is not valid. The day and system checks still answer, since
    // they go by the dates and systems alone.
    f.from = QDate(2024, 3, 5);
    f.to = QDate(2024, 3, 9);
    struct Case
    {
        QDateTime at;
        bool in;
    };
    // Both end days count in full. The half second after 23:59:59 on the last day catches an end
    // time built to whole seconds, and midnight of the 10th catches one that runs a day too far.
    const QList<Case> cases {
        { QDateTime(QDate(2024, 3, 4), QTime(23, 59)), false },
        { QDateTime(QDate(2024, 3, 5), QTime(0, 0)), true },
        { QDateTime(QDate(2024, 3, 9), QTime(23, 59, 59, 500)), true },
        { QDateTime(QDate(2024, 3, 10), QTime(0, 0)), false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(f.includesDate(c.at), c.in) << c.at.toString(Qt::ISODateWithMs).toStdString();
    // A start after the end lets no dated record through.
    f.from = QDate(2024, 4, 1);
    EXPECT_FALSE(f.includesDate(QDateTime(QDate(2024, 3, 6), QTime(12, 0))));

    EXPECT_TRUE(f.includesSystem(QStringLiteral("blood")));
    EXPECT_FALSE(f.includesSystem(QStringLiteral("liver")));
    // A record with no system at all passes only when every system is chosen; picking blood by
    // hand does not bring it in.
    EXPECT_FALSE(f.includesSystem(std::nullopt));
    EXPECT_TRUE(filter({ QStringLiteral("blood") }, true).includesSystem(QString()));
}

TEST_F(PresenterTest, TheSessionDropsReportsOutsideTheChosenSystems)
{
    // Holds a liver test only, so a filter without liver leaves it no observations and the whole
    // report must go.
    report(QDateTime(QDate(2025, 11, 2), QTime(8, 0)), { line(QStringLiteral("alt"), QStringLiteral("30")) });
    // One report with a blood, an endocrine and an uncatalogued test, to show that filtering works
    // inside a report and not just on whole ones.
    const ReportRecord mixed = report(QDateTime(QDate(2025, 12, 2), QTime(8, 0)),
                                      { line(QStringLiteral("hb"), QStringLiteral("13")),
                                        line(QStringLiteral("tsh"), QStringLiteral("2.1")),
                                        line(QStringLiteral("mystery"), QStringLiteral("5")) });
    store->addAttachmentBytes(QByteArray("%PDF"), QStringLiteral("report"), mixed.id, QStringLiteral("application/pdf"),
                         QStringLiteral("lab.pdf"));
    // The procedure and the visit both lie before the filter's first day in 2024. They part ways
    // below: the visit is dropped, the procedure stays.
    store->addProcedure(profileId, QStringLiteral("Appendectomy"), QStringLiteral("1999"));
    store->addVisit(profileId, { .visitedAt = QDateTime(QDate(2020, 1, 1), QTime(9, 0)), .reason = QStringLiteral("Old") });

    PresenterFilter f = filter({ QStringLiteral("blood"), QStringLiteral("endocrine") }, false);
    f.from = QDate(2024, 1, 1);
    PresenterSnapshot snapshot = loadPresenterSnapshot(*store, f);
    EXPECT_EQ(snapshot.patientName, QStringLiteral("Asha"));
    ASSERT_EQ(snapshot.labs.size(), 1);
    QStringList codes;
    // The codes are compared as a list, so their order within the report is checked along with
    // which of them survived.
    for (const ObservationRecord &o : snapshot.labs.first().observations)
        codes.append(o.parameterCode);
    EXPECT_EQ(codes, (QStringList { "hb", "tsh" })); // no system: only with every system chosen
    EXPECT_EQ(snapshot.labs.first().attachments.size(), 1);
    EXPECT_TRUE(snapshot.visits.isEmpty()); // before the first day
    ASSERT_EQ(snapshot.procedures.size(), 1); // whatever its date

    // With every system let in, both reports come back and the uncatalogued line with them. The
    // first has three observations, so the December report stands before the November one.
    // Switching attachments off empties its file list but keeps the report.
    f.allSystems = true;
    f.systems.insert(QStringLiteral("liver"));
    f.attachments = false;
    snapshot = loadPresenterSnapshot(*store, f);
    ASSERT_EQ(snapshot.labs.size(), 2);
    EXPECT_EQ(snapshot.labs.first().observations.size(), 3);
    EXPECT_TRUE(snapshot.labs.first().attachments.isEmpty());

    // allSystems has to go back to false, or the narrowed set would have no effect. Now the mixed
    // report is the one left with nothing, and only the alt report remains.
    f.systems = { QStringLiteral("liver") };
    f.allSystems = false;
    f.visits = f.treatments = false;
    snapshot = loadPresenterSnapshot(*store, f);
    ASSERT_EQ(snapshot.labs.size(), 1);
    EXPECT_EQ(snapshot.labs.first().observations.first().parameterCode, QStringLiteral("alt"));
}

TEST_F(PresenterTest, TextsAndWhichFilesMayOpen)
{
    EXPECT_EQ(presenterFlagText(ObservationFlag::criticalHigh), QStringLiteral("Above the lab's range"));
    EXPECT_EQ(presenterFlagText(ObservationFlag::criticalLow), QStringLiteral("Below the lab's range"));
    EXPECT_EQ(presenterFlagText(ObservationFlag::abnormal), QStringLiteral("Outside expected"));
    EXPECT_EQ(presenterFlagText(ObservationFlag::normal), QStringLiteral("In range"));
    EXPECT_EQ(presenterFlagText(std::nullopt), QString());
    // The text brings its own two leading spaces and one decimal place. With a single bound it
    // turns into "at most" or "at least"; with neither it is empty, without even the spaces.
    EXPECT_EQ(presenterRangeText(3.5, 5.0), QStringLiteral("  3.5\u20135.0"));
    EXPECT_EQ(presenterRangeText(std::nullopt, 5.0), QStringLiteral("  \u2264 5.0"));
    EXPECT_EQ(presenterRangeText(3.5, std::nullopt), QStringLiteral("  \u2265 3.5"));
    EXPECT_EQ(presenterRangeText(std::nullopt, std::nullopt), QString());
    // A performed-on day reads as the other dates of the page; free text stays.
    const QList<std::pair<QString, QString>> performedOn {
        { QStringLiteral("2009-04-20"), QStringLiteral("20 Apr 2009") },
        { QStringLiteral(" 2009-04-20 "), QStringLiteral("20 Apr 2009") },
        { QStringLiteral("1999"), QStringLiteral("1999") },
        { QStringLiteral("2009-13-01"), QStringLiteral("2009-13-01") },
        { QStringLiteral("spring 2010"), QStringLiteral("spring 2010") },
        { QString(), QString() },
    };
    for (const auto &[stored, shown] : performedOn)
        EXPECT_EQ(presenterPerformedOnText(stored), shown) << stored.toStdString();

    // Only the name and MIME type vary, as those two decide the answer.
    const auto att = [](const char *name, const char *mime) {
        return AttachmentRecord { .id = QStringLiteral("a"), .mime = QString::fromLatin1(mime),
                                  .fileName = QString::fromLatin1(name) };
    };
    // Name and type must both be acceptable. The extension is matched in any letter case; a shell
    // script labelled as PDF, a PDF name with a script type, and a name with no extension are each
    // refused.
    EXPECT_TRUE(presenterCanOpen(att("scan.PDF", "application/pdf")));
    EXPECT_TRUE(presenterCanOpen(att("x.jpeg", "image/jpeg")));
    EXPECT_FALSE(presenterCanOpen(att("run.sh", "application/pdf")));
    EXPECT_FALSE(presenterCanOpen(att("scan.pdf", "application/x-sh")));
    EXPECT_FALSE(presenterCanOpen(att("noextension", "application/pdf")));
}

TEST_F(PresenterTest, TheSessionShowsTestNamesAndDaysNotStoredCodes)
{
    // Weight has no body system in the catalogue, so the session below needs allSystems set to
    // true for this reading to appear.
    store->recordVital(QStringLiteral("weight"), profileId, QStringLiteral("Weight"), QStringLiteral("kg"),
                       QStringLiteral("63.5"));
    store->addProcedure(profileId, QStringLiteral("Appendectomy"), QStringLiteral("2009-04-20"));
    FakeFileServices files;
    auto *home = new QWidget;
    show(home);
    auto *session = new PresenterSessionScreen(*store, filter({ QStringLiteral("blood") }, true), nullptr,
                                               files.services());
    session->open(home);
    // Takes in the labels at any depth. The comparison is on whole texts and heeds letter case, so
    // "Weight" on the page does not hide a stray "weight", the stored code.
    QStringList shown;
    for (const QLabel *label : session->findChildren<QLabel *>())
        shown.append(label->text());
    EXPECT_TRUE(shown.contains(QStringLiteral("Weight"))) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("weight")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Appendectomy \u2014 20 Apr 2009")))
        << shown.join(QLatin1Char('|')).toStdString();
}

TEST_F(PresenterTest, SetUpWithoutBodySystemsCannotStart)
{
    // SetUp has already opened the store on the full catalogue, so it is closed and the swap done
    // again, this time with no rows. That leaves no body system to offer.
    store.reset();
    writeCatalogFile(shippedCatalogPath(), QStringLiteral("2"), {});
    QFile::remove(QDir(documentsDir()).filePath(QStringLiteral("catalog.db")));
    reopen();
    auto *setup = new PresenterSetupScreen(*store, nullptr);
    show(setup);
    EXPECT_TRUE(setup->systems().isEmpty());
    EXPECT_FALSE(setup->canStart());
    EXPECT_FALSE(named<QAbstractButton>(setup, QStringLiteral("Start presentation"))->isEnabled());
    bool found = false;
    for (QLabel *label : setup->findChildren<QLabel *>())
        found = found || label->text() == QStringLiteral("No body systems available");
    EXPECT_TRUE(found);
}

TEST_F(PresenterTest, SetUpStartsWithEverythingChosen)
{
    auto *setup = new PresenterSetupScreen(*store, nullptr);
    show(setup);
    ASSERT_EQ(setup->systems().size(), 3);
    EXPECT_TRUE(setup->canStart());
    // Choosing all three systems is more than a set of three: it gives allSystems, which also
    // admits records without a system. Picking blood alone after selectNone() gives a plain set
    // again.
    EXPECT_TRUE(setup->buildFilter()->allSystems);
    setup->selectNone();
    EXPECT_FALSE(setup->canStart());
    setup->setSelected(QStringLiteral("blood"), true);
    EXPECT_TRUE(setup->canStart());
    EXPECT_FALSE(setup->buildFilter()->allSystems);
    // One section of the four is enough to start, as in the filter's own validity check.
    setup->setIncluded(false, false, false, true);
    EXPECT_TRUE(setup->canStart());
}

TEST_F(PresenterTest, FilesOfOtherTypesAreNotOpened)
{
    const ReportRecord r = report(QDateTime(QDate(2025, 12, 2), QTime(8, 0)), { line(QStringLiteral("hb"), QStringLiteral("13")) });
    store->addAttachmentBytes(QByteArray("#!/bin/sh"), QStringLiteral("report"), r.id, QStringLiteral("application/x-sh"),
                         QStringLiteral("run.sh"));
    store->addAttachmentBytes(QByteArray("%PDF"), QStringLiteral("report"), r.id, QStringLiteral("application/pdf"),
                         QStringLiteral("lab.pdf"));
    FakeFileServices files;
    auto *home = new QWidget;
    show(home);
    auto *session = new PresenterSessionScreen(*store, filter({ QStringLiteral("blood") }, false), nullptr, files.services());
    session->open(home);
    ASSERT_EQ(session->snapshot().labs.size(), 1);
    const QList<AttachmentRecord> attachments = session->snapshot().labs.first().attachments;
    // Both files are listed in the session; the script is held back only when it is opened.
    ASSERT_EQ(attachments.size(), 2);
    for (const AttachmentRecord &a : attachments)
        session->openAttachment(a);
    // Two attempts, one file handed to the opener: the script never reaches it, and the user gets
    // a message instead.
    ASSERT_EQ(files.opener->opened.size(), 1);
    EXPECT_TRUE(files.opener->opened.first().endsWith(QStringLiteral("lab.pdf")));
    EXPECT_EQ(snackText(), QStringLiteral("Could not open that file on this device."));
}

// A presentation started with the app lock on cannot be ended back into
// the household's records without the PIN.
TEST_F(PresenterTest, EndingAPresentationWithTheLockOnAsksForThePin)
{
    const QString pin = QStringLiteral("2468");
    // The lock's settings go straight into secure storage before load(), which picks them up from
    // there.
    secureStorage.write(AppLockController::kEnabledKey, QStringLiteral("1"));
    secureStorage.write(AppLockController::kPinKey, PinRecord::create(pin, 1000).toString());
    secureStorage.write(AppLockController::kPrivacyScreenKey, QStringLiteral("0"));
    UnsupportedBiometrics biometrics;
    AppLockController lock(secureStorage, biometrics, clock, 1000);
    lock.load();
    // The test has to begin unlocked; otherwise the locked state found after the session would
    // prove nothing.
    ASSERT_EQ(lock_await::unlockWithPin(lock, pin), AppLockController::PinResult::Accepted);

    // Declared after the lock, so at the end of the test this window and the gate inside it are
    // destroyed first, while the lock they refer to still exists.
    QWidget gateWindow;
    auto *nav = new Navigator;
    auto *gate = new LockGate(lock, nav, &gateWindow);
    auto *layout = new QVBoxLayout(&gateWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gate);
    gateWindow.resize(1000, 700);
    // Unlike in the earlier set-up tests, the screen is given the lock, which is what makes ending
    // a session ask for the PIN.
    auto *setup = new PresenterSetupScreen(*store, &lock);
    nav->setHome(setup);
    gateWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gateWindow));

    setup->start();
    auto *session = qobject_cast<PresenterSessionScreen *>(nav->top());
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(gateWindow.windowState().testFlag(Qt::WindowFullScreen));

    // "Keep presenting" (and Esc) leave it shown.
    QTimer::singleShot(0, [&] { press(nav->top(), QStringLiteral("Keep presenting")); });
    // The answer is queued beforehand because the question opens within this key press, and the
    // press returns only once it has been answered.
    QTest::keyClick(session, Qt::Key_Escape);
    EXPECT_EQ(nav->top(), session);
    EXPECT_TRUE(lock.unlocked());

    QTimer::singleShot(0, [&] { press(nav->top(), QStringLiteral("End")); });
    press(session, QStringLiteral("End presentation"));
    // A null top means that nothing lies over the home page, here the set-up screen, so the
    // session is gone.
    EXPECT_EQ(nav->top(), nullptr);
    EXPECT_FALSE(gateWindow.windowState().testFlag(Qt::WindowFullScreen));
    // The set-up page, and every page beneath it, stays behind the PIN.
    EXPECT_FALSE(lock.unlocked());
    auto *lockScreen = gate->findChild<LockScreen *>();
    ASSERT_NE(lockScreen, nullptr);
    EXPECT_TRUE(lockScreen->isVisible());
    // Nothing beneath takes a click: no presentation starts again. The lock
    // also hides the button's name from accessibility, so it is met by its text.
    QAbstractButton *startButton = nullptr;
    for (QAbstractButton *button : setup->findChildren<QAbstractButton *>()) {
        if (button->text() == QLatin1String("Start presentation"))
            startButton = button;
    }
    ASSERT_NE(startButton, nullptr);
    QTest::mouseClick(startButton, Qt::LeftButton);
    EXPECT_EQ(nav->top(), nullptr);
    auto *pinField = gate->findChild<QLineEdit *>(QStringLiteral("pinField"));
    ASSERT_NE(pinField, nullptr);
    QTest::keyClicks(pinField, QStringLiteral("1111"));
    QTest::keyClick(pinField, Qt::Key_Return);
    // The PIN is checked in the background. Without this wait unlocked() would be false merely
    // because no result had arrived, and the wrong PIN would seem refused too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lock.checkingPin(); }, 10'000));
    EXPECT_FALSE(lock.unlocked());
    EXPECT_TRUE(lockScreen->isVisible());
    // Keeps the second try from becoming "11112468" if the wrong digits are still in the field.
    pinField->clear();
    QTest::keyClicks(pinField, pin);
    QTest::keyClick(pinField, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lock.unlocked(); }, 10'000));
    EXPECT_FALSE(lockScreen->isVisible());
    // Back on the set-up page with its choices.
    EXPECT_TRUE(setup->isVisible());
    EXPECT_TRUE(setup->canStart());
}

} // namespace
} // namespace corvane
