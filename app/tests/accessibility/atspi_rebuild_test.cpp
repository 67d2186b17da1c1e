#include "accessibility/atspi_client.h"
#include "features/records/records_filter.h"
#include "features/records/records_screen.h"
#include "features/sync/sync_screen.h"
#include "platform/preferences.h"
#include "records/records_fixture.h"
#include "sync/lan_sync_service.h"
#include "sync_page/unreachable_hub.h"
#include "widgets/buttons.h"
#include "widgets/chart_link_picker.h"
#include "widgets/layout_swap.h"
#include "widgets/page_scroll_area.h"
#include "widgets/selectable_card.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>

#include <functional>

using namespace corvane;
using atspi_client::pathOf;

namespace {

// A host that holds each connection a sync makes while told to hold, and
// drops it when let go, as it does every connection from then on: the sync
// runs until then, and fails.
class HeldHost
{
public:
    HeldHost()
    {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                _held.append(socket);
                if (!_holding)
                    letGo();
            }
        });
    }

    quint16 port() const { return _server.serverPort(); }
    qsizetype held() const { return _held.size(); }
    void hold() { _holding = true; }

    void letGo()
    {
        _holding = false;
        for (QTcpSocket *socket : std::as_const(_held)) {
            socket->abort();
            socket->deleteLater();
        }
        _held.clear();
    }

private:
    QTcpServer _server;
    QList<QTcpSocket *> _held;
    bool _holding = true;
};

class AtSpiRebuild : public RecordsFixture
{
protected:
    static constexpr int kRebuilds = 100;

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
        ASSERT_TRUE(atspi_client::serveUntil(
            [&] { return keeper.canReadLine() || keeper.state() == QProcess::NotRunning; }, 20'000));
        ASSERT_TRUE(keeper.canReadLine()) << "the reader did not find the app";
        ASSERT_TRUE(atspi_client::parseLines(keeper.readLine()).value(0).value(QLatin1String("reading")).toBool());
    }

    // Waits until the reader has got on with its reading (a walk, or a few
    // of the objects it kept asked about again), so that it reads between
    // one rebuild and the next. False once it has stopped.
    [[nodiscard]] static bool letTheReaderRead(QProcess &keeper)
    {
        atspi_client::serveUntil([&] { return keeper.canReadLine() || keeper.state() == QProcess::NotRunning; },
                                 20'000);
        if (!keeper.canReadLine())
            return false;
        while (keeper.canReadLine())
            keeper.readLine();
        return true;
    }

    // Gives the reader an order ("learn", "old") and waits until it is carried out.
    static void order(QProcess &keeper, const char *what)
    {
        keeper.write(QByteArray(what) + '\n');
        const QLatin1String done(qstrcmp(what, "learn") == 0 ? "learned" : what);
        bool carriedOut = false;
        while (!carriedOut && atspi_client::serveUntil([&] { return keeper.canReadLine(); }, 20'000))
            carriedOut = atspi_client::parseLines(keeper.readLine()).value(0).contains(done);
        ASSERT_TRUE(carriedOut) << "the reader did not " << what;
    }

    // The shortest the window can be without the area's bar showing.
    int shortestWithoutBar(QScrollArea *area)
    {
        const auto barShowsAt = [&](int height) {
            setWindowHeight(height);
            return area->verticalScrollBar()->isVisible();
        };
        int shows = 100;
        int hides = 4000;
        EXPECT_FALSE(barShowsAt(hides));
        while (hides - shows > 1) {
            const int middle = (shows + hides) / 2;
            (barShowsAt(middle) ? shows : hides) = middle;
        }
        return hides;
    }

    void setWindowHeight(int height)
    {
        navigator->setGeometry(0, 0, window->width(), height);
        QApplication::processEvents();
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

// A reader counted a scroll area's children (its view and its bar) while
// the content was taller than the area; rows go, the bar hides, and the
// reader asks for the child at the index it counted: there is none.
TEST_F(AtSpiRebuild, AScrollAreasChildAskedByAnIndexCountedBeforeItsBarHidIsNoSuchChild)
{
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    for (int row = 0; row < 60; ++row)
        rows->addWidget(new QLabel(QStringLiteral("Reading %1").arg(row)));
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    QScrollArea *area = pageScrollArea(content, page);
    layout->addWidget(area);
    show(page);
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10'000));
    ASSERT_TRUE(area->verticalScrollBar()->isVisible());

    atspi_client::Probe probe(atspi_client::script(QStringLiteral("atspi_probe.py")));
    ASSERT_TRUE(probe.ready());
    const QString areaPath = pathOf(area);
    const QList<QJsonObject> counted = probe.nodes(QStringLiteral("read ") + areaPath);
    ASSERT_EQ(counted.value(0).value(QLatin1String("children")).toArray().size(), 2)
        << "the view and the bar";

    while (rows->count() > 1) {
        QLayoutItem *item = rows->takeAt(1);
        retireWidget(item->widget());
        delete item;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !area->verticalScrollBar()->isVisible(); }, 5000));

    EXPECT_EQ(probe.child(areaPath, 1), atspi_client::kNullPath);
    EXPECT_EQ(probe.child(areaPath, 0), pathOf(area->viewport()));
}

// A reader counted a list's rows (twelve suggestions); the list then holds
// one, and the reader asks about the last row it counted, as a row and as
// a cell of a table: there is no such row, and nothing is read for it.
TEST_F(AtSpiRebuild, AListsRowAskedByACountFromBeforeItShrankIsNoSuchRow)
{
    QStringList codes;
    for (int i = 1; i <= 20; ++i)
        codes << QStringLiteral("code%1").arg(i, 2, 10, QLatin1Char('0'));
    auto *picker = new ChartLinkPicker(
        codes, {}, [](const QStringList &) {}, [](const QString &code) { return code; },
        QStringLiteral("Search tests to add…"));
    show(picker);
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10'000));
    QListWidget *list = picker->suggestionList();
    ASSERT_EQ(list->count(), 12);

    atspi_client::Probe probe(atspi_client::script(QStringLiteral("atspi_probe.py")));
    ASSERT_TRUE(probe.ready());
    const QString listPath = pathOf(list);
    const auto rowsRead = [&] {
        return probe.nodes(QStringLiteral("read ") + listPath)
            .value(0)
            .value(QLatin1String("children"))
            .toArray()
            .size();
    };
    ASSERT_EQ(rowsRead(), 12);

    picker->searchField()->setText(QStringLiteral("code15"));
    ASSERT_EQ(list->count(), 1);

    EXPECT_EQ(probe.child(listPath, 11), atspi_client::kNullPath);
    EXPECT_FALSE(probe.selected(listPath, 11, 0).value(QLatin1String("selected")).toBool());
    EXPECT_EQ(rowsRead(), 1);
}

// The page's scroll bar comes and goes with every sync; a reader counts
// every object's children while the sync runs and asks for the last of
// them after it ended.
TEST_F(AtSpiRebuild, TheDevicesPageSyncedAHundredTimesUnderAReaderHandsItNoDeletedWidgetNorAChildPastTheEnd)
{
    HeldHost host;
    storePairedHub(secureStorage, QStringLiteral("Hana desktop"), host.port());
    // With this device's sync key, a sync goes as far as asking the host.
    secureStorage.write(QStringLiteral("lan_vault_secret"),
                        QStringLiteral("fedcba9876543210fedcba9876543210"));
    LanSyncService sync(*store, secureStorage, preferences);
    sync.init();
    sync.stopAutoSync();
    auto *page = new SyncScreen(sync, std::nullopt);
    show(page);
    const QString syncName = QStringLiteral("Sync Hana desktop");
    EXPECT_EQ(namedInTree(QStringLiteral("push button"), syncName), 1);
    // The sync the service starts on its own, as it meets a paired host, ends first.
    host.letGo();
    ASSERT_TRUE(atspi_client::serveUntil([&] { return !sync.quietSyncRunning(); }, 10'000));
    const auto syncButton = [&]() -> QAbstractButton * {
        for (QAbstractButton *b : page->findChildren<QAbstractButton *>()) {
            if (b->isVisible() && b->isEnabled() && nameOf(b) == syncName)
                return b;
        }
        return nullptr;
    };
    // One sync first: the line with its outcome stays on the page from then
    // on. The page's busy line is a few pixels high, and the page wraps its
    // text a little differently beside a bar: the window is a little
    // shorter than the page while each sync runs, and a little taller once
    // it ended, so that the bar comes and goes with every sync.
    ASSERT_NE(syncButton(), nullptr);
    syncButton()->click();
    ASSERT_TRUE(atspi_client::serveUntil([&] { return !page->isBusy(); }, 10'000));
    auto *area = page->findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    const int resting = shortestWithoutBar(area);
    const int whileBusy = resting - 32;
    const int once = resting + 32;

    QProcess keeper;
    startKeeper(keeper);
    // "Sync" pressed from the keyboard: the page rebuilds under the focused
    // button as the sync starts and again when it ends, and a snack bar says
    // how it went.
    for (int press = 0; press < kRebuilds; ++press) {
        QAbstractButton *button = syncButton();
        ASSERT_NE(button, nullptr) << "press " << press;
        // The bridge holds a key until the registry has seen it: the sync
        // has ended once its outcome shows in a new snack bar.
        const QPointer<SnackBar> before = shownSnack();
        host.hold();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_TRUE(atspi_client::serveUntil([&] { return host.held() > 0; }, 10'000)) << "press " << press;
        ASSERT_TRUE(page->isBusy());
        setWindowHeight(whileBusy);
        ASSERT_TRUE(area->verticalScrollBar()->isVisible()) << "press " << press;
        order(keeper, "learn");
        host.letGo();
        ASSERT_TRUE(atspi_client::serveUntil(
            [&] {
                SnackBar *now = shownSnack();
                return now && now != before.data() && !page->isBusy();
            },
            10'000))
            << "press " << press;
        setWindowHeight(once);
        ASSERT_FALSE(area->verticalScrollBar()->isVisible()) << "press " << press;
        order(keeper, "old");
    }
    const QJsonObject done = stopKeeper(keeper);
    expectReadAndAskedAgain(done);
    // Each end of a sync left the area a child fewer than the reader counted.
    EXPECT_GE(done.value(QLatin1String("noChild")).toInt(), kRebuilds);
}

TEST_F(AtSpiRebuild, TheRecordsPageRebuiltAHundredTimesUnderAReaderHandsItNoDeletedWidget)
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
