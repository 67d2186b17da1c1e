/*
 * Drives a RefRangeEditor with simulated keys, clicks and overlay routes, then checks its
 * controls, state, snapshot and changed signal. A test that uses the editor calls show first,
 * because the lookup helpers read the editor it stores, and then finds controls by object name.
 * Steps that answer a sheet or dialog are queued with whenOpen before the key press that opens it,
 * and settle waits until they have run. The last test shows no window: it stores lines in the
 * fixture's store and checks which state is derived from them.
 */
#include "range_printers.h"
#include "support/keyboard_check.h"
#include "support/store_fixture.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/navigator.h"
#include "widgets/ref_range_editor.h"
#include "widgets/ref_range_history.h"
#include "widgets/text_label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace corvane {
namespace {

using Bands = QList<RefBand>;

// The order matters, because tests address bands by row: row0 is Non-fasting, 70 to 140, and row1
// is Fasting, 70 to 99. The expected low of 70 and high of 140 in several tests come from these
// numbers.
const Bands kGlucoseConditions = { RefBand("Non-fasting", 70, 140), RefBand("Fasting", 70, 99) };

// An editor alone on the home of a shown window's navigator, over a store
// whose history feeds its chips.
class RangeEditorTest : public StoreFixture
{
protected:
    // Fonts and theme are applied before the first widget exists, so the widgets are built under
    // them. No layout manages the navigator, so it is sized by hand to the window's 900 by 700.
    void SetUp() override
    {
        StoreFixture::SetUp();
        registerBundledFonts();
        applyLumenaryTheme(Brightness::light);
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        // The window owns the navigator as its Qt parent, so this raw pointer is good only until
        // TearDown resets the window.
        navigator = new Navigator(window.get());
        navigator->setGeometry(window->rect());
    }

    // Deleting the window takes the navigator below it along. The editor pointer is a QPointer and
    // reads null by itself once its widget is gone.
    void TearDown() override { window.reset(); }

    // Builds the home page around a new editor and puts it in the window. Every helper that looks
    // up a control dereferences the editor set here, so this comes before them.
    RefRangeEditor *show(RefRangeEditState state)
    {
        auto *home = new QWidget;
        auto *column = new QVBoxLayout(home);
        editor = new RefRangeEditor(std::move(state));
        column->addWidget(editor);
        // The stretch takes the spare height, so the editor stays at the top at its own height
        // instead of being pulled to fill the window.
        column->addStretch();
        navigator->setHome(home);
        window->show();
        // Key and focus checks need a window that is really on screen, so nothing goes on before
        // it is exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The spy is attached last. Signals sent while the editor was built or shown are not in
        // the count, so a test's numbers cover only its own actions.
        changes = std::make_unique<QSignalSpy>(editor.data(), &RefRangeEditor::changed);
        return editor;
    }

    // The editor's control with the name, from its current build.
    template<typename W = QWidget> W *control(const QString &name) const
    {
        // A rebuild can leave the old controls waiting for their deferred deletion under the same
        // names. Running those deletions first keeps findChildren from returning one of them. It
        // also means that a pointer fetched before a rebuild must not be used after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (W *w : editor->findChildren<W *>(name)) {
            // Visibility is judged relative to the editor, so a control hidden inside it is passed
            // over. With no match the result is null, which tests also use to show that a control
            // is absent.
            if (w->isVisibleTo(editor))
                return w;
        }
        return nullptr;
    }

    // Every text the editor shows.
    QStringList texts() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Labels come first and buttons after them, which is not the order on screen. Callers can
        // therefore only ask whether a text is contained.
        QStringList all;
        for (QLabel *label : editor->findChildren<QLabel *>()) {
            if (label->isVisibleTo(editor) && !label->text().isEmpty())
                all.append(label->text());
        }
        for (QAbstractButton *button : editor->findChildren<QAbstractButton *>()) {
            if (button->isVisibleTo(editor) && !button->text().isEmpty())
                all.append(button->text());
        }
        return all;
    }

    // Sends the text key by key, so the field's own input rules apply to each character, which
    // setText would not show.
    void type(const QString &name, const QString &text)
    {
        QLineEdit *edit = control<QLineEdit>(name);
        // ASSERT_NE returns from this helper only; the calling test goes on after the recorded
        // failure.
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

    // Runs the steps once a route of the type is on top; gives up after a second.
    template<typename R> void whenOpen(std::function<void(R *)> steps, int tries = 100)
    {
        // Counts this step as pending until its timer fires. Each look at the top route comes 10
        // ms after the last, and a miss queues another with one try fewer: 100 retries after the
        // first look make about a second, within the 2 seconds settle allows.
        ++waiting;
        QTimer::singleShot(10, [this, steps, tries] {
            // Lowered before the steps run, so a step or a retry that calls whenOpen raises it
            // again within the same callback. The count then never rests at zero while a follow-up
            // is still due.
            --waiting;
            if (auto *route = qobject_cast<R *>(navigator->top())) {
                steps(route);
                return;
            }
            if (tries > 0)
                whenOpen<R>(steps, tries - 1);
            else
                ADD_FAILURE() << "no " << R::staticMetaObject.className() << " opened";
        });
    }

    // Clicks the route's button whose text matches exactly.
    static void press(Route *route, const QString &text)
    {
        for (QAbstractButton *button : route->findChildren<QAbstractButton *>()) {
            if (button->text() == text) {
                // Return straight after the click: it may close the route, and the list of its
                // buttons would then be stale.
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        // Without the button nobody would answer the route, so it is dismissed rather than left on
        // top of the navigator for the rest of the test.
        route->dismiss();
    }

    // Picks a mode on the "Range" selector; answers "Switch to Single?" with
    // the button given, when it asks.
    void chooseMode(const QString &mode, const QString &answer = {})
    {
        // The callbacks run later from timers, so they hold their own copies of the strings. The
        // dialog's step is queued from inside the sheet's step, before the press that brings the
        // dialog up, so the pending count stays above zero between the two. An empty answer queues
        // no dialog step and suits switches that do not ask.
        whenOpen<OptionSheet>([this, mode, answer](OptionSheet *sheet) {
            if (!answer.isEmpty()) {
                whenOpen<LumenaryDialog>([answer](LumenaryDialog *dialog) {
                    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Switch to Single?"));
                    press(dialog, answer);
                });
            }
            press(sheet, mode);
        });
        QTest::keyClick(control("mode"), Qt::Key_Return);
        settle();
    }

    // Lets the editor act on a choice it queued, and waits for every route
    // step to have run.
    void settle()
    {
        // qWaitFor returns at once when its condition already holds, so with no step pending it
        // would not let a queued choice run. Processing the events first does that.
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([this] { return waiting == 0; }, 2000));
    }

    // Read from the selector rather than from the state, so checking the mode also checks what the
    // user sees.
    QString modeShown() const { return control<SelectFieldBase>("mode")->valueLabel(); }

    std::unique_ptr<QWidget> window;
    Navigator *navigator = nullptr;
    // A QPointer, because one test deletes the editor while a dialog is open and then checks that
    // this reads null.
    QPointer<RefRangeEditor> editor;
    std::unique_ptr<QSignalSpy> changes;
    // The number of whenOpen timers that have not fired yet; settle waits for it to reach zero.
    int waiting = 0;
};

TEST_F(RangeEditorTest, EveryModeIsReachableByKeyboardWithNamedControls)
{
    // The second range has no unit, so its chip is expected to read just 3 to 9. The last number
    // of each entry is its count, which the band chips show as (3×) and (1×).
    const QList<RefRangeSuggestion> ranges
        = { { 4, 10, QStringLiteral("mg/dL"), 2 }, { 3, 9, std::nullopt, 1 } };
    const QList<RefBandSetSuggestion> bandSets
        = { { kGlucoseConditions, std::nullopt, 3 }, { { RefBand("Adult", 1, 2) }, std::nullopt, 1 } };
    show(RefRangeEditState(bandSets, ranges));

    struct Case
    {
        const char *mode;
        QStringList shown;
        QStringList absent;
        int removeButtons;
    };
    // One editor goes through the cases in this order, so the rows made in Stage are carried over
    // into Condition. Another order would change which rows and texts each case finds.
    const QList<Case> cases = {
        { "Single",
          { "History", "4\u201310 mg/dL", "3\u20139" },
          { "Add stage", "From your history (3\u00d7)" },
          0 },
        { "Stage",
          { "Stage limits as on the report.", "Add stage", "From your history (3\u00d7)",
            "Adult 1\u20132 (1\u00d7)" },
          { "History", "Select one condition for this reading." },
          2 },
        { "Condition",
          { "Add conditions from the report, then select which one applies.", "Add condition" },
          // The carried-over row has no limit yet, so nothing asks for a choice.
          { "Select one condition for this reading." },
          2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        if (modeShown() != QLatin1String(c.mode))
            chooseMode(QLatin1String(c.mode));
        EXPECT_EQ(modeShown(), QLatin1String(c.mode));
        const QStringList shown = texts();
        for (const QString &text : c.shown)
            EXPECT_TRUE(shown.contains(text)) << text.toStdString();
        for (const QString &text : c.absent)
            EXPECT_FALSE(shown.contains(text)) << text.toStdString();
        int removes = 0;
        // Adds 1 for each visible button with this tooltip. Single has no rows and so none; the
        // other two modes start with two rows and so two.
        for (QAbstractButton *b : editor->findChildren<QAbstractButton *>())
            removes += b->isVisibleTo(editor) && b->toolTip() == QLatin1String("Remove");
        EXPECT_EQ(removes, c.removeButtons);
        expectControlsReachableAndNamed(editor, c.mode);
    }
    // The loop ends in Condition mode, where the rows have radios. The first row is the chosen
    // one, and its tooltip differs from that of a row that could be chosen.
    auto *radio = control<QAbstractButton>("row0.radio");
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->toolTip(), QStringLiteral("Selected condition"));
    EXPECT_EQ(control<QAbstractButton>("row1.radio")->toolTip(), QStringLiteral("Use this condition"));
}

TEST_F(RangeEditorTest, SwitchingToSingleAsksAndCancelKeepsEverything)
{
    // The 1 and 2 stand apart from every limit of the bands. After the switch to Single the fields
    // must hold 70 and 140, which shows that the range comes from the bands and not from these.
    show(RefRangeEditState({}, {}, { .low = "1", .high = "2", .initialBands = kGlucoseConditions }));
    const RefRangeEditState before = editor->state();

    chooseMode(QStringLiteral("Single"), QStringLiteral("Cancel"));
    EXPECT_EQ(editor->state(), before);
    EXPECT_EQ(modeShown(), QStringLiteral("Condition"));
    EXPECT_EQ(changes->count(), 0);

    chooseMode(QStringLiteral("Single"), QStringLiteral("Use Single"));
    EXPECT_EQ(modeShown(), QStringLiteral("Single"));
    EXPECT_EQ(control<QLineEdit>("low")->text(), QStringLiteral("70"));
    EXPECT_EQ(control<QLineEdit>("high")->text(), QStringLiteral("140"));
    // The snapshot lists the bands, then the high limit, then the low one, so 140 stands before
    // 70.
    EXPECT_EQ(editor->snapshot(), (RefRangeSnapshot { std::nullopt, 140, 70 }));
    // The cancelled switch sent nothing, and the accepted one counts once although it fills both
    // fields.
    EXPECT_EQ(changes->count(), 1);

    // The rows come back with the band mode.
    chooseMode(QStringLiteral("Stage"));
    EXPECT_EQ(control<QLineEdit>("row1.label")->text(), QStringLiteral("Fasting"));
}

TEST_F(RangeEditorTest, AnEditorGoneWhileAskingSwitchesNothing)
{
    show(RefRangeEditState({}, {}, { .initialBands = kGlucoseConditions }));
    // The steps are written out here instead of using chooseMode, because the editor has to go
    // after the dialog has opened and before it is answered.
    whenOpen<OptionSheet>([this](OptionSheet *sheet) {
        whenOpen<LumenaryDialog>([this](LumenaryDialog *dialog) {
            // The dialog outlives the editor that asked, so its answer arrives with nobody left to
            // switch. Whatever waits for that answer must not touch the deleted editor.
            delete editor.data();
            press(dialog, QStringLiteral("Use Single"));
        });
        press(sheet, QStringLiteral("Single"));
    });
    QTest::keyClick(control("mode"), Qt::Key_Return);
    settle();
    EXPECT_TRUE(editor.isNull());
}

TEST_F(RangeEditorTest, EditsReachTheStateAndTheSnapshot)
{
    show(RefRangeEditState({}, {}, { .preferStages = true }));
    chooseMode(QStringLiteral("Condition"));
    // Drops the signals of the mode switch, so the count below starts with the first key.
    changes->clear();

    type("row0.label", "Non-fasting");
    type("row0.low", "7a0,");
    type("row1.label", "Fasting");
    type("row1.high", "99");
    // Non-fasting gives 11, the four keys of the low limit give 3 because the letter a is dropped,
    // Fasting gives 7 and 99 gives 2: 23 in all.
    EXPECT_EQ(changes->count(), 11 + 3 + 7 + 2) << "one change per accepted key";
    // The state keeps the text as typed, with its trailing comma, while the snapshot further down
    // reads the same field as 70.
    EXPECT_EQ(editor->state().rows().at(0).low, QStringLiteral("70,")) << "letters are not accepted";

    // A band without a chosen condition is called out; the radio chooses.
    editor->setState([&] {
        RefRangeEditState state = editor->state();
        state.selectCondition(std::nullopt);
        return state;
    }());
    EXPECT_TRUE(texts().contains(QStringLiteral("Select one condition for this reading.")));
    EXPECT_FALSE(editor->hasSelectedCondition());
    QTest::mouseClick(control<QAbstractButton>("row1.radio"), Qt::LeftButton);
    EXPECT_FALSE(texts().contains(QStringLiteral("Select one condition for this reading.")));
    // In Condition mode the reading's range is that of the chosen row. Fasting has only a high
    // limit of 99, so the low stays unset even though Non-fasting has a low of 70.
    EXPECT_EQ(editor->snapshot(),
              (RefRangeSnapshot { Bands { RefBand("Non-fasting", 70), RefBand("Fasting", std::nullopt, 99) },
                                  99, std::nullopt }));

    // The band selector marks the row.
    whenOpen<OptionSheet>([](OptionSheet *sheet) { press(sheet, QStringLiteral("Unsafe")); });
    QTest::keyClick(control("row0.band"), Qt::Key_Return);
    settle();
    EXPECT_EQ(editor->state().rows().at(0).safe, false);
    EXPECT_EQ(control<SelectFieldBase>("row0.band")->valueLabel(), QStringLiteral("Unsafe"));
}

TEST_F(RangeEditorTest, RowsAddAndRemoveFromTheKeyboard)
{
    show(RefRangeEditState({}, {}, { .initialBands = Bands { RefBand("A", 1), RefBand("B", 2) } }));

    QWidget *add = control("addRow");
    add->setFocus();
    // Adding a row rebuilds the controls, so the button is looked up again below instead of using
    // this pointer.
    QTest::keyClick(add, Qt::Key_Space);
    EXPECT_EQ(editor->state().rows().size(), 3);
    EXPECT_EQ(QApplication::focusWidget(), control("addRow"))
        << "focus stays on the button after the rebuild";

    QWidget *remove = control("row0.remove");
    remove->setFocus();
    QTest::keyClick(remove, Qt::Key_Space);
    // Rows are numbered anew after each removal. With A gone, B has become row0, so pressing
    // row0.remove again removes B and leaves the empty row that was added.
    QTest::keyClick(control("row0.remove"), Qt::Key_Space);
    ASSERT_EQ(editor->state().rows().size(), 1);
    EXPECT_EQ(editor->state().rows().first(), (RefBandRow {})) << "the added row is the one left";
    EXPECT_EQ(control("row0.remove"), nullptr) << "a single row cannot be removed";
    EXPECT_TRUE(editor->isAncestorOf(QApplication::focusWidget())) << "focus stays in the editor";
    // One change for the added row and one for each of the two removals; moving the focus sends
    // none.
    EXPECT_EQ(changes->count(), 3);
}

TEST_F(RangeEditorTest, HistoryChipsFillTheReadingUnlessDisabled)
{
    // Qt reads an ampersand in a button's text as the mark of a shortcut key. The odd unit checks
    // that the chip's accessible name still gives it plainly.
    const QList<RefRangeSuggestion> ranges
        = { { 4, 10, QStringLiteral("mg&dL"), 2 }, { 3.5, 5.5, std::nullopt, 1 } };
    const QList<RefBandSetSuggestion> bandSets = { { kGlucoseConditions, std::nullopt, 3 } };
    show(RefRangeEditState(bandSets, ranges));
    EXPECT_EQ(control<QAbstractButton>("rangeChip0")->accessibleName(), QStringLiteral("4\u201310 mg&dL"));

    // Qt gives no mouse clicks to the children of a disabled widget, so the chip must leave the
    // low limit empty and send no change.
    editor->setEnabled(false);
    QTest::mouseClick(control<QAbstractButton>("rangeChip1"), Qt::LeftButton);
    EXPECT_EQ(editor->state().low(), QString());
    EXPECT_EQ(changes->count(), 0);

    editor->setEnabled(true);
    QTest::mouseClick(control<QAbstractButton>("rangeChip1"), Qt::LeftButton);
    EXPECT_EQ(control<QLineEdit>("low")->text(), QStringLiteral("3.5"));
    EXPECT_EQ(control<QLineEdit>("high")->text(), QStringLiteral("5.5"));

    chooseMode(QStringLiteral("Stage"));
    // The chip is pressed in Stage mode, but its bands are conditions, so the editor changes mode
    // along with the rows.
    QTest::mouseClick(control<QAbstractButton>("bandChip0"), Qt::LeftButton);
    EXPECT_EQ(modeShown(), QStringLiteral("Condition"));
    EXPECT_EQ(editor->snapshot(), (RefRangeSnapshot { kGlucoseConditions, 140, 70 }));
    // The range chip, the switch to Stage and the band chip count one each; the click while
    // disabled adds nothing.
    EXPECT_EQ(changes->count(), 3);
}

TEST_F(RangeEditorTest, ReportLinesStartFromTheirOwnRangeElseTheFamilysHistory)
{
    const QString self = addProfile(QStringLiteral("Self")).id;
    // Stores a panel with a single line of the code. Every call uses the same time, so no stored
    // range is newer than another by its date.
    const auto stored = [&](const QString &code, std::optional<double> low, std::optional<double> high,
                            std::optional<Bands> bands) {
        ManualObservationInput input = line(code, QStringLiteral("5"), QStringLiteral("mg/dL"));
        input.refLow = low;
        input.refHigh = high;
        input.refBands = bands;
        store->addManualPanel(QDateTime(QDate(2024, 1, 2), QTime(9, 0)), self, QStringLiteral("Panel"),
                              { input });
    };
    // The two glu lines leave two ranges, 70 to 99 and 60 to 99, each used once, hence two chips.
    // The second keeps its own limits although its bands reach 140. The tc line has no limits of
    // its own, so its range, up to 200, comes from its band.
    stored(QStringLiteral("glu"), 70, 99, std::nullopt);
    stored(QStringLiteral("glu"), 60, 99, kGlucoseConditions);
    stored(QStringLiteral("tc"), std::nullopt, std::nullopt,
           Bands { RefBand("Desirable", std::nullopt, 200) });

    struct Case
    {
        const char *what;
        const char *code;
        std::optional<double> low;
        std::optional<double> high;
        std::optional<Bands> bands;
        RefRangeMode mode;
        RefRangeSnapshot snapshot;
        int rangeChips;
    };
    // The snapshots read bands, high, low. A single printed limit is enough to keep history out:
    // with a low of 3 the high stays unset. With nothing printed, glu gets 60 to 99, which also
    // pins the order of two ranges used equally often. An empty band list counts as no bands. The
    // chips still offer the history when the line keeps its own limits.
    const QList<Case> cases = {
        { "printed limits stay",
          "glu",
          3,
          std::nullopt,
          std::nullopt,
          RefRangeMode::single,
          { {}, {}, 3 },
          2 },
        { "printed bands stay",
          "glu",
          std::nullopt,
          std::nullopt,
          Bands { RefBand("Adult", 1, 2) },
          RefRangeMode::stage,
          { Bands { RefBand("Adult", 1, 2) }, 2, 1 },
          2 },
        { "a bare line takes the most frequent range",
          "glu",
          std::nullopt,
          std::nullopt,
          std::nullopt,
          RefRangeMode::single,
          { {}, 99, 60 },
          2 },
        // Stored bands keep their outer limits as the range, so that range wins.
        { "a bare line with band history takes its range",
          "tc",
          std::nullopt,
          std::nullopt,
          Bands {},
          RefRangeMode::single,
          { std::nullopt, 200, std::nullopt },
          1 },
        { "nothing known", "hb", std::nullopt, std::nullopt, std::nullopt, RefRangeMode::single, {}, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RefRangeEditState state
            = refRangeStateForLine(*store, QLatin1String(c.code), c.low, c.high, c.bands);
        EXPECT_EQ(state.mode(), c.mode);
        EXPECT_EQ(state.snapshot(), c.snapshot);
        EXPECT_EQ(state.rangeChipLabels().size(), c.rangeChips);
    }

    // The constructor that takes a store must start from the same state as the free function, so
    // the cases above hold for it as well.
    const RefRangeEditor lineEditor(*store, QStringLiteral("glu"), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(lineEditor.state(),
              refRangeStateForLine(*store, QStringLiteral("glu"), std::nullopt, std::nullopt, std::nullopt));
}

} // namespace
} // namespace corvane
