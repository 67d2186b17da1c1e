/*
 * Checks how parsed lab lines are ordered for review and how edited rows are grouped into panels
 * and saved as reports. The sorting test works on plain lines, while the tests on SavePanelsTest
 * build rows by hand, pass pointers to them to the grouping, counting or saving function, and
 * compare what comes back or what the store then holds. The groups hold pointers, so the rows have
 * to outlive them.
 */
#include "features/import/editable_match.h"
#include "features/import/lab_review.h"
#include "review_fixture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(LabReview, LinesForReviewComeFirstAndAcceptedOnesLast)
{
    const auto line = [](const char *code, std::optional<QString> status, std::optional<int> score) {
        ParsedLabLine l;
        l.code = QString::fromLatin1(code);
        l.status = std::move(status);
        l.score = score;
        return l;
    };
    QList<ParsedLabLine> lines {
        line("a", "autoAccept", 95),           line("b", std::nullopt, 0), line("c", "review", 40),
        line("d", "unrecognised", 10),         line("e", "review", 55),    line("f", "autoAccept", 99),
        line("g", std::nullopt, std::nullopt), line("h", "other", 20),     line("i", "autoAccept", 95),
    };
    sortForReview(lines);
    QStringList order;
    for (const ParsedLabLine &l : lines)
        order << l.code;
    // Outside "autoAccept" the order follows the score whatever the status says: 55, 40, 20, 10,
    // 0, and then g, which has no score. The accepted lines follow with 99 first, and a stays
    // before i because equal scores of 95 keep their input order.
    EXPECT_EQ(order, QStringList({ "e", "c", "h", "d", "b", "g", "f", "a", "i" }));
}

namespace {

class SavePanelsTest : public ReviewFixture
{
protected:
    // The unit is padded, the lower limit has a thousands comma and the upper limit is no number,
    // so a save has to trim the first, read the second as 1200 and drop the third.
    static EditableMatch row(const QString &code, const QString &value, bool included = true)
    {
        return { .code = code,
                 .name = code,
                 .value = value,
                 .unit = QStringLiteral(" mg/dL "),
                 .range
                 = RefRangeEditState({}, {}, { .low = QStringLiteral("1,200"), .high = QStringLiteral("x") }),
                 .included = included };
    }
};

} // namespace

TEST_F(SavePanelsTest, EachPanelIsOneReportTitledWithTheReportAndThePanel)
{
    // A blank title or the default one, in any letter case and with spaces around it, leaves the
    // panel name alone as the title. Another title is trimmed and put before the panel name.
    const struct
    {
        QString title;
        QStringList titles;
    } cases[] = {
        { "Imported report", { "Lipid Profile", "Other tests" } },
        { "  IMPORTED REPORT ", { "Lipid Profile", "Other tests" } },
        { "", { "Lipid Profile", "Other tests" } },
        { " March bloods ", { "March bloods · Lipid Profile", "March bloods · Other tests" } },
    };
    for (const auto &c : cases) {
        // The cases share one store, so the reports of the case before are removed first, from a
        // copy of the list.
        const QList<ReportRecord> earlier = store->reports();
        for (const ReportRecord &old : earlier)
            store->deleteReport(old.id);
        // Two of these six rows are saved, chol and glu_f. The others drop out because cholAgain
        // repeats a code taken in an earlier group, hdl and tsh have no value, and ldl is not
        // ticked.
        EditableMatch chol = row("chol", " 180 ");
        EditableMatch cholAgain = row("chol", "999");
        EditableMatch hdl = row("hdl", "  ");
        EditableMatch ldl = row("ldl", "90", false);
        EditableMatch glu = row("glu_f", "92");
        EditableMatch empty = row("tsh", "");
        const QList<ReviewPanelGroup> groups {
            { "lipid", "Lipid Profile", { &chol, &hdl, &ldl } },
            { "thyroid", "Thyroid Profile", { &empty } },
            { "other", "Other tests", { &cholAgain, &glu } },
        };
        const SavedPanels saved
            = saveReviewedPanels(*store, ann.id, QDateTime(QDate(2024, 3, 2), QTime(8, 0)), c.title, groups);
        EXPECT_EQ(saved.count, 2);
        EXPECT_EQ(saved.values, 2);
        EXPECT_EQ(countReviewSave(groups).values, 2);
        EXPECT_EQ(countReviewSave(groups).duplicates, 1);
        EXPECT_EQ(countReviewSave(groups).panels, saved.count);
        EXPECT_EQ(saved.panelCodes, QStringList({ "lipid", "other" }));
        ASSERT_TRUE(saved.first);
        EXPECT_EQ(saved.first->title, c.titles.first());
        QStringList titles;
        QStringList lines;
        for (const ReportRecord &report : store->reports()) {
            titles << report.title;
            // A limit that was not stored prints as -1, which is how the unreadable upper limit
            // shows up below.
            for (const ObservationRecord &o : observationsOf(report.id))
                lines << o.parameterCode + " " + o.valueReported + " [" + o.unitReported + "] "
                        + QString::number(o.refLow.value_or(-1)) + " "
                        + QString::number(o.refHigh.value_or(-1));
        }
        titles.sort();
        EXPECT_EQ(titles, c.titles) << c.title.toStdString();
        lines.sort();
        EXPECT_EQ(lines, QStringList({ "chol 180 [mg/dL] 1200 -1", "glu_f 92 [mg/dL] 1200 -1" }));
    }
}

TEST_F(SavePanelsTest, RowsGoToThePanelThatHoldsTheirCode)
{
    EditableMatch hb = row("hb", "11");
    EditableMatch blank = row("", "5");
    EditableMatch hdl = row("hdl", "50");
    const QList<PanelGroup> panels { { "lipid", "Lipid Profile", { "chol", "hdl" } },
                                     { "thyroid", "Thyroid Profile", { "tsh" } },
                                     { "cbc", "Complete Blood Count", { "hb" } } };
    // The groups follow the order of the panels, not of the rows. The thyroid panel gets no row
    // and so no group, and the row with an empty code is left out.
    const QList<ReviewPanelGroup> groups = groupRowsByPanel(panels, { &hb, &blank, &hdl });
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].panelName, QStringLiteral("Lipid Profile"));
    EXPECT_EQ(groups[0].rows, QList<EditableMatch *>({ &hdl }));
    EXPECT_EQ(groups[1].panelName, QStringLiteral("Complete Blood Count"));
    EXPECT_EQ(groups[1].rows, QList<EditableMatch *>({ &hb }));
}
