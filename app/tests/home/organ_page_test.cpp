/*
 * Tests the rules that pick, order and match data for one body system, and the page that shows the
 * result. The OrganRules tests pass hand-built records straight to the organ functions and need no
 * store or window. The OrganPageTest tests fill the fixture's store first, then open the page,
 * whose latest readings, selection and trend panel are read back. Data added after the page is
 * open is followed by an explicit load() before the next check.
 */
#include "data/parameter_systems.h"
#include "features/entry/manual_panel_screen.h"
#include "features/home/organ_detail_screen.h"
#include "features/home/trend_panel.h"
#include "home_fixture.h"
#include "support/keyboard_check.h"

using namespace corvane;

namespace {

// Holds the page under test. A test must call open() before linkedCodes() or any use of page,
// since page is null until then.
class OrganPageTest : public HomeFixture
{
protected:
    OrganDetailScreen *open(const QString &code)
    {
        page = new OrganDetailScreen(*store, code, true);
        show(page);
        return page;
    }

    QStringList linkedCodes() const
    {
        QStringList codes;
        for (const ObservationRecord &reading : page->latest())
            codes.append(reading.parameterCode);
        return codes;
    }

    OrganDetailScreen *page = nullptr;
};

// The code doubles as the name, so sorting by name can be read from the codes. Without a valid
// time the reading falls on 1 January 2025 at 08:00, so readings built with the defaults all share
// one time.
ObservationRecord reading(const QString &code, std::optional<ObservationFlag> flag, const QDateTime &at = {},
                          const QString &profile = QStringLiteral("p1"))
{
    ObservationRecord record;
    record.profileId = profile;
    record.parameterCode = code;
    record.parameterName = code;
    record.observedAt = at.isValid() ? at : QDateTime(QDate(2025, 1, 1), QTime(8, 0));
    record.flag = flag;
    return record;
}

MedicalItem item(const QString &title, std::optional<QString> subtitle = std::nullopt,
                 std::optional<QString> kind = std::nullopt)
{
    MedicalItem result;
    result.title = title;
    result.subtitle = std::move(subtitle);
    result.kind = std::move(kind);
    return result;
}

} // namespace

TEST(OrganRules, LinkedTestsAreTheLatestOfEachSortedBySeverityThenName)
{
    // "other" belongs to another system and "unmapped" has no entry here. Both get a critical
    // reading below, so either would land near the top of the result if the filter by system let
    // it through.
    const QHash<QString, QString> systems {
        { "Zinc", "heart" }, { "b-high", "heart" }, { "A-high", "heart" }, { "crit", "heart" },
        { "none", "heart" }, { "other", "liver" }, { "older", "heart" },
    };
    const QDateTime jan(QDate(2025, 1, 1), QTime(8, 0));
    // The two "older" readings stand in the list with the later one first: 6 January high, then 3
    // January normal. The one with the latest time has to win, not the one that comes last in the
    // list.
    const QList<ObservationRecord> observations {
        reading("Zinc", ObservationFlag::normal),
        reading("b-high", ObservationFlag::high),
        reading("none", std::nullopt),
        reading("A-high", ObservationFlag::low),
        reading("crit", ObservationFlag::criticalHigh),
        reading("other", ObservationFlag::criticalHigh),
        reading("unmapped", ObservationFlag::criticalHigh),
        reading("older", ObservationFlag::high, jan.addDays(5)),
        reading("older", ObservationFlag::normal, jan.addDays(2)), // earlier: does not replace
        reading("crit", ObservationFlag::criticalHigh, jan, QStringLiteral("p2")),
    };
    // Each entry joins the code and its weight, so one comparison covers both the order and the
    // weights: critical 3, high or low 2, normal 1, no flag 0. The three codes of weight 2 are
    // then ordered by name, and "Zinc" comes after them because weight is compared first.
    QStringList order;
    for (const ObservationRecord &r : organ::linkedReadings(observations, QStringLiteral("p1"), systems,
                                                            QStringLiteral("heart")))
        order.append(r.parameterCode + ':' + QString::number(organ::weight(r.flag)));
    // Upper case sorts before lower case.
    EXPECT_EQ(order, (QStringList { "crit:3", "A-high:2", "b-high:2", "older:2", "Zinc:1", "none:0" }));
    // With no profile there is nothing to link, even though the list holds readings.
    EXPECT_TRUE(organ::linkedReadings(observations, std::nullopt, systems, QStringLiteral("heart")).isEmpty());
}

TEST(OrganRules, StatusChipsCountEachSide)
{
    // High and abnormal count as high, critical low counts as low, and a reading without a flag
    // counts as in range. That makes 2, 1 and 3 out of the six.
    const QList<ObservationRecord> latest {
        reading("a", ObservationFlag::high),  reading("b", ObservationFlag::abnormal),
        reading("c", ObservationFlag::criticalLow), reading("d", ObservationFlag::normal),
        reading("e", ObservationFlag::normal), reading("f", std::nullopt),
    };
    const QList<organ::StatusChip> chips = organ::statusChips(latest);
    QStringList texts;
    for (const auto &chip : chips)
        texts.append(chip.text);
    EXPECT_EQ(texts, (QStringList { "2 high", "1 low", "3 in range" }));
    // The only low reading is critical, yet the chip carries the plain low flag: a chip stands for
    // a side, not for a severity.
    EXPECT_EQ(chips.at(1).flag, ObservationFlag::low);
    // An empty list still gives one chip, without a flag, so there is text to show.
    EXPECT_EQ(organ::statusChips({}), (QList<organ::StatusChip> { { QStringLiteral("Not tested yet"), std::nullopt } }));
}

TEST(OrganRules, RelevanceMatchesWordsAndTheirFirstFiveLettersAnywhereInAnItem)
{
    // Words are split at spaces and punctuation and compared in lower case. "thyroid" gives both
    // itself and "thyro". "blood" must stay out both as a word and as the start of "bloodwork",
    // which is itself kept.
    const QSet<QString> tokens = organ::relevanceTokens(
        { QStringLiteral("thyroid"), QStringLiteral("Thyroid gland; blood-pressure, T3/T4"), QStringLiteral("Bloodwork") });
    EXPECT_TRUE(tokens.contains(QStringLiteral("thyroid")));
    EXPECT_TRUE(tokens.contains(QStringLiteral("thyro")));
    EXPECT_TRUE(tokens.contains(QStringLiteral("pressure")));
    EXPECT_TRUE(tokens.contains(QStringLiteral("bloodwork")));
    for (const char *never : { "blood", "gland", "t3", "t4" })
        EXPECT_FALSE(tokens.contains(QString::fromUtf8(never))) << never;

    // "Thyronorm" matches only through the five-letter "thyro", as it does not contain "thyroid".
    // The other two matches come from the subtitle, whatever its case, and from the kind, so all
    // three fields are covered.
    const struct
    {
        MedicalItem item;
        bool matches;
    } cases[] = {
        { item(QStringLiteral("Thyronorm")), true },
        { item(QStringLiteral("Aspirin"), QStringLiteral("Tablet · 75 mg")), false },
        { item(QStringLiteral("Amlodipine"), QStringLiteral("for blood PRESSURE")), true },
        { item(QStringLiteral("Drops"), std::nullopt, QStringLiteral("thyroid-support")), true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(organ::itemMatches(c.item, tokens), c.matches) << c.item.title.toStdString();
    // Without tokens nothing matches, not even an item that matched above.
    EXPECT_FALSE(organ::itemMatches(item(QStringLiteral("Thyronorm")), {}));
}

TEST_F(OrganPageTest, OneReadOfTheCatalogueAnswersAsTheOneCodeQueryDoes)
{
    const QHash<QString, QString> systems = parameterSystems(store->catalogDb());
    // contains() is asked first because value() returns an empty string for a missing code, which
    // is not the same as no answer. "unknown" takes that path and must give nullopt on both sides.
    for (const QString &code : { "chol", "tsh", "creat", "glu", "alt", "unknown" })
        EXPECT_EQ(systems.contains(code) ? std::optional<QString>(systems.value(code)) : std::nullopt,
                  store->systemForParameter(code))
            << code.toStdString();
    // A fixed value is checked as well, since the loop would also pass if both lookups found
    // nothing.
    EXPECT_EQ(systems.value(QStringLiteral("creat")), QStringLiteral("kidney"));
    EXPECT_TRUE(parameterSystems(nullptr).isEmpty());
}

TEST_F(OrganPageTest, ShowsTheSystemsTestsKnowledgeAndRelatedHistory)
{
    // "chol" is high but belongs to another system, so it must not be linked. "tsh" comes before
    // "ft4" because it is flagged, which also makes it the test selected at the start.
    addReport(QStringLiteral("Thyroid"), at(2025, 3, 1),
              { high(QStringLiteral("tsh")), normal(QStringLiteral("ft4")), high(QStringLiteral("chol")) });
    store->addMedication(ann.id, { .name = QStringLiteral("Thyronorm"), .kind = QStringLiteral("allopathic") });
    store->addMedication(ann.id, { .name = QStringLiteral("Aspirin"), .kind = QStringLiteral("allopathic") });
    store->addCondition(ann.id, QStringLiteral("Hypothyroidism"));
    // One entry has no relation and one has "Mother", so both forms of the row are seen: the
    // condition alone, and "Mother · Thyroid cancer".
    store->addFamilyHistory(ann.id, QStringLiteral("Thyroid disease"), QString());
    store->addFamilyHistory(ann.id, QStringLiteral("Thyroid cancer"), QStringLiteral("Mother"));
    open(QStringLiteral("thyroid"));

    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->title()->text(), QStringLiteral("Thyroid"));
    EXPECT_EQ(linkedCodes(), (QStringList { "tsh", "ft4" }));
    EXPECT_EQ(page->selectedCode(), QStringLiteral("tsh"));
    ASSERT_NE(page->trend(), nullptr);
    EXPECT_EQ(page->trend()->config().parameterCode, QStringLiteral("tsh"));
    EXPECT_TRUE(page->trend()->config().showHistory);

    const QStringList texts = textsOf(page);
    for (const char *expected : {
             "1 high", "1 in range", "Sets the pace of the body's energy use.", "Often checked: TSH · Free T4",
             "Linked tests", "Related in your profile", "Thyronorm", "Hypothyroidism", "Thyroid disease",
             "Mother · Thyroid cancer", "Family history",
         })
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(texts.contains(QStringLiteral("Aspirin")));
    EXPECT_EQ(page->medications().size(), 1);
    expectControlsReachableAndNamed(page, "organ page");
}

TEST_F(OrganPageTest, ASystemTheCatalogueDoesNotListIsTitledWithItsCode)
{
    open(QStringLiteral("liver"));
    EXPECT_EQ(page->title()->text(), QStringLiteral("Liver"));
    QStringList texts = textsOf(page);
    for (const char *expected : { "Not tested yet", "No results linked yet. Add a panel that covers this area.",
                                  "Select a test to see its trend." })
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(texts.contains(QStringLiteral("Related in your profile")));

    // Readings are still linked by their parameter's system when the catalogue has no entry for
    // the system itself.
    addReport(QStringLiteral("Liver"), at(2025, 3, 1), { normal(QStringLiteral("alt")) });
    page->load();
    EXPECT_EQ(linkedCodes(), QStringList { QStringLiteral("alt") });
}

TEST_F(OrganPageTest, TheSelectionFollowsTheLinkedTestsAcrossReloads)
{
    addReport(QStringLiteral("TSH"), at(2025, 3, 1), { high(QStringLiteral("tsh")) });
    const ReportRecord ft4 = addReport(QStringLiteral("FT4"), at(2025, 3, 2), { normal(QStringLiteral("ft4")) });
    open(QStringLiteral("thyroid"));
    // "ft4" is not the default, as the high "tsh" sorts first. If it is still selected after
    // load(), the choice was kept and not made anew.
    page->select(QStringLiteral("ft4"));
    page->load();
    EXPECT_EQ(page->selectedCode(), QStringLiteral("ft4"));

    // This was the only report with "ft4", so the selected code leaves the linked tests. The
    // selection falls back to the first one left, and the trend panel has to follow it.
    store->deleteReport(ft4.id);
    page->load();
    EXPECT_EQ(page->selectedCode(), QStringLiteral("tsh"));
    EXPECT_EQ(page->trend()->config().parameterCode, QStringLiteral("tsh"));
}

TEST_F(OrganPageTest, EntryOpensForTheTestAndNotForAReadingWhoseReportIsGone)
{
    const ReportRecord report = addReport(QStringLiteral("TSH"), at(2025, 3, 1), { high(QStringLiteral("tsh")) });
    open(QStringLiteral("thyroid"));
    // A copy is changed, so the page's own reading keeps its report and can be edited further
    // down.
    ObservationRecord orphan = page->latest().constFirst();
    orphan.reportId = QStringLiteral("gone");
    page->editReading(orphan);
    EXPECT_EQ(top(), nullptr);

    page->editReading(page->latest().constFirst());
    ASSERT_NE(top(), nullptr);
    auto *entry = top()->findChild<ManualPanelScreen *>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->editReport(), report);
    top()->dismiss();
    // Lets pending events run after the dismissal, before the next entry screen is opened and
    // top() is read again.
    QTest::qWait(0);

    page->addReading(QStringLiteral("tsh"));
    ASSERT_NE(top(), nullptr);
    entry = top()->findChild<ManualPanelScreen *>();
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isEditing());
    top()->dismiss();
}

TEST_F(OrganPageTest, AFailedFirstLoadShowsAnEmptyPageNotAnEndlessProgressIndicator)
{
    addReport(QStringLiteral("TSH"), at(2025, 3, 1), { high(QStringLiteral("tsh")) });
    // Set before open(), because the first load happens there. Only the medication read fails, yet
    // the page must show no readings at all, although the "tsh" report is in the store.
    failReadsOf(QStringLiteral("medication"));
    open(QStringLiteral("thyroid"));
    EXPECT_FALSE(page->isLoading());
    EXPECT_TRUE(page->loadFailed());
    EXPECT_TRUE(page->latest().isEmpty());
    EXPECT_TRUE(textsOf(page).contains(QStringLiteral("This area could not be loaded.")));
    EXPECT_EQ(page->title()->text(), QStringLiteral("Thyroid"));
}
