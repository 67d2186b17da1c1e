/*
 * Exercises the chart link picker as plain matching functions, as a widget on its own, and as a
 * widget laid out in a page. The rule tests pass generated codes and a label function, so their
 * results depend on the arguments alone. The widget tests type and click, then follow a change out
 * through the callback; the picker shows it only after setSelected hands it back. The page test
 * checks that the suggestion list is a child of the navigator and leaves the page's layout as it
 * was.
 */
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "widgets/buttons.h"
#include "widgets/chart_link_picker.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace {

using chart_link_picker::exactMatch;
using chart_link_picker::suggestions;

// Numbers are padded to two digits, so 1 gives code01 and 20 gives code20. With at most 20 codes,
// a search for "code2" therefore finds code20 alone and not code02.
QStringList codes(int n)
{
    QStringList all;
    for (int i = 1; i <= n; ++i)
        all.append(QStringLiteral("code%1").arg(i, 2, 10, QLatin1Char('0')));
    return all;
}

// The word "Label" occurs in no code, so a query that contains it can match through the label and
// in no other way.
QString upperLabel(const QString &code)
{
    return QStringLiteral("Label ") + code.toUpper();
}

TEST(ChartLinkPickerRules, OffersTheFirstTwelveUnchosenMatches)
{
    const QStringList all = codes(20);
    EXPECT_EQ(suggestions(all, {}, QString(), upperLabel), all.mid(0, 12));
    // A query of spaces counts as no query. With code01 and code05 chosen, code02 moves to the
    // front.
    EXPECT_EQ(suggestions(all, { "code01", "code05" }, QStringLiteral("   "), upperLabel).constFirst(), "code02");
    EXPECT_FALSE(suggestions(all, { "code01", "code05" }, {}, upperLabel).contains("code05"));
    // Every code matches "code": only the first twelve, in list order.
    EXPECT_EQ(suggestions(all, { "code03" }, QStringLiteral("CODE"), upperLabel),
              QStringList({ "code01", "code02", "code04", "code05", "code06", "code07", "code08", "code09", "code10",
                            "code11", "code12", "code13" }));
    // By label as well as by code, in any letter case.
    EXPECT_EQ(suggestions(all, {}, QStringLiteral(" label code2"), upperLabel), QStringList({ "code20" }));
    EXPECT_TRUE(suggestions(all, all, {}, upperLabel).isEmpty());
}

TEST(ChartLinkPickerRules, EnterAddsOnlyAnExactMatch)
{
    // "ts" begins two of these codes and is refused. "tsh" also begins tsh_free, but it equals one
    // code whole and is taken.
    const QStringList all { "tsh", "ldl", "tsh_free" };
    const struct
    {
        const char *query;
        QStringList selected;
        // The code as listed, not as typed: "TSH" gives tsh. nullopt means that Enter has nothing
        // to add, which includes a code already chosen.
        std::optional<QString> match;
    } cases[] = {
        { "TSH", {}, QStringLiteral("tsh") },
        { " label ldl ", {}, QStringLiteral("ldl") },
        { "ts", {}, std::nullopt },
        { "", {}, std::nullopt },
        { "   ", {}, std::nullopt },
        { "tsh", { "tsh" }, std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(exactMatch(all, c.selected, QString::fromUtf8(c.query), upperLabel), c.match) << c.query;
}

class ChartLinkPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerBundledFonts();
        applyLumenaryTheme(Brightness::light);
        // ldl starts out chosen, so its chip exists at once and tsh and hba1c are left to offer.
        // The callback records and does not call setSelected, so a test can look at the picker
        // between the request and the owner's answer.
        picker = std::make_unique<ChartLinkPicker>(
            QStringList { "tsh", "ldl", "hba1c" }, QStringList { "ldl" },
            [this](const QStringList &next) { changes.append(next); }, upperLabel,
            QStringLiteral("Search charts to add…"));
        picker->resize(420, 300);
        picker->show();
        // Focus and mouse events need a window that is really on screen. If it does not appear,
        // the fatal failure keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    }

    // A chip that is hidden but still a child of the picker is passed over, so null means either
    // gone or hidden.
    Chip *chip(const QString &label) const
    {
        for (Chip *c : picker->findChildren<Chip *>()) {
            if (c->text() == label && !c->isHidden())
                return c;
        }
        return nullptr;
    }

    std::unique_ptr<ChartLinkPicker> picker;
    // One entry for each call, holding the whole next selection and not just the difference.
    QList<QStringList> changes;
};

TEST_F(ChartLinkPickerTest, ChangesGoToTheOwnerAndShowOnlyOnceHandedBack)
{
    EXPECT_EQ(picker->searchField()->placeholderText(), "Search charts to add…");
    ASSERT_NE(chip("Label LDL"), nullptr);
    EXPECT_EQ(picker->offered(), QStringList({ "tsh", "hba1c" }));

    // Enter with a partial text changes nothing and keeps the text.
    QTest::keyClicks(picker->searchField(), QStringLiteral("ts"));
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(picker->searchField()->text(), "ts");

    // The field still holds "ts", so this makes "tsH", which equals tsh once case is ignored.
    QTest::keyClicks(picker->searchField(), QStringLiteral("H"));
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0), QStringList({ "ldl", "tsh" }));
    EXPECT_EQ(picker->selected(), QStringList { "ldl" }); // not until handed back
    EXPECT_EQ(picker->searchField()->text(), QString());

    // Plays the owner's part: the picker now takes over the selection it asked for.
    picker->setSelected(changes.at(0));
    ASSERT_NE(chip("Label TSH"), nullptr);
    EXPECT_EQ(picker->offered(), QStringList { "hba1c" });

    // Removing a chip hands back the rest; a click on a suggestion adds it.
    chip("Label LDL")->click();
    EXPECT_EQ(changes.at(1), QStringList { "tsh" });
    picker->searchField()->setFocus();
    QListWidget *list = picker->suggestionList();
    // The list may appear some time after the focus change, and its item positions are read only
    // once it is visible.
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 2000);
    const QRect first = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    // The removal of ldl was not handed back, so the picker still holds ldl and tsh, and hba1c is
    // added to both.
    EXPECT_EQ(changes.at(2), QStringList({ "ldl", "tsh", "hba1c" }));

    picker->setSelected({});
    EXPECT_EQ(chip("Label TSH"), nullptr);
    // Codes return to their places in the full list, not in the order in which they were chosen.
    EXPECT_EQ(picker->offered(), QStringList({ "tsh", "ldl", "hba1c" }));
}

// The suggestions float under the field, over what follows the picker, and
// take no room in the page.
class ChartLinkPickerOnPageTest : public ScreenFixture
{ };

TEST_F(ChartLinkPickerOnPageTest, SuggestionsFloatUnderTheField)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *picker = new ChartLinkPicker(codes(20), {}, [](const QStringList &) {}, upperLabel,
                                       QStringLiteral("Search tests to add…"));
    column->addWidget(picker);
    auto *below = new QLabel(QStringLiteral("Below"));
    column->addWidget(below);
    column->addStretch(1);
    show(page);
    const int belowTop = below->y();
    picker->searchField()->setFocus();
    QListWidget *list = picker->suggestionList();
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 2000);
    EXPECT_EQ(list->parentWidget(), navigator);
    EXPECT_EQ(list->count(), 12);
    EXPECT_LE(list->width(), ChartLinkPicker::listMaxWidth);
    EXPECT_LE(list->height(), ChartLinkPicker::listMaxHeight);
    // The list's geometry is relative to its parent, the navigator, so the field's lower left
    // corner is mapped into the same coordinates.
    const QPoint fieldBottom = picker->searchField()->mapTo(navigator, QPoint(0, picker->searchField()->height()));
    EXPECT_EQ(list->geometry().topLeft(), fieldBottom);
    EXPECT_EQ(below->y(), belowTop);

    // Nothing matches: no list at all.
    QTest::keyClicks(picker->searchField(), QStringLiteral("zz"));
    EXPECT_FALSE(list->isVisible());
    // The picker going away takes its list with it.
    const QPointer<QListWidget> gone(list);
    // The list is a child of the navigator, so Qt's parent ownership does not delete it together
    // with the picker. QPointer turns null when its object is destroyed, which shows that the
    // picker removed it.
    delete picker;
    EXPECT_TRUE(gone.isNull());
}

} // namespace
} // namespace corvane
