/*
 * Checks how the store reads panels and parameters from the catalogue: listing, grouping codes by
 * panel, searching, looking up one parameter and its texts. Each test that needs a store first
 * calls useCatalog() with SQL statements, which restarts the store on that data, and then compares
 * what the queries return. The grouping test without catalogue panels also covers the built-in
 * ones, and the last test shows how broken rows are met.
 */
#include "catalog_store_fixture.h"

#include "data/panel_catalog.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using PanelsAndParametersTest = CatalogStoreFixture;

QStringList codesOf(const QList<ParamDef> &params)
{
    QStringList codes;
    for (const ParamDef &param : params)
        codes.append(param.code);
    return codes;
}

// Panels are sorted by name and parameters by their place in the panel. A parameter may belong to
// several panels: "hdl" appears under both Cardiac Risk and Lipid Profile.
TEST_F(PanelsAndParametersTest, PanelsByNameWithTheirKnownParametersInPanelOrder)
{
    useCatalog(kSampleCatalog);
    const QList<PanelDef> panels = store->catalogPanels();

    QStringList names;
    for (const PanelDef &panel : panels)
        names.append(panel.name + QLatin1Char(':') + codesOf(panel.params).join(QLatin1Char(',')));
    // The link to a missing parameter is skipped; a panel left with none is dropped.
    EXPECT_EQ(names,
              QStringList({ "Cardiac Risk:hdl,crp", "Kidney Function Test:urea,creat",
                            "Lipid Profile:tc,ldl,hdl,vldl", "Liver Function Test:alt,ast" }));
    // The positions rest on the name order checked above: 3 is the liver panel, and 2 is the lipid
    // panel with "ldl" second.
    const ParamDef alt = panels.at(3).params.first();
    EXPECT_EQ(alt, (ParamDef { "alt", "Alanine aminotransferase", "U/L", QStringLiteral("ALT") }));
    EXPECT_EQ(panels.at(2).params.at(1).shortName, std::nullopt); // stored as ""
}

// Each code ends up in one group only. A code that several panels share goes to the panel with
// more hits among the given codes, and to the first by name if they are equal.
TEST_F(PanelsAndParametersTest, GroupsCodesByPanel)
{
    useCatalog(kSampleCatalog);
    using Groups = QList<PanelGroup>;
    struct Case
    {
        const char *what;
        QStringList codes;
        Groups groups;
    };
    // In the third case Cardiac Risk hits "hdl" and "crp", and Lipid Profile hits "hdl" and "tc".
    // At two each the name decides, so "hdl" goes to Cardiac Risk and Lipid Profile keeps only
    // "tc". In the second, Lipid Profile has three hits to one and takes them all, listed in panel
    // order rather than as given.
    const QList<Case> cases = {
        { "blanks trimmed, repeats and empties dropped, unknown codes last",
          { " tc ", "tc", "", "xyz" },
          { { "lipid", "Lipid Profile", { "tc" } }, { "other", "Other tests", { "xyz" } } } },
        { "panel order, and a shared code goes to the panel with more hits",
          { "hdl", "tc", "ldl" },
          { { "lipid", "Lipid Profile", { "tc", "ldl", "hdl" } } } },
        { "equal hits: the panel whose name sorts first takes the shared code",
          { "hdl", "crp", "tc" },
          { { "cardiac", "Cardiac Risk", { "hdl", "crp" } }, { "lipid", "Lipid Profile", { "tc" } } } },
        { "one hit each, by panel name",
          { "alt", "urea" },
          { { "kft", "Kidney Function Test", { "urea" } }, { "lft", "Liver Function Test", { "alt" } } } },
        { "codes are exact; leftovers in code-unit order",
          { "b", "Z", "a", "TC" },
          { { "other", "Other tests", { "TC", "Z", "a", "b" } } } },
        { "nothing left", { "", "  " }, {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(store->groupParameterCodesByPanel(c.codes), c.groups) << c.what;
}

// The only panel links to a parameter that does not exist, so it is dropped and the catalogue
// counts as having no panels.
TEST_F(PanelsAndParametersTest, BuiltInPanelsStandInWhenTheCatalogueHasNone)
{
    useCatalog({ "INSERT INTO panel VALUES ('x', 'Panel of nothing')",
                 "INSERT INTO panel_parameter VALUES ('x', 'ghost', 1)" });
    // The listing itself stays empty; only the grouping falls back to the built-in panels. There
    // the thyroid group comes first with two hits, although Complete Blood Count sorts before it
    // by name.
    EXPECT_TRUE(store->catalogPanels().isEmpty());
    EXPECT_EQ(store->groupParameterCodesByPanel({ "tsh", "hb", "ft4" }),
              QList<PanelGroup>({ { "thyroid", "Thyroid Profile", { "tsh", "ft4" } },
                                  { "cbc", "Complete Blood Count", { "hb" } } }));

    // Summed panel by panel, so a parameter found in two panels would count twice.
    qsizetype parameters = 0;
    for (const PanelDef &panel : builtInPanels())
        parameters += panel.params.size();
    EXPECT_EQ(builtInPanels().size(), 9);
    EXPECT_EQ(parameters, 34);
    // Picked by position, so reordering the built-in panels or their parameters breaks this check.
    EXPECT_EQ(builtInPanels().at(5).params.at(2).canonicalUnit, QStringLiteral("mL/min/1.73m\u00b2"));
}

// The query is trimmed and may match anywhere in a field. A blank query finds nothing instead of
// the whole table.
TEST_F(PanelsAndParametersTest, SearchMatchesCodeNameAndShortNameInAnyCase)
{
    useCatalog(kSampleCatalog);
    struct Case
    {
        QString query;
        QStringList codes;
    };
    const QList<Case> cases = {
        { "CHOL", { "hdl", "ldl", "tc", "vldl" } }, // sorted by name
        { " alt ", { "alt" } }, // code and short name
        { "c-REACT", { "crp" } },
        { "hb", { "hb" } },
        { "   ", {} },
        { "zzz", {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(codesOf(store->searchCatalogParameters(c.query)), c.codes) << c.query.toStdString();

    // The short name is kept as stored; a missing unit is empty.
    EXPECT_EQ(store->searchCatalogParameters(QStringLiteral("hb")).first(),
              (ParamDef { "hb", "Haemoglobin", "", QStringLiteral(" HB ") }));
}

// The limit applies before the sort, so names that sort early can be missing from the result.
TEST_F(PanelsAndParametersTest, SearchTakesTheFirstFortyMatchesInTableOrderThenSortsThem)
{
    QStringList rows;
    // Names run against the table order: the first row p0 is "Item 44" and the last, p44, is "Item
    // 00". The first forty rows therefore hold Item 44 down to Item 05. Padding to two digits
    // makes the text order the same as the number order.
    for (int i = 0; i < 45; ++i)
        rows.append(QStringLiteral("('p%1', 'Item %2', NULL, NULL, NULL)")
                        .arg(i)
                        .arg(44 - i, 2, 10, QLatin1Char('0')));
    useCatalog({ "INSERT INTO parameter VALUES " + rows.join(QStringLiteral(", ")) });

    const QList<ParamDef> found = store->searchCatalogParameters(QStringLiteral("item"));
    ASSERT_EQ(found.size(), 40);
    EXPECT_EQ(found.first().name, QStringLiteral("Item 05")); // Item 00 to 04 come too late
    EXPECT_EQ(found.last().name, QStringLiteral("Item 44"));
}

TEST_F(PanelsAndParametersTest, OneParameterDisplayNamesAndTexts)
{
    // The second row has the same code in another language with "x" throughout, so a mix-up of
    // languages would show in the texts below.
    useCatalog(kSampleCatalog
               + QStringList {
                   "INSERT INTO parameter_info (parameter_code, lang, what_it_measures, sources, version) "
                   "VALUES ('tc', 'en', ' Cholesterol in blood. ', '   ', '3'), ('tc', 'fr', 'x', 'x', 'x')",
               });

    EXPECT_EQ(store->catalogParameter(QStringLiteral(" alt ")),
              (ParamDef { "alt", "Alanine aminotransferase", "U/L", QStringLiteral("ALT") }));
    // An unknown code and a blank one both give no value rather than an error.
    EXPECT_EQ(store->catalogParameter(QStringLiteral("zzz")), std::nullopt);
    EXPECT_EQ(store->catalogParameter(QStringLiteral(" ")), std::nullopt);

    // Blank codes vanish and unknown ones stand for themselves, so three codes give two names and
    // the positions no longer match the input.
    EXPECT_EQ(store->parameterDisplayNames({ "", " ldl ", "zzz" }),
              QStringList({ "LDL Cholesterol", "zzz" }));

    const CatalogTexts info = store->parameterInfo(QStringLiteral(" tc "));
    // The row sets only three of the texts, yet all twelve have an entry. A missing or blank text
    // has no value, as "sources" shows.
    ASSERT_EQ(info.size(), 12);
    EXPECT_EQ(info.entries().front().first, QStringLiteral("what_it_measures"));
    EXPECT_EQ(info.value(QStringLiteral("what_it_measures")), QStringLiteral("Cholesterol in blood."));
    EXPECT_EQ(info.value(QStringLiteral("sources")), std::nullopt);
    EXPECT_EQ(info.value(QStringLiteral("version")), QStringLiteral("3"));
    EXPECT_EQ(info.entries().back().first, QStringLiteral("version"));
    // Without a row the result has no entries at all, so isEmpty() tells "no information" from
    // "some texts missing".
    EXPECT_TRUE(store->parameterInfo(QStringLiteral("ldl")).isEmpty());
}

// Trimming happens only for the subtitle; a short name that is blank after it counts as none.
TEST_F(PanelsAndParametersTest, SubtitleIsTheTrimmedShortNameOrTheCode)
{
    EXPECT_EQ((ParamDef { "hb", "Haemoglobin", "", QStringLiteral(" HB ") }).subtitleCode(),
              QStringLiteral("HB"));
    EXPECT_EQ((ParamDef { "hb", "Haemoglobin", "", QStringLiteral("  ") }).subtitleCode(),
              QStringLiteral("hb"));
    EXPECT_EQ((ParamDef { "hb", "Haemoglobin", "", std::nullopt }).subtitleCode(), QStringLiteral("hb"));
}

// The parameter "bad" has no name. One such row makes a whole list throw as soon as it is among
// the results, whereas a display name falls back to the code.
TEST_F(PanelsAndParametersTest, MalformedRowsFailTheListsButNotTheNames)
{
    useCatalog(
        { "INSERT INTO parameter VALUES ('ok', 'Fine', NULL, NULL, NULL), ('bad', NULL, NULL, NULL, NULL)",
          "INSERT INTO panel VALUES ('p', 'P')", "INSERT INTO panel_parameter VALUES ('p', 'bad', 1)" });
    // "b" matches the code "bad", which brings the broken row into the search; "ok" and "Fine" do
    // not contain it.
    EXPECT_THROW(store->searchCatalogParameters(QStringLiteral("b")), RowError);
    EXPECT_THROW(store->catalogPanels(), RowError);
    EXPECT_THROW(store->catalogParameter(QStringLiteral("bad")), RowError);
    EXPECT_EQ(store->parameterDisplayNames({ "bad", "ok" }), QStringList({ "bad", "Fine" }));
}

} // namespace
} // namespace corvane
