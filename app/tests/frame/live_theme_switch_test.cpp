#include "features/shell/desktop_shell.h"
#include "platform/biometrics.h"
#include "platform/preferences.h"
#include "records/records_fixture.h"
#include "security/app_lock_controller.h"
#include "sync/lan_sync_service.h"
#include "theme/lumenary_colors.h"
#include "theme/theme_controller.h"

#include <QImage>

using namespace corvane;

namespace {

// The theme switched while the app runs, as the settings page switches it:
// every page must then look as it does when built in that theme. A widget
// that copied a colour when it was built keeps the old theme's colour.
class LiveThemeSwitch : public RecordsFixture
{
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        window->resize(1440, 900);
        navigator->setGeometry(window->rect());
        sync = std::make_unique<LanSyncService>(*store);
    }

    void TearDown() override
    {
        RecordsFixture::TearDown();
        sync.reset();
        applyLumenaryTheme(Brightness::light);
    }

    void seed()
    {
        addReport(QStringLiteral("Lipid Profile"), QDateTime(QDate(2025, 11, 2), QTime(8, 0)),
                  { ranged(QStringLiteral("ldl"), QStringLiteral("168"), std::nullopt, 130),
                    ranged(QStringLiteral("hdl"), QStringLiteral("52"), 40, std::nullopt) });
        addReport(QStringLiteral("Lipid Profile"), QDateTime(QDate(2025, 5, 2), QTime(8, 0)),
                  { ranged(QStringLiteral("ldl"), QStringLiteral("142"), std::nullopt, 130) });
        // On the health profile's timeline, each in its category's colours.
        store->addMedication(ann.id,
                             { .name = QStringLiteral("Levothyroxine"),
                               .kind = QStringLiteral("allopathic"),
                               .strength = QStringLiteral("50 mcg") });
        store->addCondition(ann.id, QStringLiteral("Hypothyroidism"));
        store->addVisit(ann.id,
                        { .doctorName = QStringLiteral("Dr Meera Rao"),
                          .visitedAt = QDateTime(QDate(2025, 11, 5), QTime(10, 0)),
                          .reason = QStringLiteral("Thyroid follow-up") });
        store->addHabit(ann.id,
                        { .title = QStringLiteral("Walk"),
                          .kind = QStringLiteral("yes_no"),
                          .daysMask = QStringLiteral("1111111") });
        store->addReminder(ann.id, QStringLiteral("retest"), QStringLiteral("Retest lipids"),
                           QDateTime(QDate(2026, 5, 2), QTime(9, 0)), QStringLiteral("ldl"),
                           QStringLiteral("FREQ=MONTHLY;INTERVAL=6"));
        store->addNote(ann.id,
                       { .title = QStringLiteral("Started levothyroxine"),
                         .body = QStringLiteral("Before breakfast."),
                         .whenKind = QStringLiteral("day"),
                         .startYmd = QStringLiteral("2025-11-04"),
                         .endYmd = QStringLiteral("2025-11-04") });
    }

    DesktopShell *newShell()
    {
        auto *shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
        show(shell);
        return shell;
    }

    QImage shoot(DesktopShell *shell, int index)
    {
        shell->selectPage(index);
        QTest::qWait(30);
        // A focus ring is no colour of the theme's: both pictures go without.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QApplication::processEvents();
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Where two pictures differ, and the widget drawn there.
    QString difference(const QImage &live, const QImage &fresh) const
    {
        if (live.size() != fresh.size())
            return QStringLiteral("sizes differ");
        QRect box;
        for (int y = 0; y < live.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(live.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(fresh.constScanLine(y));
            for (int x = 0; x < live.width(); ++x) {
                if (a[x] != b[x])
                    box |= QRect(x, y, 1, 1);
            }
        }
        if (box.isNull())
            return {};
        QWidget *at = window->childAt(box.center());
        const QPoint first = firstDifference(live, fresh);
        return QStringLiteral("%1 in (%2,%3 %4x%5): %6 where a page built in the theme shows %7")
            .arg(at ? QString::fromLatin1(at->metaObject()->className()) : QStringLiteral("window"))
            .arg(box.x())
            .arg(box.y())
            .arg(box.width())
            .arg(box.height())
            .arg(QColor(live.pixel(first)).name(), QColor(fresh.pixel(first)).name());
    }

    static QPoint firstDifference(const QImage &a, const QImage &b)
    {
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y))
                    return { x, y };
            }
        }
        return {};
    }

    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
    ThemeController theme { secureStorage };
    UnsupportedBiometrics biometrics;
    AppLockController lock { secureStorage, biometrics, clock };
    std::unique_ptr<LanSyncService> sync;
};

TEST_F(LiveThemeSwitch, EveryPageShowsAfterASwitchWhatItShowsWhenBuiltInTheNewTheme)
{
    seed();
    for (const Brightness to : { Brightness::dark, Brightness::light }) {
        SCOPED_TRACE(to == Brightness::dark ? "light to dark" : "dark to light");
        applyLumenaryTheme(to == Brightness::dark ? Brightness::light : Brightness::dark);
        DesktopShell *shell = newShell();
        for (int index = 0; index < DesktopShell::pageCount; ++index)
            shoot(shell, index);
        // As the app switches: the new theme, then the shell rebuilt.
        applyLumenaryTheme(to);
        shell->rebuild();
        QList<QImage> live;
        for (int index = 0; index < DesktopShell::pageCount; ++index)
            live.append(shoot(shell, index));

        DesktopShell *fresh = newShell();
        for (int index = 0; index < DesktopShell::pageCount; ++index) {
            EXPECT_EQ(difference(live.at(index), shoot(fresh, index)), QString())
                << DesktopShell::pageTitle(index, false).toStdString();
        }
    }
}

} // namespace
