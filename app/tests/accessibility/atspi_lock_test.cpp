#include "accessibility/atspi_client.h"
#include "features/lock/lock_gate.h"
#include "platform/biometrics.h"
#include "platform/clock.h"
#include "platform/memory_secure_storage.h"
#include "security/app_lock_controller.h"
#include "widgets/text_label.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <climits>

#include <gtest/gtest.h>

using namespace corvane;
using atspi_client::kPathPrefix;
using atspi_client::pathOf;
using atspi_client::Probe;

namespace {

constexpr int kIterations = 1000;
const QString kPin = QStringLiteral("2468");
constexpr QAccessible::Id kFirstId = QAccessible::Id(INT_MAX) + 1;

// Every text a node gives away: its name, description, text, value and actions.
QStringList textsOf(const QJsonObject &node)
{
    QStringList texts;
    for (const char *key : { "name", "description", "text" })
        texts << node.value(QLatin1String(key)).toString();
    texts << node.value(QLatin1String("value")).toVariant().toString();
    for (const QJsonValue &action : node.value(QLatin1String("actions")).toArray())
        texts << action.toString();
    texts.removeAll(QString());
    return texts;
}

QStringList textsOf(const QList<QJsonObject> &nodes)
{
    QStringList texts;
    for (const QJsonObject &node : nodes)
        texts << textsOf(node);
    return texts;
}

// The event's own data and whatever its source says.
QStringList textsOfEvents(const QList<QJsonObject> &events)
{
    QStringList texts;
    for (const QJsonObject &event : events)
        texts << event.value(QLatin1String("data")).toString()
              << textsOf(event.value(QLatin1String("source")).toObject());
    return texts;
}

QStringList containing(const QStringList &texts, const QStringList &secrets)
{
    QStringList found;
    for (const QString &text : texts) {
        for (const QString &secret : secrets) {
            if (text.contains(secret))
                found << text;
        }
    }
    return found;
}

// The paths of the walked nodes that lie under the node at root.
QStringList pathsUnder(const QList<QJsonObject> &tree, const QString &root)
{
    QHash<QString, QString> parents;
    for (const QJsonObject &node : tree)
        parents.insert(node.value(QLatin1String("path")).toString(),
                       node.value(QLatin1String("parent")).toString());
    QStringList under;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        QString up = it.key();
        for (int depth = 0; depth < 200 && !up.isEmpty() && up != root; ++depth)
            up = parents.value(up);
        if (up == root)
            under << it.key();
    }
    return under;
}

// The id the accessibility cache gives next: past every id handed out so far.
QAccessible::Id nextId()
{
    QWidget fresh;
    return QAccessible::uniqueId(QAccessible::queryAccessibleInterface(&fresh)) + 1;
}

// A window whose content, a page of a profile's records, lies under the
// lock gate, read through Qt's own Linux accessibility bridge by a client
// that asks in every way a screen reader, or anything else on the bus, can:
// the tree, objects by id, references kept from before, and events. Runs
// inside with_atspi_bus.sh (ctest's AtSpiLock); skipped anywhere else.
class AtSpiLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString reader = qEnvironmentVariable("CORVANE_ATSPI_READER");
        if (reader.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the accessibility bus: run through with_atspi_bus.sh";
        probeScript = QFileInfo(reader).dir().filePath(QStringLiteral("atspi_probe.py"));
        // Each object behind the lock that the probe asks for is refused, with a warning.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.accessibility.atspi.warning=false"));
        lock.setPin(kPin);

        page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addWidget(new TextLabel(QStringLiteral("Ann Lee"), TextRole::TitleMedium, page));
        column->addWidget(new QPushButton(QStringLiteral("Add report"), page));
        column->addWidget(new QLineEdit(QStringLiteral("Before breakfast."), page));
        rows = new QWidget(page);
        column->addWidget(rows);
        new QVBoxLayout(rows);
        rebuildRows({ QStringLiteral("Lipid Profile"), QStringLiteral("LDL Cholesterol 168 mg/dL") });
        gate = new LockGate(lock, page, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(gate);
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override { QLoggingCategory::setFilterRules(QString()); }

    // As a page rebuilds after a background merge: its rows go and new ones
    // are made, then placed.
    void rebuildRows(const QStringList &texts)
    {
        qDeleteAll(rows->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        for (const QString &text : texts)
            rows->layout()->addWidget(new TextLabel(text));
    }

    bool locked() const { return gate->findChild<QLineEdit *>(QStringLiteral("pinField"))->isVisible(); }

    // The PIN as the lock screen hands it over; the gate follows the lock.
    void unlock() { ASSERT_EQ(lock.unlockWithPin(kPin), AppLockController::PinResult::Accepted); }

    // Every object the cache has numbered so far, asked by its id.
    QList<QJsonObject> everyId(Probe &probe)
    {
        return probe.nodes(QStringLiteral("ids %1 %2").arg(kFirstId).arg(nextId() + 100));
    }

    // Whether the object the bridge knows by the path lies in the content.
    bool inContent(const QString &path) const
    {
        if (!path.startsWith(kPathPrefix))
            return false;
        QAccessibleInterface *node = QAccessible::accessibleInterface(path.mid(kPathPrefix.size()).toUInt());
        for (int depth = 0; node && depth < 200; ++depth, node = node->parent()) {
            if (QObject *object = node->object())
                return object == page || page->isAncestorOf(qobject_cast<QWidget *>(object));
        }
        return false;
    }

    // What a client reads from the events since the last call, with the
    // paths of the events that came from the content.
    struct Heard
    {
        QStringList texts;
        QStringList fromContent;
        qsizetype count = 0;
    };
    Heard listen(Probe &probe, const QStringList &contentPaths) const
    {
        Heard heard;
        const QList<QJsonObject> events = probe.events();
        heard.count = events.size();
        heard.texts = textsOfEvents(events);
        for (const QJsonObject &event : events) {
            const QString path = event.value(QLatin1String("path")).toString();
            if (contentPaths.contains(path) || inContent(path))
                heard.fromContent << event.value(QLatin1String("member")).toString() + QLatin1Char(' ')
                        + event.value(QLatin1String("detail")).toString() + QLatin1Char(' ') + path;
        }
        return heard;
    }

    QString probeScript;
    MemorySecureStorage storage;
    UnsupportedBiometrics biometrics;
    FakeClock clock;
    AppLockController lock { storage, biometrics, clock, kIterations };
    QWidget window;
    QWidget *page = nullptr;
    QWidget *rows = nullptr;
    LockGate *gate = nullptr;
};

TEST_F(AtSpiLock, BehindTheLockScreenNoRouteReadsTheContentAndAfterUnlockItIsThereAgain)
{
    // Read by a client before the lock, then kept aside to be placed later.
    auto *placedLater = new TextLabel(QStringLiteral("Vitamin D 18 ng/mL"));
    ASSERT_FALSE(QAccessible::queryAccessibleInterface(placedLater)->text(QAccessible::Name).isEmpty());
    Probe probe(probeScript);
    ASSERT_TRUE(probe.ready());

    const QList<QJsonObject> open = probe.nodes(QStringLiteral("walk"));
    const QStringList content
        = { QStringLiteral("Ann Lee"), QStringLiteral("Add report"), QStringLiteral("Before breakfast."),
            QStringLiteral("Lipid Profile"), QStringLiteral("LDL Cholesterol") };
    for (const QString &text : content)
        EXPECT_FALSE(containing(textsOf(open), { text }).isEmpty())
            << "unlocked, the client reads " << text.toStdString();
    const QStringList contentPaths = pathsUnder(open, pathOf(page));
    ASSERT_GE(contentPaths.size(), 6);
    probe.events();

    lock.onPaused();
    ASSERT_TRUE(locked());
    // Underneath: a label gets a new text, the rows are rebuilt with a note
    // that came with a merge, and the label kept aside is placed.
    const QString changed = QStringLiteral("Haemoglobin 99 g/dL");
    const QString noteTitle = QStringLiteral("Biopsy results discussed");
    const QString noteBody = QStringLiteral("Benign; recheck in six months.");
    page->findChild<TextLabel *>()->setText(changed);
    rebuildRows({ QStringLiteral("Lipid Profile"), noteTitle, noteBody });
    rows->layout()->addWidget(placedLater);
    const QStringList secrets
        = content + QStringList { changed, noteTitle, noteBody, QStringLiteral("Vitamin D") };

    const Heard heard = listen(probe, contentPaths);
    const QList<QJsonObject> tree = probe.nodes(QStringLiteral("walk"));
    const QList<QJsonObject> byId = everyId(probe);
    const QList<QJsonObject> kept = probe.nodes(QStringLiteral("read ") + contentPaths.join(u' '));

    EXPECT_FALSE(
        containing(textsOf(tree), { QStringLiteral("Enter your PIN to open health data on this device.") })
            .isEmpty());
    EXPECT_EQ(containing(textsOf(tree), secrets), QStringList()) << "walking the tree";
    EXPECT_EQ(containing(textsOf(byId), secrets), QStringList()) << "counting up the ids";
    EXPECT_EQ(containing(heard.texts, secrets), QStringList()) << "listening to events";
    EXPECT_EQ(heard.fromContent, QStringList()) << "no event comes from the content";
    EXPECT_GT(heard.count, 0) << "the lock screen's own events do come";
    EXPECT_EQ(textsOf(kept), QStringList()) << "references kept from before the lock";
    QStringList contentIds;
    for (const QJsonObject &node : byId) {
        const QString path = node.value(QLatin1String("path")).toString();
        if (contentPaths.contains(path) || inContent(path))
            contentIds << path + QLatin1Char(' ') + node.value(QLatin1String("role")).toString();
    }
    EXPECT_EQ(contentIds, QStringList()) << "no object of the content answers by its id";

    unlock();
    ASSERT_FALSE(locked());
    const QList<QJsonObject> reopened = probe.nodes(QStringLiteral("walk"));
    for (const QString &text : { changed, noteTitle, noteBody, QStringLiteral("Vitamin D 18 ng/mL") })
        EXPECT_FALSE(containing(textsOf(reopened), { text }).isEmpty())
            << "unlocked again, the client reads " << text.toStdString();

    // A second lock hides the note read just before, from references kept to it too.
    QStringList notePaths;
    for (const QJsonObject &node : reopened) {
        if (!containing(textsOf(node), { noteTitle, noteBody }).isEmpty())
            notePaths << node.value(QLatin1String("path")).toString();
    }
    ASSERT_EQ(notePaths.size(), 2);
    listen(probe, {});
    lock.onPaused();
    ASSERT_TRUE(locked());
    const Heard relocking = listen(probe, pathsUnder(reopened, pathOf(page)));
    EXPECT_EQ(containing(relocking.texts, secrets), QStringList());
    EXPECT_EQ(relocking.fromContent, QStringList());
    EXPECT_EQ(containing(textsOf(everyId(probe)), secrets), QStringList()) << "counting up the ids again";
    EXPECT_EQ(textsOf(probe.nodes(QStringLiteral("read ") + notePaths.join(u' '))), QStringList());
}

} // namespace
