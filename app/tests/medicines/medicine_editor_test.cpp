/*
 * Drives the real medicine editor widget, first on its own and then inside its dialog, and checks
 * what it shows and what save() hands back. Tests find chips and fields by their visible text,
 * change them as a user would, and compare the result, the summary line, field errors or the snack
 * bar message. A refused save returns nothing and leaves the editor open to be corrected, so
 * several tests go on to repair the input and save again. Dialog tests pass two functions to
 * onRoute: one opens the dialog, the other acts on it while it is open.
 */
#include "features/medicines/medicine_editor.h"
#include "medicines_fixture.h"
#include "support/keyboard_check.h"
#include "support/qt_printers.h"
#include "widgets/drug_name_field.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/text_label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimeEdit>

namespace corvane {
namespace {

// Keeps the editor under test in one member that open() replaces. The chip and name helpers work
// on that member, so a test has to call open() before using them.
class MedicineEditorTest : public MedicinesFixture
{
protected:
    // With no arguments this is the form for adding a medicine, with no follow-up visits to choose
    // from. Passing a stored item makes it an edit.
    MedicineEditor *open(const std::optional<MedicalItem> &initial = std::nullopt,
                         const QList<FollowUpOption> &followUps = {})
    {
        editor = new MedicineEditor(*store, followUps, initial, drugIndex.get());
        show(editor);
        return editor;
    }

    // Puts a medicine through the store and reads it back, so the editor is opened on what was
    // really saved and not on the input. The item comes from the head of the listing, which is the
    // right one as long as the test has stored no other medicine.
    MedicalItem storedMedicine(const MedicationInput &input, const QStringList &times,
                               const MedicationScheduleOptions &options = {},
                               const std::optional<QString> &prescribedAs = std::nullopt)
    {
        const QString id = store->addMedication(profile(), input);
        // The prescribed name is an argument of the update and not part of the input, so setting
        // it takes a second write.
        if (prescribedAs)
            store->updateMedication(id, input, prescribedAs);
        if (!times.isEmpty())
            store->addMedicationSchedule(id, times, options);
        return store->listAllMedications(profile()).constFirst();
    }

    QAbstractButton *chip(const QString &text) const
    {
        for (QAbstractButton *button : editor->findChildren<QAbstractButton *>()) {
            // isVisibleTo() skips buttons in sections that the current choices hide, so a chip is
            // found only when the user could reach it.
            if (button->text() == text && button->isVisibleTo(editor))
                return button;
        }
        ADD_FAILURE() << "no chip " << text.toStdString();
        return nullptr;
    }

    void setName(const QString &name) { editor->nameField()->setText(name); }

    // Points to the editor of the latest open() call.
    MedicineEditor *editor = nullptr;
};

TEST_F(MedicineEditorTest, ANameAloneGivesTheMinimalResult)
{
    open();
    // The name has the focus as soon as the editor appears, so typing can start without a click.
    EXPECT_EQ(editor->window()->focusWidget(), editor->nameField()->lineEdit());
    // The blank name is reported at the field itself, and the error goes away as soon as something
    // is typed.
    EXPECT_EQ(editor->save(), std::nullopt);
    EXPECT_EQ(editor->nameField()->error(),
              QStringLiteral("Enter the name as on the bottle or prescription."));
    QTest::keyClicks(editor->nameField()->lineEdit(), QStringLiteral("  Metformin "));
    EXPECT_TRUE(editor->nameField()->error().isEmpty());

    // The whole result is compared, so the members not set here must keep their defaults too: no
    // restock date, stock note or end date may slip in. The name loses its outer spaces, and the
    // untouched dose row becomes one slot of 1 at 08:00.
    MedicineEditorResult expected;
    expected.name = QStringLiteral("Metformin");
    expected.kind = QStringLiteral("allopathic");
    expected.dosageForm = QStringLiteral("tablet");
    expected.daysMask = QStringLiteral("1111111");
    expected.doseUnit = QStringLiteral("tablets");
    expected.slots = { { 1.0, QStringLiteral("08:00") } };
    EXPECT_EQ(editor->save(), expected);
}

TEST_F(MedicineEditorTest, WeekdayChoicesSetTheMaskAndSummary)
{
    open();
    setName(QStringLiteral("Vitamin D"));
    chip(QStringLiteral("Specific days"))->click();
    // Choosing specific days starts from Monday to Friday instead of an empty week, so the choice
    // is valid at once.
    EXPECT_EQ(editor->daysMask(), QStringLiteral("1111100"));
    EXPECT_TRUE(chip(QStringLiteral("Mon–Fri"))->isChecked());
    EXPECT_EQ(editor->summaryText(), QStringLiteral("Weekdays (Mon–Fri) — weekends show ×."));

    chip(QStringLiteral("Weekends"))->click();
    EXPECT_EQ(editor->daysMask(), QStringLiteral("0000011"));
    EXPECT_EQ(editor->summaryText(), QStringLiteral("Weekends only — weekdays show ×."));
    // Tuesday and Friday are the second and fifth places of the mask, 0100100.
    chip(QStringLiteral("Tue & Fri"))->click();
    EXPECT_EQ(editor->summaryText(), QStringLiteral("Twice a week on selected days — other days show ×."));
    // A preset chip shows as checked only while the mask matches it, so it must give way when
    // another preset is applied.
    EXPECT_FALSE(chip(QStringLiteral("Mon–Fri"))->isChecked());

    // Back to every day saves every day; the weekdays come back with "Specific days".
    chip(QStringLiteral("Every day"))->click();
    // The saved mask depends on the mode: daily saves all seven days while the editor still
    // remembers the weekdays picked before.
    EXPECT_EQ(editor->save()->daysMask, QStringLiteral("1111111"));
    chip(QStringLiteral("Specific days"))->click();
    EXPECT_EQ(editor->save()->daysMask, QStringLiteral("0100100"));

    // Clearing every day is an error shown in the summary and on save.
    chip(QStringLiteral("Tue"))->click();
    chip(QStringLiteral("Fri"))->click();
    EXPECT_EQ(editor->summaryText(), QStringLiteral("Pick at least one day."));
    EXPECT_TRUE(editor->summaryIsError());
    // The name is filled in, so the missing days are the sole reason for this refusal.
    EXPECT_EQ(editor->save(), std::nullopt);
    EXPECT_EQ(snackText(), QStringLiteral("Pick at least one day for this medicine."));
}

TEST_F(MedicineEditorTest, AnIntervalBelowTwoSavesTwo)
{
    open();
    setName(QStringLiteral("Iron"));
    chip(QStringLiteral("Every N days"))->click();
    // The field exists for the user only in interval mode, so the chip has to be clicked before
    // typing.
    type(editor, QStringLiteral("Every how many days?"), QStringLiteral("1"));
    // The summary repeats the 1 as typed, while the saved result below holds 2. Raising it during
    // typing would get in the way of entering a number such as 12.
    EXPECT_EQ(editor->summaryText(),
              QStringLiteral("Taken every 1 days from course start — other days show ×."));
    const auto result = editor->save();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->intervalDays, 2);
    // An interval counts days from the start of the course, so no weekday may be masked out along
    // with it.
    EXPECT_EQ(result->daysMask, QStringLiteral("1111111"));
}

TEST_F(MedicineEditorTest, RestockFromStockAndFromTheNextVisit)
{
    open(std::nullopt, { { QStringLiteral("2026-01-25"), QStringLiteral("Dr Rao · 25 Jan 2026") } });
    setName(QStringLiteral("Metformin"));
    // The second row brings the dose to 2 a day, which the expected dates below rely on.
    editor->addDoseRow();
    type(editor, QStringLiteral("Tablets left (optional)"), QStringLiteral("30"));
    chip(QStringLiteral("From stock"))->click();
    // 30 tablets at 2 a day last 15 days. With 3 days of notice the alert falls 12 days after 5
    // January, on the 17th.
    EXPECT_EQ(field(editor, QStringLiteral("Alert on"))->text(), QStringLiteral("2026-01-17"));
    // This date is worked out from the stock, so it cannot be typed over; a date under "Pick date"
    // can.
    EXPECT_TRUE(field(editor, QStringLiteral("Alert on"))->lineEdit()->isReadOnly());
    auto result = editor->save();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->restock, QStringLiteral("2026-01-17"));
    EXPECT_EQ(result->stockNote, QStringLiteral("About 15 days of stock at this dose."));
    EXPECT_EQ(result->pills, QStringLiteral("30"));
    EXPECT_EQ(result->slots.size(), 2);

    // The stock outlasts the visit: the alert counts back from the visit.
    type(editor, QStringLiteral("Tablets left (optional)"), QStringLiteral("100"));
    chip(QStringLiteral("Next visit"))->click();
    result = editor->save();
    // 100 tablets last 50 days, well past the visit on 25 January, so the 3 days of notice are
    // taken off the visit and give the 22nd.
    EXPECT_EQ(result->restock, QStringLiteral("2026-01-22"));
    EXPECT_EQ(result->stockNote, QStringLiteral("Alert before stock runs out or the visit."));

    // The stock count is still filled in here. Choosing None must clear both the date and its
    // note, or a later save would keep an alert the user has turned off.
    chip(QStringLiteral("None"))->click();
    result = editor->save();
    EXPECT_EQ(result->restock, std::nullopt);
    EXPECT_EQ(result->stockNote, std::nullopt);
}

TEST_F(MedicineEditorTest, TypedDatesMustBeValidDays)
{
    open();
    setName(QStringLiteral("Amoxicillin"));
    // Without a follow-up visit there is nothing to count back from, so the mode is not offered.
    EXPECT_FALSE(editor->restockModeEnabled(RestockMode::nextVisit)) << "no follow-up to count from";
    chip(QStringLiteral("Until date"))->click();
    // The text has the right shape, but February has no 30th day. Checking the pattern alone would
    // let it through.
    type(editor, QStringLiteral("Until"), QStringLiteral("2026-02-30"));
    EXPECT_EQ(editor->save(), std::nullopt);
    EXPECT_EQ(field(editor, QStringLiteral("Until"))->error(),
              QStringLiteral("Enter the date as yyyy-MM-dd."));
    // The first date is corrected before the second is spoiled, so the next refusal can come only
    // from the restock field.
    type(editor, QStringLiteral("Until"), QStringLiteral("2026-02-28"));

    chip(QStringLiteral("Pick date"))->click();
    type(editor, QStringLiteral("Restock by"), QStringLiteral("soon"));
    EXPECT_EQ(editor->save(), std::nullopt);
    EXPECT_FALSE(field(editor, QStringLiteral("Restock by"))->error().isEmpty());
    type(editor, QStringLiteral("Restock by"), QStringLiteral("2026-02-10"));
    const auto result = editor->save();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->endDate, QStringLiteral("2026-02-28"));
    EXPECT_EQ(result->restock, QStringLiteral("2026-02-10"));
}

TEST_F(MedicineEditorTest, ACourseOfNDaysEndsThatManyDaysFromToday)
{
    open();
    setName(QStringLiteral("Amoxicillin"));
    chip(QStringLiteral("For N days"))->click();
    // A count that is zero, negative, blank or not a number means an open-ended course. It does
    // not block the save, unlike a bad date typed under "Until date".
    for (const char *blankish : { "0", "-3", "", "abc" }) {
        type(editor, QStringLiteral("Number of days"), QString::fromUtf8(blankish));
        EXPECT_EQ(editor->save()->endDate, std::nullopt) << blankish;
    }
    type(editor, QStringLiteral("Number of days"), QStringLiteral("7"));
    // The count is added to today: 5 January plus 7 days is the 12th.
    EXPECT_EQ(editor->save()->endDate, QStringLiteral("2026-01-12"));
}

TEST_F(MedicineEditorTest, DoseRowsKeepAtLeastOneAndTakeAPickedTime)
{
    open();
    setName(QStringLiteral("Metformin"));
    EXPECT_FALSE(editor->canRemoveDoseRow());
    // A medicine in the editor keeps at least one dose row, so removing the last one is ignored
    // even when the method is called directly.
    editor->removeDoseRow(0);
    EXPECT_EQ(editor->doseRows().size(), 1);
    press(editor, QStringLiteral("Add dose time"));
    ASSERT_EQ(editor->doseRows().size(), 2);
    // The second row proposes an evening time. Repeating 08:00 would make a clash that save()
    // refuses.
    EXPECT_EQ(editor->doseRows().at(1).hm, QStringLiteral("20:00"));

    onRoute(
        [](Route *route) {
            auto *edit = route->findChild<QTimeEdit *>();
            // A failed assert leaves this function only; the test body after onRoute still runs.
            ASSERT_NE(edit, nullptr);
            // The picker has to start from the time of the row it was opened for, not from the
            // first row or the current time.
            EXPECT_EQ(edit->time(), QTime(20, 0));
            edit->setTime(QTime(21, 5));
            press(route, QStringLiteral("OK"));
        },
        [this] { editor->pickTime(1); });
    EXPECT_EQ(editor->doseRows().at(1).hm, QStringLiteral("21:05"));
    // Shown as every page writes times; kept as stored.
    QStringList shown;
    // Each dose row has a select field labelled "Time". The labels are gathered in child order,
    // which the comparison below expects to match the order of the rows.
    for (SelectFieldBase *select : editor->findChildren<SelectFieldBase *>()) {
        if (select->label() == QStringLiteral("Time"))
            shown.append(select->valueLabel());
    }
    EXPECT_EQ(shown, (QStringList { QStringLiteral("8:00 AM"), QStringLiteral("9:05 PM") }));
    // The remaining row moves up to index 0 and keeps its picked time, so the single saved slot is
    // at 21:05.
    editor->removeDoseRow(0);
    EXPECT_EQ(editor->save()->slots, (QList<MedTimeSlot> { { 1.0, QStringLiteral("21:05") } }));
}

// Two doses at one clock time are one alert and one log entry; the editor
// says so and hands back nothing until one of them moves, however the time
// is written.
TEST_F(MedicineEditorTest, TwoDoseTimesAtOneClockTimeAreRefusedWithAMessage)
{
    // The second case differs as text but not as a time, so comparing the two strings would miss
    // the clash.
    const struct
    {
        const char *name;
        QString first;
        QString second;
    } cases[] = {
        { "picked the same", QStringLiteral("08:00"), QStringLiteral("08:00") },
        { "stored without the leading zero", QStringLiteral("8:00"), QStringLiteral("08:00") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh editor, so the rows of the previous case do not add to the
        // count of two.
        open();
        setName(QStringLiteral("Metformin"));
        press(editor, QStringLiteral("Add dose time"));
        ASSERT_EQ(editor->doseRows().size(), 2);
        editor->setDoseRowTime(0, c.first);
        editor->setDoseRowTime(1, c.second);
        EXPECT_EQ(editor->save(), std::nullopt);
        EXPECT_EQ(snackText(),
                  QStringLiteral("Two doses are at 8:00 AM. Change the time of one, or remove it."));

        // Moving one row is enough to make the same editor save, which shows that the refusal left
        // the rest of the form as it was.
        editor->setDoseRowTime(1, QStringLiteral("20:00"));
        const std::optional<MedicineEditorResult> saved = editor->save();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->slots.size(), 2);
    }

    // In the dialog, "Save" keeps it open and hands back nothing to store.
    auto *page = new QWidget;
    show(page);
    const auto result = onRoute(
        [](Route *route) {
            QTest::keyClicks(route->findChild<DrugNameField *>()->lineEdit(), QStringLiteral("Zinc"));
            auto *shown = route->findChild<MedicineEditor *>();
            // The new row clashes with the first row, which starts at 08:00.
            shown->addDoseRow(QStringLiteral("08:00"), QStringLiteral("1"));
            press(route, QStringLiteral("Save"));
            EXPECT_FALSE(route->isFinished());
            // Save leaves the dialog open, so Cancel is needed to end it. The empty result checked
            // below therefore comes from Cancel.
            press(route, QStringLiteral("Cancel"));
        },
        [&] { return showMedicineEditorDialog(page, *store, {}, std::nullopt, drugIndex.get()); });
    EXPECT_EQ(result, std::nullopt);
}

// A refused Save says why while the dialog stays open, and the message
// covers neither Cancel nor Save nor the title, at the smallest window and a
// larger one.
TEST_F(MedicineEditorTest, ARefusedSaveLeavesCancelAndSaveInSight)
{
    const struct
    {
        const char *name;
        // Brings an open editor into a state that save() refuses. The name is typed before this
        // runs, since a blank name would be refused for another reason.
        std::function<void(MedicineEditor &)> refused;
        QString message;
    } cases[] = {
        { "two doses at one time",
          [](MedicineEditor &shown) { shown.addDoseRow(QStringLiteral("08:00"), QStringLiteral("1")); },
          QStringLiteral("Two doses are at 8:00 AM. Change the time of one, or remove it.") },
        { "no day picked",
          [](MedicineEditor &shown) {
              // The mode has to be specific for the empty mask to matter, because daily mode saves
              // every day whatever the mask says.
              shown.setFreqMode(FreqMode::specific);
              shown.applyDayMask(QStringLiteral("0000000"));
          },
          QStringLiteral("Pick at least one day for this medicine.") },
    };
    auto *page = new QWidget;
    show(page);
    for (const QSize size : { QSize(1100, 700), QSize(1440, 900) }) {
        window->resize(size);
        // The navigator is sized along with the window before the dialog opens, so the dialog and
        // the message are laid out for the size being tested.
        navigator->setGeometry(window->rect());
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width()));
            onRoute(
                [&](Route *route) {
                    QTest::keyClicks(route->findChild<DrugNameField *>()->lineEdit(), QStringLiteral("Zinc"));
                    c.refused(*route->findChild<MedicineEditor *>());
                    press(route, QStringLiteral("Save"));
                    // If the save had gone through, or another message were showing, the positions
                    // checked below would prove nothing.
                    ASSERT_FALSE(route->isFinished());
                    ASSERT_EQ(snackText(), c.message);
                    const SnackBar *snack = navigator->findChild<SnackBar *>();
                    for (const QString &action : { QStringLiteral("Cancel"), QStringLiteral("Save") }) {
                        const QWidget *button = named<QAbstractButton>(route, action);
                        ASSERT_NE(button, nullptr);
                        // geometry() of the snack bar is relative to its parent, so the button is
                        // mapped into the navigator to compare both rectangles in the same
                        // coordinates.
                        const QRect shown(button->mapTo(navigator, QPoint()), button->size());
                        EXPECT_FALSE(shown.intersects(snack->geometry())) << action.toStdString();
                    }
                    // Nor the title, which says what was refused.
                    const QWidget *title = qobject_cast<LumenaryDialog *>(route)->titleLabel();
                    EXPECT_FALSE(QRect(title->mapTo(navigator, QPoint()), title->size())
                                     .intersects(snack->geometry()));
                },
                [&] { return showMedicineEditorDialog(page, *store, {}, std::nullopt, drugIndex.get()); });
        }
    }
}

// By keyboard alone: Tab goes round every control of the dialog, whichever
// frequency shows its fields, two dose rows, Cancel and Save among them.
TEST_F(MedicineEditorTest, TabGoesRoundEveryControlOfTheDialog)
{
    auto *page = new QWidget;
    show(page);
    // Each mode shows different fields, and a control that appears later can easily be left out of
    // the tab order, so the round is made once per mode.
    for (const FreqMode mode : { FreqMode::daily, FreqMode::specific, FreqMode::interval }) {
        SCOPED_TRACE(int(mode));
        onRoute(
            [mode](Route *route) {
                auto *shown = route->findChild<MedicineEditor *>();
                shown->setFreqMode(mode);
                shown->addDoseRow(QStringLiteral("20:00"), QStringLiteral("1"));
                // Lets pending layout and show events run first, so that the newly shown fields
                // and the added row take part in the round.
                QApplication::processEvents();
                expectTabGoesRoundEveryControl(route, "the medicine editor");
                press(route, QStringLiteral("Cancel"));
            },
            [&] { return showMedicineEditorDialog(page, *store, {}, std::nullopt, drugIndex.get()); });
    }
}

TEST_F(MedicineEditorTest, EditingLoadsTheStoredMedicineAndSchedule)
{
    // Uses values that differ from the defaults of a new form, so a field that failed to load
    // would show up as a default instead of passing by chance.
    const MedicalItem stored
        = storedMedicine({ .name = QStringLiteral("Thyronorm"),
                           .kind = QStringLiteral("allopathic"),
                           .strength = QStringLiteral("50 mcg"),
                           .restockOn = QStringLiteral("2026-02-01"),
                           .dosageForm = QStringLiteral("syrup"),
                           .endDate = QStringLiteral("2026-06-30") },
                         { "08:00", "20:00" },
                         { .slots = { { 2.0, QStringLiteral("08:00") }, { 0.5, QStringLiteral("20:00") } },
                           .intervalDays = 3 },
                         QStringLiteral("Levothyroxine"));
    open(stored);
    EXPECT_EQ(editor->freqMode(), FreqMode::interval);
    EXPECT_EQ(field(editor, QStringLiteral("Every how many days?"))->text(), QStringLiteral("3"));
    ASSERT_EQ(editor->doseRows().size(), 2);
    // Amounts load as short text, "2" and not "2.0", so opening and saving does not change how
    // they look.
    EXPECT_EQ(editor->doseRows().at(0).amount, QStringLiteral("2"));
    EXPECT_EQ(editor->doseRows().at(1).amount, QStringLiteral("0.5"));
    // The stored item has a plain restock date, which loads as a picked date and stays editable.
    // The stored end date likewise loads as "until", not as a number of days.
    EXPECT_EQ(editor->restockMode(), RestockMode::date);
    EXPECT_EQ(editor->courseMode(), CourseMode::until);
    EXPECT_FALSE(field(editor, QStringLiteral("Restock by"))->lineEdit()->isReadOnly());

    // Saving without touching anything must return the stored values, or opening a medicine just
    // to look at it could alter it. The dose unit is worked out again from the form: syrup gives
    // ml.
    const auto result = editor->save();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name, QStringLiteral("Thyronorm"));
    EXPECT_EQ(result->strength, QStringLiteral("50 mcg"));
    EXPECT_EQ(result->prescribedAs, QStringLiteral("Levothyroxine"));
    EXPECT_EQ(result->restock, QStringLiteral("2026-02-01"));
    EXPECT_EQ(result->endDate, QStringLiteral("2026-06-30"));
    EXPECT_EQ(result->doseUnit, QStringLiteral("ml"));
    EXPECT_EQ(result->intervalDays, 3);
}

TEST_F(MedicineEditorTest, SuggestionsStayClosedAfterAKindChangeTheUserDidNotType)
{
    open();
    QLineEdit *name = editor->nameField()->lineEdit();
    QTest::keyClicks(name, QStringLiteral("para"));
    ASSERT_TRUE(editor->nameField()->suggestionsShown());
    // The kind changes while text is still in the name field. Suggestions may be looked up again
    // for it, but the list must not open, since the user typed nothing.
    editor->setKind(QStringLiteral("ayurvedic"));
    EXPECT_FALSE(editor->nameField()->suggestionsShown()) << "after a type change";

    // Backspace counts as typing, so the list opens again for "par".
    QTest::keyClick(name, Qt::Key_Backspace);
    ASSERT_TRUE(editor->nameField()->suggestionsShown());
    QTest::keyClick(name, Qt::Key_Down);
    QTest::keyClick(name, Qt::Key_Return);
    // Accepting the suggestion also switches the kind from ayurvedic to homeopathic. That change
    // comes from within the editor, and it must not reopen the list just closed.
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Paracetamol drops"));
    EXPECT_EQ(editor->kind(), QStringLiteral("homeopathic"));
    EXPECT_FALSE(editor->nameField()->suggestionsShown()) << "after a suggestion of another kind";
}

TEST_F(MedicineEditorTest, TheFormFieldAndDoseUnitsFollowTheStoredAndChosenForm)
{
    // Reads the label the user sees, not the stored value. It looks up the current editor on each
    // call, so it still works after the second open().
    const auto formField = [this] {
        for (SelectFieldBase *select : editor->findChildren<SelectFieldBase *>()) {
            if (select->label() == QStringLiteral("Form"))
                return select->valueLabel();
        }
        ADD_FAILURE() << "no Form field";
        return QString();
    };

    open();
    EXPECT_EQ(formField(), QStringLiteral("Tablet"));
    EXPECT_EQ(editor->doseRowUnit(0), QStringLiteral("tablets"));

    open(storedMedicine({ .name = QStringLiteral("Benadryl"), .dosageForm = QStringLiteral("syrup") },
                        { "08:00", "20:00" }));
    EXPECT_EQ(formField(), QStringLiteral("Syrup"));
    ASSERT_EQ(editor->doseRows().size(), 2);
    EXPECT_EQ(editor->doseRowUnit(1), QStringLiteral("ml"));

    // With restock "None" nothing else repaints the rows.
    ASSERT_EQ(editor->restockMode(), RestockMode::none);
    editor->setDosageForm(QStringLiteral("drops"));
    EXPECT_EQ(formField(), QStringLiteral("Drops"));
    EXPECT_EQ(editor->doseRowUnit(0), QStringLiteral("drops"));
    // Both rows are checked, because a change of form has to reach each dose row and not just the
    // first.
    EXPECT_EQ(editor->doseRowUnit(1), QStringLiteral("drops"));
    // The stock field is looked up by its new label, so this fails as well if the label did not
    // follow the form.
    EXPECT_TRUE(field(editor, QStringLiteral("Drops left (optional)"))->isVisibleTo(editor));
}

TEST_F(MedicineEditorTest, TheDialogReturnsNothingWhenCancelledAndTheResultOnSave)
{
    auto *page = new QWidget;
    show(page);
    const auto cancelled = onRoute(
        [](Route *route) {
            // With no item passed in, the title is the one for adding.
            EXPECT_EQ(qobject_cast<LumenaryDialog *>(route)->titleLabel()->text(),
                      QStringLiteral("Add medicine or remedy"));
            press(route, QStringLiteral("Cancel"));
        },
        [&] { return showMedicineEditorDialog(page, *store, {}, std::nullopt, drugIndex.get()); });
    EXPECT_EQ(cancelled, std::nullopt);

    const auto saved = onRoute(
        [](Route *route) {
            // The refused save and the later good one happen in the same dialog, which shows that
            // it can still be completed after an error.
            press(route, QStringLiteral("Save"));
            EXPECT_FALSE(route->isFinished()) << "a blank name keeps the dialog open";
            auto *name = route->findChild<DrugNameField *>();
            QTest::keyClicks(name->lineEdit(), QStringLiteral("Zinc"));
            press(route, QStringLiteral("Save"));
            EXPECT_TRUE(route->isFinished());
        },
        [&] { return showMedicineEditorDialog(page, *store, {}, std::nullopt, drugIndex.get()); });
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, QStringLiteral("Zinc"));
}

} // namespace
} // namespace corvane
