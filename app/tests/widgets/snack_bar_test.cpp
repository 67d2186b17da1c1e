#include "kit_fixture.h"

#include "widgets/lumenary_dialog.h"
#include "widgets/snack_bar.h"

using namespace corvane;
using namespace std::chrono_literals;

using SnackBarTest = KitFixture;

TEST_F(SnackBarTest, ShowsForFourSecondsByDefaultAndGoesAwayWhenItsTimeIsUp)
{
    SnackBar *standard = SnackBar::show(home, QStringLiteral("Saved 2 panels"));
    EXPECT_EQ(standard->duration(), 4000ms);
    EXPECT_TRUE(standard->isVisible());
    EXPECT_EQ(standard->parentWidget(), navigator);
    EXPECT_EQ(standard->text(), QStringLiteral("Saved 2 panels"));

    // A newer message replaces the one showing.
    QPointer<SnackBar> shortOne = SnackBar::show(home, QStringLiteral("Not tested"), 40ms);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(navigator->findChildren<SnackBar *>().size(), 1);
    EXPECT_TRUE(shortOne->isShowing());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shortOne.isNull();
        },
        2000));
}

TEST_F(SnackBarTest, StaysAboveRoutesPushedAfterIt)
{
    SnackBar *snack = SnackBar::show(home, QStringLiteral("Reminder saved"));
    auto *dialog = new LumenaryDialog(QStringLiteral("Title"), std::nullopt, nullptr, {});
    dialog->open(home);
    const QObjectList children = navigator->children();
    EXPECT_GT(children.indexOf(snack), children.indexOf(dialog));
    EXPECT_TRUE(snack->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(snack->textFormat(), Qt::PlainText);
}
