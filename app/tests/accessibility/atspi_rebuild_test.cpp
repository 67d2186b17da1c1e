#include "accessibility/atspi_client.h"
#include "features/records/records_filter.h"
#include "features/records/records_screen.h"
#include "features/sync/sync_screen.h"
#include "platform/preferences.h"
#include "records/records_fixture.h"
#include "sync/lan_sync_service.h"
#include "sync_page/unreachable_hub.h"
#include "widgets/buttons.h"
#include "widgets/layout_swap.h"
#include "widgets/selectable_card.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <functional>

using namespace corvane;

namespace {

// Pages that rebuild their rows while a screen reader reads them, through
// Qt's own Linux accessibility bridge. The reader walks the tree again and
// again, listens to events and keeps what it met, asking about it again
// later: each question names an object the page may have rebuilt away, and
// the bridge must never be handed one that is already deleted.
class AtSpiRebuild : public RecordsFixture
{
protected:
    // Each round waits for the reader to walk the tree again (about a
    // second under the sanitizers), so the rounds are few but each is read.
    static constexpr int kRebuilds = 20;

    void SetUp() override
    {
        if (!atspi_client::available())
            GTEST_SKIP() << "needs the accessibility bus: run through with_atspi_bus.sh";
        RecordsFixture::SetUp();
    }

    // Starts the reader and waits until it reads.
    void startKeeper(QProcess &keeper)
    {
        atspi_client::start(keeper, atspi_client::script(QStringLiteral("atspi_keeper.py")),
                            { QStringLiteral("120") });
        ASSERT_TRUE(QTest::qWaitFor([&] { return keeper.canReadLine() || keeper.state() == QProcess::NotRunning; },
                                    20'000));
        ASSERT_TRUE(keeper.canReadLine()) << "the reader did not find the app";
        ASSERT_TRUE(atspi_client::parseLines(keeper.readLine()).value(0).value(QLatin1String("reading")).toBool());
    }

    // Waits until the reader has got on with its reading (a walk, or a few
    // of the objects it kept asked about again), so that it reads between
    // one rebuild and the next. False once it has stopped.
    [[nodiscard]] static bool letTheReaderRead(QProcess &keeper)
    {
        QTest::qWaitFor([&] { return keeper.canReadLine() || keeper.state() == QProcess::NotRunning; }, 20'000);
        if (!keeper.canReadLine())
            return false;
        while (keeper.canReadLine())
            keeper.readLine();
        return true;
    }

    // Stops the reader; what it did.
    static QJsonObject stopKeeper(QProcess &keeper)
    {
        keeper.write("stop\n");
        const QList<QJsonObject> lines = atspi_client::linesWhenDone(keeper);
        EXPECT_FALSE(lines.isEmpty());
        return lines.value(lines.size() - 1);
    }

    // The reader read the pages and asked again about what it kept.
    static void expectReadAndAskedAgain(const QJsonObject &done)
    {
        EXPECT_GT(done.value(QLatin1String("walked")).toInt(), 0);
        EXPECT_GT(done.value(QLatin1String("asked")).toInt(), 0);
        EXPECT_GT(done.value(QLatin1String("events")).toInt(), 0);
        // Some of what it kept had gone by the time it asked.
        EXPECT_GT(done.value(QLatin1String("gone")).toInt(), 0);
    }

    SnackBar *shownSnack() const
    {
        for (SnackBar *snack : navigator->findChildren<SnackBar *>()) {
            if (!snack->isHidden())
                return snack;
        }
        return nullptr;
    }

    // How many nodes of the role and name a reader walking the tree meets.
    static qsizetype namedInTree(const QString &role, const QString &name)
    {
        QProcess reader;
        atspi_client::start(reader, qEnvironmentVariable("CORVANE_ATSPI_READER"));
        const QList<QJsonObject> tree = atspi_client::linesWhenDone(reader);
        return std::count_if(tree.cbegin(), tree.cend(), [&](const QJsonObject &node) {
            return node.value(QLatin1String("role")).toString() == role
                && node.value(QLatin1String("name")).toString() == name;
        });
    }

    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
};

// Whichever way a page retires a row, the ids a reader got for it and its
// children name nothing from then on, while the widgets still wait to be
// deleted.
TEST_F(AtSpiRebuild, ARetiredRowLeavesTheAccessibilityCacheBeforeItIsDeleted)
{
    auto *page = new QWidget;
    auto *rows = new QVBoxLayout(page);
    show(page);
    // The bridge joins the accessibility bus once the event loop has run.
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10'000));

    const struct
    {
        const char *how;
        std::function<void(QBoxLayout *column, QWidget *row)> retire;
    } cases[] = {
        { "retireWidget", [](QBoxLayout *, QWidget *row) { retireWidget(row); } },
        { "clearLayout", [](QBoxLayout *column, QWidget *) { clearLayout(column); } },
        { "clearLayoutAtOnce", [](QBoxLayout *column, QWidget *) { clearLayoutAtOnce(column); } },
    };
    for (const auto &c : cases) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        rows->addWidget(holder);
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->addWidget(new QLabel(QStringLiteral("Hana desktop")));
        line->addWidget(new LumenaryButton(ButtonKind::Text, QStringLiteral("Sync")));
        column->addWidget(row);
        holder->show();

        QList<QPointer<QWidget>> widgets { row };
        for (QWidget *child : row->findChildren<QWidget *>())
            widgets.append(child);
        QList<QAccessible::Id> ids;
        for (QWidget *w : std::as_const(widgets))
            ids.append(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(w)));

        c.retire(column, row);
        for (qsizetype i = 0; i < ids.size(); ++i) {
            ASSERT_FALSE(widgets.at(i).isNull()) << c.how << ": deleted at once";
            EXPECT_EQ(QAccessible::accessibleInterface(ids.at(i)), nullptr)
                << c.how << ": " << widgets.at(i)->metaObject()->className();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(widgets.first().isNull()) << c.how;
    }
}

TEST_F(AtSpiRebuild, TheDevicesPageSyncedTwentyTimesUnderAReaderHandsItNoDeletedWidget)
{
    storeUnreachableHub(secureStorage, QStringLiteral("Hana desktop"));
    LanSyncService sync(*store, secureStorage, preferences);
    sync.init();
    sync.stopAutoSync();
    auto *page = new SyncScreen(sync, std::nullopt);
    show(page);
    const QString syncName = QStringLiteral("Sync Hana desktop");
    EXPECT_EQ(namedInTree(QStringLiteral("push button"), syncName), 1);

    QProcess keeper;
    startKeeper(keeper);
    // "Sync" pressed from the keyboard: the page rebuilds under the focused
    // button as the sync starts and again when it ends, and a snack bar says
    // how it went.
    for (int press = 0; press < kRebuilds; ++press) {
        QAbstractButton *button = nullptr;
        for (QAbstractButton *b : page->findChildren<QAbstractButton *>()) {
            if (b->isVisible() && b->isEnabled() && nameOf(b) == syncName)
                button = b;
        }
        ASSERT_NE(button, nullptr) << "press " << press;
        // The bridge holds a key until the registry has seen it: the sync
        // has ended once its outcome shows in a new snack bar.
        const QPointer<SnackBar> before = shownSnack();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                SnackBar *now = shownSnack();
                return now && now != before.data() && !page->isBusy();
            },
            10'000))
            << "press " << press;
        ASSERT_TRUE(letTheReaderRead(keeper)) << "the reader stopped";
    }
    expectReadAndAskedAgain(stopKeeper(keeper));
}

TEST_F(AtSpiRebuild, TheRecordsPageRebuiltTwentyTimesUnderAReaderHandsItNoDeletedWidget)
{
    const QDateTime first(QDate(2025, 9, 1), QTime(8, 0));
    for (int i = 0; i < 6; ++i) {
        const ReportRecord report = addReport(
            QStringLiteral("Panel %1").arg(i), first.addDays(17 * i),
            { ranged(QStringLiteral("ldl"), QString::number(120 + 9 * i), std::nullopt, 130),
              ranged(QStringLiteral("hdl"), QString::number(35 + i), 40, std::nullopt) });
        store->addVisit(ann.id, { .visitedAt = first.addDays(17 * i + 1), .reason = QStringLiteral("Visit %1").arg(i) });
        store->addAttachmentBytes("pdf", QStringLiteral("report"), report.id, QStringLiteral("application/pdf"),
                                  QStringLiteral("lab %1.pdf").arg(i));
    }
    auto *page = new RecordsScreen(*store, true, services());
    show(page);

    const auto chooseFilter = [page](RecordsFilter filter) {
        for (QAction *action : page->filterPill()->menu()->actions()) {
            if (action->text() == recordsFilterLabel(filter)) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no filter " << recordsFilterLabel(filter).toStdString();
    };

    QProcess keeper;
    startKeeper(keeper);
    // Each round picks another view (the rows are rebuilt) and then, from
    // the keyboard, another row (the pane beside them is rebuilt).
    const QList<RecordsFilter> &filters = recordsFilters();
    for (int round = 0; round < kRebuilds; ++round) {
        chooseFilter(filters.at(round % filters.size()));
        ASSERT_TRUE(letTheReaderRead(keeper)) << "the reader stopped";
        QList<SelectableCard *> cards;
        for (SelectableCard *card : page->listContent()->findChildren<SelectableCard *>()) {
            if (card->isVisible())
                cards.append(card);
        }
        if (!cards.isEmpty()) {
            SelectableCard *card = cards.at(round % cards.size());
            card->setFocus(Qt::TabFocusReason);
            QTest::keyClick(card, Qt::Key_Return);
            ASSERT_TRUE(letTheReaderRead(keeper)) << "the reader stopped";
        }
    }
    expectReadAndAskedAgain(stopKeeper(keeper));
}

} // namespace
