/*
 * Checks how one saved lab report is shown and changed, in the pane as well as on the full screen
 * that opens from it. The fixture tests put reports into the store, open a view and then read
 * labels, tiles and table cells back out of the widget tree, so they judge what a person would
 * see. Presses go through the same tree, and a callback handed to each view counts the changes it
 * reports. A dialog or page that a press opens is answered by work queued beforehand with later.
 * Two plain tests cover the text helpers without a window.
 */
#include "features/entry/manual_panel_screen.h"
#include "features/records/report_detail.h"
#include "features/records/report_values.h"
#include "features/records/value_table.h"
#include "records_fixture.h"
#include "support/keyboard_check.h"
#include "widgets/elided_label.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_route.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_label.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QTextDocument>

using namespace corvane;

namespace {

// One table row flattened to text, so that a whole table can be compared with a list in a single
// expectation.
struct Row
{
    QString name;
    QString value;
    QString tone; // of the value text
    QString unit;
    QString range;
    QString pill; // empty without one

    friend bool operator==(const Row &, const Row &) = default;
    // GoogleTest picks this up to print rows when a comparison fails. Empty fields leave their
    // bars standing: the Vitamin D row prints as "Vitamin D|Positive|ink||—|", with no unit and no
    // pill.
    friend std::ostream &operator<<(std::ostream &out, const Row &row)
    {
        return out << QStringList { row.name, row.value, row.tone, row.unit, row.range, row.pill }
                          .join(QLatin1Char('|'))
                          .toStdString();
    }
};

// The rows of the table under the root, as shown.
QList<Row> rowsOf(QWidget *root)
{
    // Hidden tables are passed over, and the last visible one wins. Visibility is judged relative
    // to root, so root itself need not be on screen.
    ValueTable *table = nullptr;
    for (ValueTable *t : root->findChildren<ValueTable *>()) {
        if (t->isVisibleTo(root))
            table = t;
    }
    // An empty list means that no table is shown or that it has no value rows; callers can't tell
    // the two apart.
    if (!table)
        return {};
    // Cells are read by grid position, so this relies on the table being laid out as a grid.
    auto *grid = qobject_cast<QGridLayout *>(table->layout());
    // A missing cell and a cell without a label both read as an empty string, which is how a value
    // without a unit compares equal to "".
    const auto text = [grid](int row, int column) {
        QLayoutItem *item = grid->itemAtPosition(row, column);
        auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
        return label ? label->text() : QString();
    };
    QList<Row> rows;
    // Row 0 is left out. A grid can also count rows that hold no value, so a row is taken only if
    // column 0 has a label and column 1 is filled.
    for (int r = 1; r < grid->rowCount(); ++r) {
        QLayoutItem *nameItem = grid->itemAtPosition(r, 0);
        auto *name = nameItem ? qobject_cast<QLabel *>(nameItem->widget()) : nullptr;
        if (!name || grid->itemAtPosition(r, 1) == nullptr)
            continue;
        // The columns used are 0 for the name, 1 for the value, 2 for the unit, 4 for the range
        // and 6 for the pill. Moving a column in the table means changing these numbers. The tone
        // is a dynamic property on the value's widget, not a colour read from the screen.
        QLayoutItem *pillItem = grid->itemAtPosition(r, 6);
        auto *pill = pillItem ? qobject_cast<StatusPill *>(pillItem->widget()) : nullptr;
        rows.append({ name->text(), text(r, 1),
                      grid->itemAtPosition(r, 1)->widget()->property("tone").toString(), text(r, 2),
                      text(r, 4), pill ? pill->text() : QString() });
    }
    return rows;
}

// Looks a visible tile up by its accessible name. A missing tile is recorded as a failure, but
// that does not stop the test: null comes back, and a caller that wants to end there needs its own
// ASSERT.
StatTile *tileOf(QWidget *root, const QString &caption)
{
    for (StatTile *tile : root->findChildren<StatTile *>()) {
        if (tile->accessibleName() == caption && tile->isVisibleTo(root))
            return tile;
    }
    ADD_FAILURE() << "no tile " << caption.toStdString();
    return nullptr;
}

// Adds the sample report, the two ways of opening it and the answering of confirmations to the
// records fixture.
class ReportDetailTest : public RecordsFixture
{
public:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        // The expected texts are worked out from this moment: "Collected 2 Nov 2025", and "23 Oct"
        // for a visit ten days earlier.
        collected = QDateTime(QDate(2025, 11, 2), QTime(8, 0));
    }

    // Five values covering every colour and pill.
    ReportRecord addMixedReport()
    {
        // The value 15 falls into the hole between the bands 0–10 and 20–30. It is outside both
        // bands yet inside their outer edges, so neither "Low" nor "High" fits and the table is
        // expected to say "Out".
        ManualObservationInput gap
            = line(QStringLiteral("tsh"), QStringLiteral("15"), QStringLiteral("uIU/mL"));
        gap.refBands = QList<RefBand> { RefBand(QStringLiteral("A"), 0.0, 10.0, true),
                                        RefBand(QStringLiteral("B"), 20.0, 30.0, true) };
        // The underscores, one of them doubled, are there to be tidied: the views are expected to
        // show "Lipid Panel 2025".
        const ReportRecord report = addReport(
            QStringLiteral("Lipid_Panel__2025"), collected,
            { ranged(QStringLiteral("ldl"), QStringLiteral("168"), std::nullopt, 130),
              ranged(QStringLiteral("hdl"), QStringLiteral("35"), 40, std::nullopt),
              ranged(QStringLiteral("glu"), QStringLiteral("90"), 70, 100),
              line(QStringLiteral("vitd"), QStringLiteral("Positive")),
              ranged(QStringLiteral("hb"), QStringLiteral("9"), 1e-7, 13.5, QStringLiteral("g/dL")), gap });
        // A critical flag only ever arrives in a stored row.
        openUserDb().execute(QStringLiteral("UPDATE observation SET flag = 'critical_low' "
                                            "WHERE parameter_code = 'hb'"));
        // The flag was written straight into the database, past the store, so the store must read
        // its rows again before a view is opened.
        store->reload();
        return report;
    }

    // Tests call this again when they need the files read anew, because handing an open pane the
    // same report does not load them again.
    ReportDetailPane *openPane(const ReportRecord &report)
    {
        auto *pane = new ReportDetailPane(
            *store, report, [this] { ++changes; }, files.services());
        show(pane);
        return pane;
    }

    // Shows an empty widget first, so that the screen is pushed over neutral content. Null comes
    // back if the route is not a PageRoute; the cast of its page to the screen type is unchecked.
    ReportDetailScreen *openScreen(const ReportRecord &report)
    {
        show(new QWidget);
        Route *route = ReportDetailScreen::open(
            navigator->home(), *store, report, [this] { ++changes; }, files.services());
        return qobject_cast<PageRoute *>(route)
            ? static_cast<ReportDetailScreen *>(static_cast<PageRoute *>(route)->page())
            : nullptr;
    }

    // Answers the confirmation the press opens, and tells what it asked.
    QString confirm(QWidget *root, const QString &button, const QString &answer)
    {
        // Filled by the queued callback through a reference. The callback must be queued before
        // the press, and the press has to last until the dialog is answered, or the text returned
        // here would still be empty.
        QString asked;
        later([&] {
            auto *dialog = qobject_cast<LumenaryDialog *>(top());
            // An ASSERT inside the lambda leaves just the lambda: without a dialog the failure is
            // recorded, asked stays empty and the test goes on.
            ASSERT_NE(dialog, nullptr);
            asked = textsOf(dialog).join(QLatin1Char('|'));
            press(dialog, answer);
        });
        press(root, button);
        return asked;
    }

    // Collection time given to the sample reports.
    QDateTime collected;
    // How often a view has called its change callback since the test began.
    int changes = 0;
};

} // namespace

TEST(ReportValueTexts, LabRangesAndCounts)
{
    // Covers no limits, both limits, an upper one alone and a lower one alone, then extreme sizes.
    // Whole limits gain one decimal, so 4 reads "4.0". 0.000001 is still written out while 1e-7
    // uses an exponent, so the switch lies between those two.
    const struct
    {
        std::optional<double> low;
        std::optional<double> high;
        const char *text;
    } ranges[] = {
        { std::nullopt, std::nullopt, "—" }, { 4, 13.5, "4.0–13.5" },
        { std::nullopt, 5, "≤ 5.0" },        { 40, std::nullopt, "≥ 40.0" },
        { 1e-7, 1e21, "1e-7–1e+21" },        { 0.000001, 150, "0.000001–150.0" },
    };
    // The dashes and comparison signs are not ASCII, so the expected text has to be decoded as
    // UTF-8.
    for (const auto &c : ranges)
        EXPECT_EQ(labRangeText(c.low, c.high), QString::fromUtf8(c.text)) << c.text;
    // Of these counts just 1 takes the singular; 0 is treated as a plural.
    EXPECT_EQ(countText(1, QStringLiteral("package")), QStringLiteral("1 package"));
    EXPECT_EQ(countText(2, QStringLiteral("package")), QStringLiteral("2 packages"));
    EXPECT_EQ(countText(0, QStringLiteral("file")), QStringLiteral("0 files"));
}

// Distance is counted in whole days on either side of the report. 30 days and 23 hours is cut down
// to 30 and still links, while 31 days does not.
TEST(ReportValueTexts, TheLinkedVisitIsTheNearestWithinThirtyWholeDays)
{
    const QDateTime collected(QDate(2025, 3, 1), QTime(9, 0));
    // Places a visit a signed number of hours from the report, with negative hours before it. An
    // empty reason leaves the field unset, which the text shows as a bare date.
    const auto visit = [&](const char *id, qint64 hoursFromReport, const char *reason = "") {
        return VisitRecord { .id = QString::fromUtf8(id),
                             .visitedAt = collected.addSecs(hoursFromReport * 3600),
                             .reason = *reason ? std::optional(QString::fromUtf8(reason)) : std::nullopt };
    };
    // In the tie both visits are 240 hours away, ten days, and the one listed first has to win. In
    // the last case the nearest visit stands in the middle of the list, so picking by position,
    // first or last, would not pass.
    const struct
    {
        const char *name;
        QList<VisitRecord> visits; // newest first, as listed
        const char *linked; // empty for none
    } cases[] = {
        { "none", {}, "" },
        { "30 days 23 hours after", { visit("a", 30 * 24 + 23) }, "a" },
        { "31 days before", { visit("b", -31 * 24) }, "" },
        { "equal distances: the newer", { visit("later", 240), visit("earlier", -240) }, "later" },
        { "the nearest of three",
          { visit("far", 20 * 24), visit("near", 2), visit("old", -90 * 24) },
          "near" },
    };
    for (const auto &c : cases) {
        const auto linked = nearestVisit(c.visits, collected);
        // No visit is turned into an empty id, matching the cases that expect none.
        EXPECT_EQ(linked ? linked->id : QString(), QString::fromUtf8(c.linked)) << c.name;
    }
    EXPECT_EQ(linkedVisitText(std::nullopt), QStringLiteral("None linked"));
    // 48 hours after 1 March is 3 March. The year is left out.
    EXPECT_EQ(linkedVisitText(visit("a", 48, "Check-up")), QStringLiteral("3 Mar · Check-up"));
    EXPECT_EQ(linkedVisitText(visit("a", 48)), QStringLiteral("3 Mar"));
}

// Compares the table in one go, so order, tone, unit, range and pill are checked together for the
// six values.
TEST_F(ReportDetailTest, ValuesShowInNameOrderWithTheirFlagColoursRangesAndPills)
{
    const ReportRecord report = addMixedReport();
    // The values were stored as ldl, hdl, glu, vitd, hb and tsh, so this order has to come from
    // sorting. 35 is under the HDL limit of 40 and turns blue, 168 is over the LDL limit of 130
    // and turns orange, and 90 lies within 70–100 and keeps the ink tone. "Positive" has no limits
    // to be judged by, so it gets a dash and no pill.
    const QList<Row> expected {
        { "Glucose", "90", "ink", "mg/dL", "70.0–100.0", "In range" },
        { "HDL Cholesterol", "35", "blue", "mg/dL", "≥ 40.0", "Low" },
        // "HDL" before "Haemoglobin": upper case sorts before lower case; a
        // critical low reads as low.
        { "Haemoglobin", "9", "blue", "g/dL", "1e-7–13.5", "Low" },
        { "LDL Cholesterol", "168", "orange", "mg/dL", "≤ 130.0", "High" },
        // The limits of a band set are its outer edges.
        { "TSH", "15", "orange", "uIU/mL", "0.0–30.0", "Out" },
        { "Vitamin D", "Positive", "ink", "", "—", "" },
    };
    ReportDetailScreen *screen = openScreen(report);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(rowsOf(screen), expected);

    // The pane has the same rows without the pills.
    QList<Row> withoutPills = expected;
    for (Row &row : withoutPills)
        row.pill.clear();
    // Takes the pushed screen away before the pane is shown in the same window.
    navigator->top()->dismiss();
    EXPECT_EQ(rowsOf(openPane(report)), withoutPills);
}

// The tile has to cut the reason to fit, while the detail it holds and the tooltip keep the full
// text.
TEST_F(ReportDetailTest, ALongLinkedVisitIsElidedWithTheWholeTextAsItsTooltip)
{
    const ReportRecord report = addMixedReport();
    const QString reason = QStringLiteral("Cholesterol follow-up with Dr Meera Rao after the new statin dose");
    // Ten days before the report is within the thirty that a link allows, so this becomes the
    // linked visit.
    store->addVisit(ann.id, { .visitedAt = collected.addDays(-10), .reason = reason });
    ReportDetailPane *pane = openPane(report);
    window->resize(560, 860);
    navigator->setGeometry(window->rect());
    // Lets the resize and the new layout take effect; the label's lines and height read below
    // depend on its final width.
    QCoreApplication::processEvents();

    StatTile *visit = tileOf(pane, QStringLiteral("Linked visit"));
    ASSERT_NE(visit, nullptr);
    const QString whole = QStringLiteral("23 Oct \u00b7 ") + reason;
    EXPECT_EQ(visit->detail(), whole);
    const ElidedLabel *label = visit->detailLabel();
    // The label's own text holds the wrapped lines with line breaks between them, so the number of
    // lines and the place of the ellipsis can be read from it directly.
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << label->text().toStdString();
    const QFontMetrics metrics(label->font());
    // Measured in the label's own font, since another font would give other widths. A line wider
    // than the content area would be clipped at the edge.
    for (const QString &line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
    EXPECT_GE(label->height(), metrics.lineSpacing() * 2);
    // The tooltip is read as HTML. Taking the plain text of the parsed document removes markup and
    // escapes before the comparison.
    QTextDocument tip;
    tip.setHtml(label->toolTip());
    EXPECT_EQ(tip.toPlainText(), whole);
}

// Takes the header and tiles through three states: values without files, the same report with two
// files, and a report whose only value is deleted.
TEST_F(ReportDetailTest, HeaderAndTilesCountValuesFlagsFilesAndTheLinkedVisit)
{
    const ReportRecord report = addMixedReport();
    store->addVisit(ann.id, { .visitedAt = collected.addDays(-10), .reason = QStringLiteral("Check-up") });
    // At 45 days this visit is too far off to link, and it is also farther away than the one ten
    // days before, which must stay linked.
    store->addVisit(ann.id, { .visitedAt = collected.addDays(45) });
    ReportDetailPane *pane = openPane(report);

    EXPECT_TRUE(textsOf(pane).contains(QStringLiteral("Lipid Panel 2025")));
    EXPECT_TRUE(textsOf(pane).contains(QStringLiteral("Collected 2 Nov 2025 · 6 values")));
    StatTile *values = tileOf(pane, QStringLiteral("Values"));
    EXPECT_EQ(values->value(), QStringLiteral("6"));
    EXPECT_EQ(values->detail(), QStringLiteral("all verified"));
    // Four are flagged; the first two in name order are named.
    StatTile *flagged = tileOf(pane, QStringLiteral("Flagged"));
    EXPECT_EQ(flagged->value(), QStringLiteral("4"));
    EXPECT_EQ(flagged->detail(), QStringLiteral("HDL low · Haemoglobin low"));
    EXPECT_EQ(flagged->valueLabel()->property("tone").toString(), QStringLiteral("orange"));
    StatTile *visit = tileOf(pane, QStringLiteral("Linked visit"));
    // This tile has no large figure. Its value is empty and the label for it hidden, so the detail
    // stands alone.
    EXPECT_EQ(visit->value(), QString());
    EXPECT_FALSE(visit->valueLabel()->isVisibleTo(visit));
    EXPECT_EQ(visit->detail(), QStringLiteral("23 Oct · Check-up"));

    // Files count in the header; the newest one opens.
    store->addAttachmentBytes("old", QStringLiteral("report"), report.id, QStringLiteral("application/pdf"),
                              QStringLiteral("old.pdf"));
    // Puts a minute between the two files, so that "new.pdf" counts as the newer one.
    clock.advanceMs(60'000);
    store->addAttachmentBytes("new", QStringLiteral("report"), report.id, QStringLiteral("application/pdf"),
                              QStringLiteral("new.pdf"));
    pane->setReport(report); // the same report: no new load
    EXPECT_TRUE(textsOf(pane).contains(QStringLiteral("Attach original")));
    // A fresh pane reads the files again and so finds both.
    pane = openPane(report);
    EXPECT_TRUE(textsOf(pane).contains(QStringLiteral("Collected 2 Nov 2025 · 6 values · 2 files")));
    press(pane, QStringLiteral("Open original"));
    // Comparing the whole list shows that one file was opened and that it was the newer one.
    ASSERT_EQ(files.opener->contents, QList<QByteArray> { "new" });
    // From here on the opener reports failure. The press must then show a message and must not
    // fall back to picking a file, so the dialog count stays at 0.
    files.opener->succeeds = false;
    press(pane, QStringLiteral("Open original"));
    EXPECT_EQ(snackText(), QStringLiteral("Could not open that file."));
    EXPECT_EQ(files.picker->dialogs, 0);

    // A report without values.
    const ReportRecord empty = *store->addManualPanel(collected.addYears(-2), ann.id, QStringLiteral("Empty"),
                                                      { line(QStringLiteral("glu"), QStringLiteral("5")) });
    store->deleteReport(report.id);
    // The report was made with one value, which is now marked deleted directly in the database.
    // Its date, two years earlier, also puts it far outside the thirty days around both visits,
    // hence "None linked" below.
    openUserDb().execute(QStringLiteral("UPDATE observation SET deleted = 1 WHERE report_id = ?"),
                         { empty.id });
    store->reload();
    pane = openPane(empty);
    EXPECT_EQ(tileOf(pane, QStringLiteral("Values"))->value(), QStringLiteral("0"));
    EXPECT_EQ(tileOf(pane, QStringLiteral("Flagged"))->detail(), QStringLiteral("none"));
    EXPECT_EQ(tileOf(pane, QStringLiteral("Flagged"))->valueLabel()->property("tone").toString(),
              QStringLiteral("ink"));
    EXPECT_EQ(tileOf(pane, QStringLiteral("Linked visit"))->detail(), QStringLiteral("None linked"));
    EXPECT_TRUE(textsOf(pane).contains(QStringLiteral("No values on this report.")));
}

TEST_F(ReportDetailTest, AttachOriginalPicksFilesAndTurnsIntoOpenOriginal)
{
    const ReportRecord report = addReport(QStringLiteral("Lipids"), collected,
                                          { line(QStringLiteral("ldl"), QStringLiteral("120")) });
    ReportDetailPane *pane = openPane(report);
    // A cancelled pick does nothing.
    press(pane, QStringLiteral("Attach original"));
    // Nothing is queued, so the picker opens, is counted and hands back no file.
    EXPECT_EQ(files.picker->dialogs, 1);
    EXPECT_EQ(changes, 0);

    // A queued entry is the list of files for one dialog. This pane stores the file itself, so
    // unlike one that is merely given the same report again, it shows the new count and button
    // without being reopened.
    files.picker->queued.append({ writeFile(QStringLiteral("lab.pdf"), "%PDF") });
    press(pane, QStringLiteral("Attach original"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pane->attachments().size(), 1);
    EXPECT_EQ(snackText(), QStringLiteral("File saved encrypted on this device."));
    EXPECT_TRUE(textsOf(pane).contains(QStringLiteral("Collected 2 Nov 2025 · 1 value · 1 file")));
    press(pane, QStringLiteral("Open original"));
    // The opener must receive the readable bytes, although the message says the file is kept
    // encrypted.
    EXPECT_EQ(files.opener->contents, QList<QByteArray> { "%PDF" });
}

TEST_F(ReportDetailTest, TheScreenOffersTheFileSectionUntilTheReportHasAFile)
{
    const ReportRecord report = addReport(QStringLiteral("Lipids"), collected,
                                          { line(QStringLiteral("ldl"), QStringLiteral("120")) });
    ReportDetailScreen *screen = openScreen(report);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(static_cast<PageRoute *>(top())->accessibleName(), QStringLiteral("Lipids"));
    EXPECT_TRUE(textsOf(screen).contains(QStringLiteral("Original file")));
    EXPECT_TRUE(textsOf(screen).contains(QStringLiteral("Delete report")));
    // That button leads from the pane to this screen, so it has no place here.
    EXPECT_FALSE(textsOf(screen).contains(QStringLiteral("Full report")));

    files.picker->queued.append({ writeFile(QStringLiteral("scan.png"), "png") });
    press(screen, QStringLiteral("Attach PDF or image"));
    EXPECT_EQ(changes, 1);
    // With a file stored, the section for attaching one gives way to the button that opens it.
    EXPECT_FALSE(textsOf(screen).contains(QStringLiteral("Original file")));
    EXPECT_TRUE(textsOf(screen).contains(QStringLiteral("Open original")));
    EXPECT_EQ(snackText(), QStringLiteral("File saved encrypted on this device."));
}

// A failed read of the files may cost the files and nothing else: title, values and tiles must
// still show, and editing must still be offered.
TEST_F(ReportDetailTest, UnreadableFilesShowTheirOwnMessageAndTheRestOfTheReport)
{
    const ReportRecord report = addMixedReport();
    // Set before either view is opened, so that their first read of the files already fails.
    failReadsOf(QStringLiteral("attachment"));
    // Takes the base type of pane and screen, so both are held to the same checks.
    const auto showsAllButTheFiles = [](ReportDetailView *view) {
        ASSERT_NE(view, nullptr);
        const QStringList texts = textsOf(view);
        EXPECT_TRUE(texts.contains(QStringLiteral("Lipid Panel 2025")));
        // The header leaves the file count out when it is not known.
        EXPECT_TRUE(texts.contains(QStringLiteral("Collected 2 Nov 2025 · 6 values")));
        EXPECT_FALSE(rowsOf(view).isEmpty());
        EXPECT_EQ(tileOf(view, QStringLiteral("Flagged"))->value(), QStringLiteral("4"));
        EXPECT_TRUE(texts.contains(QStringLiteral("The files of this report could not be read.")));
        // Neither way of attaching is offered while it is unknown which files the report already
        // has.
        EXPECT_FALSE(texts.contains(QStringLiteral("Attach original")));
        EXPECT_FALSE(texts.contains(QStringLiteral("Original file")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Edit values")));
    };
    showsAllButTheFiles(openPane(report));
    showsAllButTheFiles(openScreen(report));
}

// The same button is pressed twice, first cancelled and then confirmed, to show that nothing is
// removed or reported until the person agrees.
TEST_F(ReportDetailTest, DeletingAsksFirstThenRemovesTheReportItsValuesAndFiles)
{
    const ReportRecord report = addReport(QStringLiteral("Lipids"), collected,
                                          { line(QStringLiteral("ldl"), QStringLiteral("120")) });
    store->addAttachmentBytes("pdf", QStringLiteral("report"), report.id, QStringLiteral("application/pdf"),
                              QStringLiteral("lab.pdf"));
    ReportDetailPane *pane = openPane(report);

    const QString asked = confirm(pane, QStringLiteral("Delete"), QStringLiteral("Cancel"));
    // Just the start is compared, which leaves room for the texts the dialog shows after its
    // message.
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Delete this report?|Values and the original file on this "
                                                "report are removed from this device. This cannot be undone "
                                                "here.")));
    EXPECT_EQ(store->reports().size(), 1);
    EXPECT_EQ(changes, 0);

    confirm(pane, QStringLiteral("Delete"), QStringLiteral("Delete"));
    EXPECT_TRUE(store->reports().isEmpty());
    EXPECT_TRUE(store->observations().isEmpty());
    EXPECT_TRUE(store->listAttachments(QStringLiteral("report"), report.id).isEmpty());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(snackText(), QStringLiteral("Report deleted."));

    // The screen closes itself instead of saying so.
    const ReportRecord other = addReport(QStringLiteral("Thyroid"), collected,
                                         { line(QStringLiteral("tsh"), QStringLiteral("2")) });
    // Put up before the deletion as a probe. If the screen showed a message of its own it would
    // take this one's place, so finding "marker" at the end shows that it stayed quiet.
    SnackBar::show(navigator, QStringLiteral("marker"));
    ReportDetailScreen *screen = openScreen(other);
    confirm(screen, QStringLiteral("Delete report"), QStringLiteral("Delete"));
    EXPECT_TRUE(store->reports().isEmpty());
    EXPECT_EQ(changes, 2);
    // Neither the confirmation nor the screen may be left on the navigator.
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(snackText(), QStringLiteral("marker"));
}

TEST_F(ReportDetailTest, EditValuesOpensManualEntryOnTheReportAndRereadsAfterASave)
{
    const ReportRecord report = addReport(QStringLiteral("Lipids"), collected,
                                          { line(QStringLiteral("ldl"), QStringLiteral("120")) });
    ReportDetailPane *pane = openPane(report);
    // Queues the answer to the entry page and then presses the button that opens it. The result is
    // copied into the callback, which runs later than this line.
    const auto edit = [&](const QVariant &result) {
        later([&, result] {
            auto *route = qobject_cast<PageRoute *>(top());
            ASSERT_NE(route, nullptr);
            auto *entry = qobject_cast<ManualPanelScreen *>(route->page());
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->editReport(), std::optional(report));
            // A true result stands for a save. The store is updated before the route finishes, so
            // the pane finds 99 when it reads the values again on return.
            if (result.toBool())
                store->updateManualPanel(collected, report.id,
                                         { line(QStringLiteral("ldl"), QStringLiteral("99")) });
            route->finish(result);
        });
        press(pane, QStringLiteral("Edit values"));
    };
    // An invalid result stands for leaving the page without saving, and must not be reported as a
    // change.
    edit(QVariant());
    EXPECT_EQ(changes, 0);
    edit(true);
    EXPECT_EQ(changes, 1);
    // value(0) gives an empty row if the table is gone, so the check fails instead of reading past
    // the end of the list.
    EXPECT_EQ(rowsOf(pane).value(0).value, QStringLiteral("99"));
}

// A screen opened from the pane must pass its changes to the pane's callback; the file attached
// there raises the count to 1.
TEST_F(ReportDetailTest, FullReportOpensTheScreenAndPassesItsChangesOn)
{
    const ReportRecord report = addReport(QStringLiteral("Lipids"), collected,
                                          { line(QStringLiteral("ldl"), QStringLiteral("120")) });
    ReportDetailPane *pane = openPane(report);
    // Runs while the pane is still uncovered; the screen gets the same check once it is on top.
    expectControlsReachableAndNamed(pane, "report pane");
    press(pane, QStringLiteral("Full report"));
    auto *route = qobject_cast<PageRoute *>(top());
    ASSERT_NE(route, nullptr);
    auto *screen = qobject_cast<ReportDetailScreen *>(route->page());
    ASSERT_NE(screen, nullptr);
    expectControlsReachableAndNamed(route, "report screen");

    files.picker->queued.append({ writeFile(QStringLiteral("scan.png"), "png") });
    press(screen, QStringLiteral("Attach original"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(screen->attachments().size(), 1);
}
