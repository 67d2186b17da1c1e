/*
 * Checks the home screen choices kept per profile: which attention entries and body panels are
 * hidden, and in which order the panels stand. The tests put raw text under a profile's key in a
 * temporary settings file, load it through the prefs types and compare the cleaned result, or save
 * and compare the text. Later tests apply a choice to summaries and map flags, and check the short
 * panel labels.
 */
#include "data/attention_prefs.h"
#include "data/body_panel_prefs.h"
#include "data/organ_summary.h"
#include "platform/preferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

class HomePrefsTest : public ::testing::Test
{
protected:
    HomePrefsTest()
        : preferences(dir.filePath(QStringLiteral("settings.ini")))
    { }

    // Has to stay above preferences: members are built in declaration order, and the settings path
    // comes from this folder. On the way out preferences is destroyed first, while the folder
    // still exists.
    QTemporaryDir dir;
    Preferences preferences;
    // Holds "endocrine" on purpose for the tests below, since the body panels leave that code out.
    const QStringList catalogue { "blood", "endocrine", "heart", "kidney", "liver", "metabolic" };
};

// Unusable entries are dropped one by one, while text that is no JSON array hides nothing. Without
// a profile nothing is hidden either.
TEST_F(HomePrefsTest, AttentionEntriesLoadAsTrimmedCodes)
{
    struct Case
    {
        const char *stored;
        QSet<QString> hidden;
    };
    const QList<Case> cases = {
        { R"([" a ", 3, "", "b", null])", { "a", "b" } },
        { R"({"a": 1})", {} },
        { "not json", {} },
        { "", {} },
    };
    for (const Case &c : cases) {
        preferences.setString(QStringLiteral("attention_hidden_p1"), QLatin1String(c.stored));
        EXPECT_EQ(AttentionPrefs::load(preferences, QStringLiteral("p1")).hidden, c.hidden) << c.stored;
    }
    EXPECT_TRUE(AttentionPrefs::load(preferences, std::nullopt).hidden.isEmpty());

    // A QSet has no fixed order, so saving has to sort for a stable text. The sort is by code
    // unit, which puts "TC" before "hb".
    AttentionPrefs { { "tsh", "TC", "hb" } }.save(preferences, QStringLiteral("p2"));
    EXPECT_EQ(preferences.getString(QStringLiteral("attention_hidden_p2")),
              QStringLiteral(R"(["TC","hb","tsh"])"));
}

// Loading fits the stored choice to the present catalogue. In the first case "liver" and "heart"
// survive from the stored order, then "blood", "kidney" and "metabolic" follow as the catalogue
// has them.
TEST_F(HomePrefsTest, BodyPanelsFitTheStoredChoiceToTheCatalogue)
{
    struct Case
    {
        const char *what;
        const char *stored;
        QStringList order;
        QSet<QString> hidden;
    };
    // The catalogue's own order without "endocrine".
    const QStringList defaults { "blood", "heart", "kidney", "liver", "metabolic" };
    const QList<Case> cases = {
        { "unknown, repeated and endocrine dropped; new systems appended in catalogue order",
          R"({"order": ["liver", "gone", "heart", "liver", "endocrine", 7], "hidden": ["gone", "kidney", "endocrine"]})",
          { "liver", "heart", "blood", "kidney", "metabolic" },
          { "kidney" } },
        { "order alone",
          R"({"order": ["metabolic"]})",
          { "metabolic", "blood", "heart", "kidney", "liver" },
          {} },
        { "members of the wrong kind", R"({"order": "liver", "hidden": {"heart": true}})", defaults, {} },
        { "not an object", R"(["liver"])", defaults, {} },
        { "not JSON", "{", defaults, {} },
    };
    for (const Case &c : cases) {
        preferences.setString(QStringLiteral("body_panel_prefs_p1"), QLatin1String(c.stored));
        const BodyPanelPrefs prefs = BodyPanelPrefs::load(preferences, catalogue, QStringLiteral("p1"));
        EXPECT_EQ(prefs.order, c.order) << c.what;
        EXPECT_EQ(prefs.hidden, c.hidden) << c.what;
    }
    // The profile p1 still has a stored text at this point, but without a profile id the defaults
    // apply.
    EXPECT_EQ(BodyPanelPrefs::load(preferences, catalogue, std::nullopt),
              BodyPanelPrefs::defaultsFromCatalog(catalogue));

    // What the catalogue lost is not written back.
    preferences.setString(QStringLiteral("body_panel_prefs_p1"),
                          QStringLiteral(R"({"hidden": ["gone", "liver", "blood"]})"));
    // Saving writes both members, so the default order appears although only "hidden" was stored.
    // The hidden codes come out sorted.
    BodyPanelPrefs::load(preferences, catalogue, QStringLiteral("p1"))
        .save(preferences, QStringLiteral("p1"));
    EXPECT_EQ(preferences.getString(QStringLiteral("body_panel_prefs_p1")),
              QStringLiteral(
                  R"({"order":["blood","heart","kidney","liver","metabolic"],"hidden":["blood","liver"]})"));
}

TEST_F(HomePrefsTest, SummariesAndMapFollowTheVisibleOrder)
{
    // "heart" is left out of the order, while "lungs" and "brain" are in it without a summary
    // below.
    const BodyPanelPrefs prefs { { "liver", "metabolic", "blood", "kidney", "lungs", "brain" }, { "blood" } };
    EXPECT_EQ(prefs.visibleOrder(), QStringList({ "liver", "metabolic", "kidney", "lungs", "brain" }));

    const QList<OrganSummary> summaries = {
        { "blood", "Blood" }, { "kidney", "Kidney" }, { "liver", "Liver" },
        { "heart", "Heart" }, { "liver", "Liver 2" },
    };
    QStringList names;
    for (const OrganSummary &summary :
         BodyPanelPrefs::applyToSummaries(prefs, summaries, [](const OrganSummary &s) { return s.code; }))
        names.append(summary.name);
    // "liver" occurs twice and the later summary wins. "heart" is dropped because the order does
    // not name it, and "blood" because it is hidden.
    EXPECT_EQ(names, QStringList({ "Liver 2", "Kidney" }));

    OrderedMap<QString, QString> flags;
    for (const char *code : { "endocrine", "blood", "metabolic", "brain", "liver", "kidney" })
        flags.insert(QLatin1String(code), QLatin1String(code));
    QStringList regions;
    for (const auto &[region, code] : BodyPanelPrefs::mapFlags(prefs, flags))
        regions.append(region + QLatin1Char('=') + code);
    // The pairs stand as the flags were inserted, not in the visible order, where liver would
    // lead. "metabolic" is shown on the pancreas. "brain" is visible and flagged but yields no
    // region.
    EXPECT_EQ(regions, QStringList({ "pancreas=metabolic", "liver=liver", "kidney=kidney" }));
}

TEST_F(HomePrefsTest, ShortLabels)
{
    struct Case
    {
        const char *code;
        const char *name;
        const char *label;
    };
    // Some codes have a fixed label that beats the name, as "Kidneys" does. Otherwise the name is
    // cut at "&" or "/" and trimmed; if nothing is left, as with "/ Nerves", the code is the
    // label.
    const QList<Case> cases = {
        { "kidney", "Renal system", "Kidneys" },
        { "pancreas", "", "Metabolic" },
        { "eyes", " Eyes & Vision ", "Eyes" },
        { "skin", "Skin/Hair", "Skin" },
        { "ears", "   ", "ears" },
        { "nerves", "/ Nerves", "nerves" },
        { "gut", "Gut", "Gut" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(BodyPanelPrefs::shortLabel(QLatin1String(c.code), QLatin1String(c.name)),
                  QLatin1String(c.label))
            << c.code;
}

} // namespace
} // namespace corvane
