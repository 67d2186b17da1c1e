/*
 * Puts the dose-wait chip, timer view, stopwatch view and clock page on a real window and checks
 * what a user would read, press and hear named. Input travels from a simulated click or key
 * through the widget into the shared controller, whose change signal brings the new state back to
 * the widgets. Time is moved with frameAfter(), so readouts can be compared exactly. A widget has
 * to be shown through show() before its visibility is checked, since Qt reports a child as visible
 * only when its ancestors are shown too.
 */
#include "dose_wait_fixture.h"

#include "features/medicines/dose_wait_views.h"
#include "features/medicines/time_wheel.h"
#include "support/qt_printers.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace corvane {
namespace {

class DoseWaitViewsTest : public DoseWaitFixture
{
protected:
    // Fonts and theme are in place before any widget is built. The controller is loaded here as
    // well, so the tests can start clocks at once.
    void SetUp() override
    {
        registerBundledFonts();
        applyLumenaryTheme(Brightness::light);
        controller->load();
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        navigator = new Navigator(window.get());
        navigator->setGeometry(window->rect());
    }

    void show(QWidget *home)
    {
        navigator->setHome(home);
        window->show();
        // A failed ASSERT leaves only this helper; the calling test goes on and will probably fail
        // at its next check.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    static QString nameOf(QWidget *w)
    {
        // Reads the name as assistive technology would get it, which may be derived from a
        // button's text or a tooltip. Without an accessible interface it falls back to the name
        // set on the widget.
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(w);
        return a11y ? a11y->text(QAccessible::Name) : w->accessibleName();
    }

    // The visible buttons under the root, by text, in layout order.
    static QStringList buttonsOf(QWidget *root)
    {
        QList<QAbstractButton *> buttons;
        for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
            if (button->isVisibleTo(root) && !button->text().isEmpty())
                buttons.append(button);
        }
        // findChildren() follows the object tree, not the screen, so the buttons are ordered by
        // their left edge in the root's coordinates. Only x is compared, which suits buttons in a
        // single row.
        std::sort(buttons.begin(), buttons.end(), [root](QAbstractButton *a, QAbstractButton *b) {
            return a->mapTo(root, QPoint()).x() < b->mapTo(root, QPoint()).x();
        });
        QStringList texts;
        for (QAbstractButton *button : buttons)
            texts.append(button->text());
        return texts;
    }

    // Hidden buttons are passed over, since a view may keep buttons for other states. When nothing
    // matches, the failure is recorded here and null returned, so click() can skip the press
    // without crashing the test.
    static QAbstractButton *button(QWidget *root, const QString &text)
    {
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
            if (b->text() == text && b->isVisibleTo(root))
                return b;
        }
        ADD_FAILURE() << "no visible button " << text.toStdString();
        return nullptr;
    }

    static void click(QWidget *root, const QString &text)
    {
        if (QAbstractButton *b = button(root, text))
            QTest::mouseClick(b, Qt::LeftButton);
    }

    // Declared in the derived class, so the window and the widgets in it are destroyed before the
    // fixture's controller, to which the views hold a reference.
    std::unique_ptr<QWidget> window;
    // Owned by the window as its Qt parent, hence a plain pointer.
    Navigator *navigator = nullptr;
};

TEST_F(DoseWaitViewsTest, ChipShowsTheHeaderClockAndSwitchesWhileBothRun)
{
    auto *home = new QWidget;
    auto *row = new QHBoxLayout(home);
    int taps = 0;
    // The action given here replaces the chip's own one, and false asks for the full form, with
    // the word beside the time.
    auto *chip = new DoseWaitHeaderChip(
        *controller, [&taps] { ++taps; }, false);
    row->addWidget(chip);
    row->addStretch(1);
    show(home);

    // Idle: nothing, and no room taken.
    EXPECT_FALSE(chip->isVisible());

    controller->startCountdown(10min);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->word(), "Timer");
    EXPECT_EQ(chip->timeText(), "10:00");
    EXPECT_FALSE(chip->switchButton()->isVisible());
    // 600 - 61 = 539 seconds remain, which is 8 min 59 s.
    frameAfter(61s);
    EXPECT_EQ(chip->timeText(), "08:59");

    controller->startStopwatch();
    EXPECT_EQ(chip->word(), "Stopwatch");
    EXPECT_EQ(chip->timeText(), "00:00.00");
    // The switch appears only while both clocks run, and its name tells which clock a press would
    // bring up, not the one on show.
    ASSERT_TRUE(chip->switchButton()->isVisible());
    EXPECT_EQ(nameOf(chip->switchButton()), "Show timer");

    QTest::mouseClick(chip->switchButton(), Qt::LeftButton);
    EXPECT_EQ(chip->word(), "Timer");
    EXPECT_EQ(nameOf(chip->face()), "Timer");
    EXPECT_EQ(nameOf(chip->switchButton()), "Show stopwatch");
    EXPECT_EQ(chip->switchButton()->toolTip(), "Show stopwatch");
    QTest::mouseClick(chip->switchButton(), Qt::LeftButton);
    EXPECT_EQ(chip->word(), "Stopwatch");

    // The reset leaves the countdown as the only clock, so the chip returns to it and the switch
    // goes away.
    controller->resetStopwatch();
    EXPECT_EQ(chip->word(), "Timer");
    EXPECT_FALSE(chip->switchButton()->isVisible());

    // A tap anywhere on the face runs the host's action; so does the keyboard.
    QTest::mouseClick(chip->face(), Qt::LeftButton);
    chip->face()->setFocus();
    QTest::keyClick(chip->face(), Qt::Key_Return);
    EXPECT_EQ(taps, 2);

    controller->stopCountdown();
    EXPECT_FALSE(chip->isVisible());
}

TEST_F(DoseWaitViewsTest, CompactChipHidesTheWordAndOpensTheClockPage)
{
    auto *home = new QWidget;
    auto *row = new QHBoxLayout(home);
    // With no action given, a press on the face opens the clock page instead.
    auto *chip = new DoseWaitHeaderChip(*controller, {}, true);
    row->addWidget(chip);
    show(home);
    controller->startStopwatch();
    frameAfter(1500ms);

    // Makes sure that the loop below has labels to look at; with none it would pass without
    // checking anything.
    EXPECT_FALSE(chip->findChildren<QLabel *>().isEmpty());
    for (QLabel *label : chip->findChildren<QLabel *>())
        EXPECT_FALSE(label->isVisible() && label->text() == "Stopwatch");
    EXPECT_EQ(chip->timeText(), "00:01.50");
    // The hidden word moves to the tooltip and the accessible name, so the compact chip still says
    // which clock it shows.
    EXPECT_EQ(chip->face()->toolTip(), "Stopwatch");
    EXPECT_EQ(nameOf(chip->face()), "Stopwatch");

    QTest::mouseClick(chip->face(), Qt::LeftButton);
    auto *route = qobject_cast<PageRoute *>(navigator->top());
    ASSERT_NE(route, nullptr);
    auto *screen = qobject_cast<DoseWaitScreen *>(route->page());
    ASSERT_NE(screen, nullptr);
    // The page opens on the clock the chip was showing and builds only that clock's view.
    EXPECT_EQ(screen->mode(), DoseWaitMode::stopwatch);
    EXPECT_NE(screen->findChild<DoseStopwatchView *>(), nullptr);
    EXPECT_EQ(screen->findChild<DoseTimerView *>(), nullptr);
}

TEST_F(DoseWaitViewsTest, TimerStartsFromItsWheelsAndPresetsAndFollowsTheCountdown)
{
    auto *timer = new DoseTimerView(*controller, true);
    show(timer);
    // The spaced form is the duration being chosen on the wheels; a running countdown uses the
    // controller's format without spaces. Half an hour is the initial choice.
    EXPECT_EQ(timer->readout(), "00 : 30 : 00");
    EXPECT_EQ(timer->caption(), "Set a duration, then Start");

    // A preset turns the wheels rather than starting anything, so it can still be adjusted before
    // Start.
    click(timer, "00:15:00");
    EXPECT_EQ(timer->readout(), "00 : 15 : 00");
    EXPECT_EQ(timer->hoursWheel()->value(), 0);
    EXPECT_EQ(timer->minutesWheel()->value(), 15);
    EXPECT_EQ(timer->secondsWheel()->value(), 0);

    // All wheels at zero: Start does nothing.
    timer->minutesWheel()->setValue(0);
    EXPECT_EQ(timer->readout(), "00 : 00 : 00");
    click(timer, "Start");
    EXPECT_FALSE(controller->countdown().running);

    // The largest the wheels give; Down turns a focused wheel to the next number.
    timer->hoursWheel()->setValue(23);
    timer->minutesWheel()->setValue(59);
    timer->secondsWheel()->setValue(58);
    // The key goes to the wheel itself, and Down moves from 58 to 59, the last second the wheel
    // has to reach for the longest duration.
    timer->secondsWheel()->setFocus();
    QTest::keyClick(timer->secondsWheel(), Qt::Key_Down);
    EXPECT_EQ(timer->readout(), "23 : 59 : 59");
    click(timer, "Start");
    ASSERT_TRUE(controller->countdown().running);
    EXPECT_EQ(controller->countdownRemaining(), std::optional<std::chrono::milliseconds>(86399s));
    EXPECT_EQ(timer->readout(), "23:59:59");
    EXPECT_EQ(timer->caption(), "Countdown running");
    EXPECT_EQ(buttonsOf(timer), QStringList { "Stop" });

    // Leaves 3599 seconds. Below one hour the running readout drops its hours field.
    frameAfter(86399s - 3599s);
    EXPECT_EQ(timer->readout(), "59:59");

    // The end comes by itself: the wheels are back, the chosen time kept.
    frameAfter(3599s);
    EXPECT_FALSE(controller->countdown().running);
    EXPECT_EQ(timer->caption(), "Set a duration, then Start");
    EXPECT_TRUE(timer->hoursWheel()->isVisible());
    EXPECT_EQ(timer->secondsWheel()->value(), 59);

    click(timer, "00:10:00");
    EXPECT_EQ(timer->readout(), "00 : 10 : 00");
    click(timer, "Start");
    click(timer, "Stop");
    EXPECT_FALSE(controller->countdown().running);
    // A stop by hand cancels the alert, unlike a countdown that runs out.
    EXPECT_EQ(scheduler.calls().last(),
              QStringLiteral("cancel %1").arg(ReminderNotifications::kDoseWaitAlertId));
}

TEST_F(DoseWaitViewsTest, StopwatchButtonsStatusAndLaps)
{
    auto *stopwatch = new DoseStopwatchView(*controller, true);
    show(stopwatch);
    EXPECT_EQ(stopwatch->readout(), "00:00.00");
    EXPECT_EQ(stopwatch->status(), "Ready");
    EXPECT_EQ(buttonsOf(stopwatch), QStringList { "Start" });

    click(stopwatch, "Start");
    EXPECT_EQ(stopwatch->status(), "Running");
    EXPECT_EQ(buttonsOf(stopwatch), QStringList({ "Lap", "Stop" }));
    frameAfter(2340ms);
    EXPECT_EQ(stopwatch->readout(), "00:02.34");

    // Stopped without laps: Ready, the frozen time kept, only Start.
    click(stopwatch, "Stop");
    frameAfter(5s);
    EXPECT_EQ(stopwatch->status(), "Ready");
    EXPECT_EQ(stopwatch->readout(), "00:02.34");
    EXPECT_EQ(buttonsOf(stopwatch), QStringList { "Start" });
    // "Stopped", the lap table and the Reset button depend on there being laps. Without any, a
    // stopped stopwatch offers Start alone, which begins from zero.
    EXPECT_FALSE(stopwatch->lapTable()->isVisible());

    click(stopwatch, "Start");
    EXPECT_EQ(stopwatch->readout(), "00:00.00");
    for (int i = 0; i < 3; ++i) {
        frameAfter(1010ms);
        click(stopwatch, "Lap");
    }
    // Fetched once and used to the end of the test, so the view must keep one model and update it
    // in place through restarts and resets.
    const QAbstractItemModel *laps = stopwatch->lapTable()->model();
    ASSERT_EQ(laps->rowCount(), 3);
    EXPECT_TRUE(stopwatch->lapTable()->isVisible());
    const auto row = [laps](int r) {
        return QStringList { laps->index(r, 0).data().toString(), laps->index(r, 1).data().toString(),
                             laps->index(r, 2).data().toString() };
    };
    // Three laps 1010 ms apart: the newest row has a split of 1.01 s and a total of 3.03 s, and in
    // the oldest row split and total are the same.
    EXPECT_EQ(row(0), QStringList({ "03", "00:01.01", "00:03.03" }));
    EXPECT_EQ(row(2), QStringList({ "01", "00:01.01", "00:01.01" }));

    click(stopwatch, "Stop");
    EXPECT_EQ(stopwatch->status(), "Stopped");
    EXPECT_EQ(buttonsOf(stopwatch), QStringList({ "Reset", "Start again" }));

    click(stopwatch, "Start again");
    // These laps bypass the button and fall at one instant, so laps of zero length count as well.
    // The total is 100 and not 103 because "Start again" dropped the earlier three. Numbers are
    // padded to two digits, and the third digit simply widens them.
    for (int i = 0; i < 100; ++i)
        controller->lap();
    EXPECT_EQ(laps->rowCount(), 100);
    EXPECT_EQ(laps->index(0, 0).data().toString(), "100");
    EXPECT_EQ(laps->index(99, 0).data().toString(), "01");

    click(stopwatch, "Stop");
    click(stopwatch, "Reset");
    EXPECT_EQ(stopwatch->status(), "Ready");
    EXPECT_EQ(stopwatch->readout(), "00:00.00");
    EXPECT_EQ(laps->rowCount(), 0);
    EXPECT_EQ(buttonsOf(stopwatch), QStringList { "Start" });
}

TEST_F(DoseWaitViewsTest, ViewsOpenOnTheControllersState)
{
    // All of this happens before the views exist, and no signal follows their creation, so they
    // have to read the controller's state on their own.
    controller->startCountdown(90s);
    controller->startStopwatch();
    frameAfter(30s);
    controller->lap();
    controller->stopStopwatch();

    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *timer = new DoseTimerView(*controller, false);
    auto *stopwatch = new DoseStopwatchView(*controller, false);
    column->addWidget(timer);
    column->addWidget(stopwatch);
    show(page);

    // Both clocks had run for 30 s: 90 - 30 leaves one minute on the timer, and the lap taken
    // before the stop makes the status "Stopped" rather than "Ready".
    EXPECT_EQ(timer->readout(), "01:00");
    EXPECT_EQ(timer->caption(), "Countdown running");
    EXPECT_EQ(stopwatch->readout(), "00:30.00");
    EXPECT_EQ(stopwatch->status(), "Stopped");
    EXPECT_EQ(stopwatch->lapTable()->model()->rowCount(), 1);
}

} // namespace
} // namespace corvane
