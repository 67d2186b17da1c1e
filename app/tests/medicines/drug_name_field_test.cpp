/*
 * Drives the drug name field with real key presses and clicks and checks which suggestions it
 * offers, when the list opens and closes, and what it reports. Typing runs a search over the
 * fixture's drug index, limited to salt or brand names by the switch and ranked by the preferred
 * kind. Searching and showing are separate: a change made by code may refresh the suggestions, but
 * the list opens only after the user's own edit in the focused field.
 */
#include "medicines_fixture.h"
#include "support/qt_printers.h"
#include "widgets/drug_name_field.h"

#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace corvane {
namespace {

class DrugNameFieldTest : public MedicinesFixture
{
protected:
    // Must run first in a test, because the other helpers use the field it stores.
    DrugNameField *showField(const std::optional<QString> &kind = std::nullopt)
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        field = new DrugNameField(QStringLiteral("Name"), QStringLiteral("As on the bottle"),
                                  QStringLiteral("Suggestions are offline names only — not advice"), true,
                                  nullptr, drugIndex.get());
        field->setKind(kind);
        // The field is created without a parent; adding it to the page's layout makes the page its
        // owner.
        column->addWidget(field);
        column->addStretch(1);
        show(page);
        return field;
    }

    // A closed list gives no names even if suggestions are held, so an empty result means "nothing
    // visible", not "nothing found".
    QStringList shownNames() const
    {
        QStringList names;
        if (!field->suggestionsShown())
            return names;
        for (const DrugSuggestion &suggestion : field->suggestions())
            names.append(suggestion.name);
        return names;
    }

    QStringList shownDetails() const
    {
        QStringList details;
        // Reads the second line of each entry from the view's own model, that is, what the list
        // would draw. Unlike the names, it does not depend on the list being open.
        QAbstractItemModel *model = field->suggestionView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            details.append(model->index(row, 0).data(DrugSuggestionModel::DetailRole).toString());
        return details;
    }

    DrugNameField *field = nullptr;
};

TEST_F(DrugNameFieldTest, BlankTextShowsNothingWhateverTheSwitch)
{
    showField();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("   "));
    EXPECT_TRUE(shownNames().isEmpty());
    field->setPreferBrand(true);
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_EQ(field->window()->focusWidget(), field->lineEdit());
}

TEST_F(DrugNameFieldTest, SaltAndBrandSearchTheirOwnNamesAndSwitchingSearchesAgain)
{
    showField();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("para"));
    EXPECT_EQ(shownNames(), (QStringList { "Paracetamol", "Paracetamol drops" }));
    EXPECT_EQ(shownDetails(), (QStringList { "Allopathic", "Homeopathic" }));

    // No key pressed: the switch alone runs the search again.
    press(field, QStringLiteral("Brand"));
    EXPECT_TRUE(field->preferBrand());
    EXPECT_TRUE(shownNames().isEmpty()) << "an entry without brand names is never offered for brands";

    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("thyro"));
    // A brand is found by its own name, and its detail line adds the generic name after the kind.
    EXPECT_EQ(shownNames(), (QStringList { "Thyronorm" }));
    EXPECT_EQ(shownDetails(), (QStringList { "Allopathic · Levothyroxine" }));

    // Back on salts the same text finds the generic name that holds it.
    press(field, QStringLiteral("Salt"));
    EXPECT_FALSE(field->preferBrand());
    // The match may lie inside a word: "thyro" is found in the middle of "Levothyroxine".
    EXPECT_EQ(shownNames(), (QStringList { "Levothyroxine" }));
    EXPECT_EQ(shownDetails(), (QStringList { "Allopathic" }));
}

TEST_F(DrugNameFieldTest, APreferredKindRanksItsNamesFirst)
{
    // Without a preferred kind "Paracetamol" comes first for this text, so the changed order is
    // due to the kind.
    showField(QStringLiteral("homeopathic"));
    QTest::keyClicks(field->lineEdit(), QStringLiteral("para"));
    EXPECT_EQ(shownNames().value(0), QStringLiteral("Paracetamol drops"));
    // A new kind ranks again but the user is not typing, so the list closes.
    field->setKind(QStringLiteral("allopathic"));
    EXPECT_EQ(field->suggestions().value(0).name, QStringLiteral("Paracetamol"));
    EXPECT_FALSE(field->suggestionsShown());
    // Deleting a letter is an edit by the user as well: "para" becomes "par", the search runs and
    // the list opens again.
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(shownNames().value(0), QStringLiteral("Paracetamol"));
}

TEST_F(DrugNameFieldTest, OnlyTheUsersOwnEditInTheFocusedFieldOpensTheList)
{
    showField();
    field->setText(QStringLiteral("para"));
    // Switching there and back ends on salts, where "para" has matches, so the list stays closed
    // for want of typing and not for want of results.
    field->setPreferBrand(true);
    field->setPreferBrand(false);
    EXPECT_FALSE(field->suggestionsShown()) << "text put in by the caller";

    QTest::keyClicks(field->lineEdit(), QStringLiteral("c"));
    EXPECT_TRUE(field->suggestionsShown());
    field->setText(QStringLiteral("para"));
    EXPECT_FALSE(field->suggestionsShown());

    // Typed, then the focus moved on: a later switch does not reopen the list.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("c"));
    auto *other = new QLineEdit(field->parentWidget());
    // A widget added to a page already on screen stays hidden until shown, and a hidden one could
    // not take the focus.
    other->show();
    other->setFocus();
    EXPECT_FALSE(field->suggestionsShown());
    field->setPreferBrand(true);
    field->setPreferBrand(false);
    EXPECT_FALSE(field->suggestionsShown());
}

TEST_F(DrugNameFieldTest, ClickingASuggestionPutsItsNameInAndReportsIt)
{
    showField();
    QSignalSpy chosen(field, &DrugNameField::selected);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("ashw"));
    ASSERT_EQ(shownNames(), (QStringList { "Ashwagandha" }));
    QListView *list = field->suggestionView();
    // The view may put off its layout; forcing it gives the first row a real rectangle to click.
    // The click goes to the viewport, which receives the mouse events of an item view.
    list->doItemsLayout();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(field->text(), QStringLiteral("Ashwagandha"));
    // The cursor ends up behind the last of the 11 letters, so typing can go on from there.
    EXPECT_EQ(field->lineEdit()->cursorPosition(), 11);
    EXPECT_FALSE(field->suggestionsShown());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<DrugSuggestion>().kind, QStringLiteral("ayurvedic"));
}

TEST_F(DrugNameFieldTest, EnterChoosesTheHighlightedSuggestionThenSubmitsTheTypedText)
{
    showField();
    QSignalSpy chosen(field, &DrugNameField::selected);
    QSignalSpy submitted(field, &DrugNameField::submitted);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("para"));
    // One step down reaches the second entry, "Paracetamol drops", so the first is already
    // highlighted when the list opens.
    QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("Paracetamol drops"));
    ASSERT_EQ(chosen.size(), 1);
    ASSERT_EQ(submitted.size(), 1);
    // One Enter raises both signals, and the submitted text is the "para" that was typed, although
    // the field already shows the chosen name.
    EXPECT_EQ(submitted.at(0).at(0).toString(), QStringLiteral("para"));

    // With the list closed, Enter only submits.
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(chosen.size(), 1);
    ASSERT_EQ(submitted.size(), 2);
    EXPECT_EQ(submitted.at(1).at(0).toString(), QStringLiteral("Paracetamol drops"));
}

} // namespace
} // namespace corvane
