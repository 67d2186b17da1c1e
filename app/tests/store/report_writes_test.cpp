/*
 * Checks how LocalStore writes lab reports through addManualPanel, updateManualPanel and
 * deleteReport. The tests write through the store and then look at up to three results: the rows,
 * read back over a connection of their own, the lists the store keeps in memory, and the number of
 * changed notices, counted by a signal spy set up just before the write. Times are compared to the
 * millisecond, which works because the store stamps its rows from the fixture's clock and the
 * tests move that clock by hand.
 */
#include "support/store_fixture.h"

#include "dart_date.h"
#include "data/database.h"
#include "data/store_transaction.h"

#include <QSignalSpy>

namespace corvane {
namespace {

// Gives each test a store that already holds one profile, the owner of most reports written here,
// and helpers that read rows past the store's own lists.
class ReportWritesTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        // An override replaces the base version, so without this call the fixture's own setup
        // would not run, and it has to run before a profile can be added.
        StoreFixture::SetUp();
        profile = addProfile(QStringLiteral("Asha"));
    }

    // Opens a new connection for each query, so a test sees what the store has committed to the
    // file and not what its lists or an open transaction hold.
    QList<DbRow> rows(const QString &sql, const QVariantList &args = {})
    {
        Database db = openUserDb();
        return db.queryRows(sql, args);
    }

    // Reads the row whether or not it is soft-deleted, which lets tests look at the deleted
    // column. An unknown id gives a default DbRow, as QList::value does past the end, and not a
    // failed assertion.
    DbRow observationRow(const QString &id)
    {
        return rows(QStringLiteral("SELECT * FROM observation WHERE id = ?"), { id }).value(0);
    }

    // Counts soft-deleted rows too, as the query has no filter on deleted. A count of 0 therefore
    // means that nothing was ever inserted.
    qint64 count(const QString &table)
    {
        // A table name cannot be bound as a parameter, so it is put into the SQL text; pass only
        // fixed names. The aggregate gives one row even for an empty table, so first() has a row
        // to take.
        return rows(QStringLiteral("SELECT count(*) AS n FROM %1").arg(table))
            .first()
            .integer(QStringLiteral("n"));
    }

    ProfileRecord profile;
    // Local time, the default of this constructor. Expected column values are worked out from it
    // with toEpochMs and not written as numbers, so they hold in whatever time zone the test runs.
    const QDateTime collected = QDateTime(QDate(2024, 3, 1), QTime(8, 30));
};

// All cases write into the same store, one report of one line each, so reports pile up from case
// to case and the checks in the loop have to pick out the newest one.
TEST_F(ReportWritesTest, PanelStoresOneReportAndItsLines)
{
    // One line to store and what its row must hold. A column that a case leaves out of expected is
    // not checked for that case, unless it is in the common list further down.
    struct Case
    {
        const char *name;
        ManualObservationInput line;
        DbRow expected; // the columns that depend on the line
    };
    // Two bands marked safe with a gap between them.
    const QList<RefBand> twoBands
        = { RefBand(QStringLiteral("A"), 0.0, 10.0, true), RefBand(QStringLiteral("B"), 20.0, 30.0, true) };
    // Bands open at both ends, none marked safe. A value of 140 lies in the first band, which has
    // no lower limit, so the row gets a null ref_low, a ref_high of 150 and the flag normal.
    const QList<RefBand> cutOffs = { RefBand(QStringLiteral("Normal"), std::nullopt, 150.0),
                                     RefBand(QStringLiteral("Borderline High"), 150.0, 199.0),
                                     RefBand(QStringLiteral("High"), 200.0, 499.0),
                                     RefBand(QStringLiteral("Very High"), 500.0, std::nullopt) };
    const QVariant null;
    // The flag follows the bands where there are some, not the outer limits drawn from them: 15
    // lies inside 0 to 30 but in the gap between 10 and 20, so it is abnormal, while 25 lies in
    // the second band and is normal. With limits alone, 5.5 against 3.5 to 5.0 is high. "<5" is
    // split into the comparator and the number 5, which is then held against the limit of 10.
    // "Positive" has no number, so it gets no flag although limits are given.
    const Case cases[] = {
        { "limits",
          { .parameterCode = "k",
            .valueReported = "5.5",
            .unitReported = "mmol/L",
            .refLow = 3.5,
            .refHigh = 5.0,
            .source = "manual" },
          { { "comparator", null },
            { "value_num", 5.5 },
            { "value_text", null },
            { "value_canonical", 5.5 },
            { "unit_reported", "mmol/L" },
            { "unit_canonical", "mmol/L" },
            { "ref_low", 3.5 },
            { "ref_high", 5.0 },
            { "ref_bands_json", null },
            { "ref_source", "lab" },
            { "flag", "high" },
            { "flag_source", "computed" } } },
        { "bands without limits",
          { .parameterCode = "tc", .valueReported = "15", .refBands = twoBands, .source = "import" },
          { { "value_num", 15.0 },
            { "unit_reported", null },
            { "ref_low", 0.0 },
            { "ref_high", 30.0 },
            { "ref_bands_json",
              R"([{"label":"A","low":0.0,"high":10.0,"safe":true},{"label":"B","low":20.0,"high":30.0,"safe":true}])" },
            { "ref_source", "lab" },
            { "flag", "abnormal" },
            { "flag_source", "computed" },
            { "source", "import" } } },
        { "a given limit is kept beside the bands",
          { .parameterCode = "tc",
            .valueReported = "25",
            .refLow = 22.0,
            .refBands = twoBands,
            .source = "manual" },
          { { "ref_low", 22.0 }, { "ref_high", 30.0 }, { "flag", "normal" } } },
        // The normal band is the range: a normal value is never flagged by it.
        { "a cut-off band list",
          { .parameterCode = "tg", .valueReported = "140", .refBands = cutOffs, .source = "import" },
          { { "ref_low", null }, { "ref_high", 150.0 }, { "ref_source", "lab" }, { "flag", "normal" } } },
        { "no limits and no bands",
          { .parameterCode = "hb", .valueReported = "12", .source = "manual" },
          { { "value_num", 12.0 },
            { "ref_low", null },
            { "ref_high", null },
            { "ref_source", "none" },
            { "flag", null },
            { "flag_source", null } } },
        { "comparator",
          { .parameterCode = "crp", .valueReported = "<5", .refHigh = 10.0, .source = "manual" },
          { { "value_reported", "<5" },
            { "comparator", "<" },
            { "value_num", 5.0 },
            { "value_text", null },
            { "flag", "normal" } } },
        { "text value",
          { .parameterCode = "u_blood",
            .valueReported = "Positive",
            .refLow = 0.0,
            .refHigh = 1.0,
            .source = "manual" },
          { { "value_num", null },
            { "value_text", "Positive" },
            { "value_canonical", null },
            { "ref_source", "lab" },
            { "flag", null },
            { "flag_source", null } } },
        // The report's own flag is stored as printed, with or without limits.
        { "a printed flag, no limits",
          { .parameterCode = "tp",
            .valueReported = "5.5",
            .unitReported = "g/dL",
            .flag = ObservationFlag::low,
            .source = "manual" },
          { { "value_num", 5.5 }, { "ref_low", null }, { "ref_high", null }, { "ref_source", "none" }, { "flag", "low" } } },
        { "a printed flag over the one the limits give",
          { .parameterCode = "k",
            .valueReported = "6.8",
            .refLow = 3.5,
            .refHigh = 5.1,
            .flag = ObservationFlag::criticalHigh,
            .source = "manual" },
          { { "ref_low", 3.5 }, { "ref_high", 5.1 }, { "ref_source", "lab" }, { "flag", "critical_high" } } },
        { "external id",
          { .parameterCode = "hb", .valueReported = "12", .externalId = "remote-1", .source = "sync" },
          { { "external_id", "remote-1" }, { "source", "sync" } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The hlc expected below is the current time with a counter of 0, so every case writes at
        // a millisecond of its own.
        clock.advanceMs(1000);
        QSignalSpy changed(store.get(), &LocalStore::changed);
        const std::optional<ReportRecord> report
            = store->addManualPanel(collected, profile.id, QStringLiteral("Panel"), { c.line });
        // An assertion that ends the test, since the lines below dereference the optional.
        ASSERT_TRUE(report);
        // One notice for the whole panel, although both a report and an observation are written.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(report->title, QStringLiteral("Panel"));
        EXPECT_EQ(report->collectedAt, collected);

        // Every case uses the same collection time, so the reading written last is expected at the
        // end of the list. The check of reportId confirms that it is the one from this case.
        const ObservationRecord &stored = store->observations().last();
        EXPECT_EQ(stored.reportId, report->id);
        const DbRow row = observationRow(stored.id);
        // Walks the expected columns, not those of the row, so a case states only what its line
        // decides.
        for (qsizetype i = 0; i < c.expected.size(); ++i) {
            const QString column = c.expected.columns().at(i);
            EXPECT_EQ(row.value(column), c.expected.values().at(i)) << column.toStdString();
        }
        const qint64 now = clock.nowMs();
        // Columns that must come out the same whatever the line holds. Only the first element
        // names its type: nested braces take no part in deducing the type of the list, and the
        // later ones are converted to that pair.
        for (const auto &[column, value] : { std::pair<QString, QVariant> { "profile_id", profile.id },
                                             { "observed_at", toEpochMs(collected) },
                                             { "verified", 1 },
                                             { "ocr_confidence", null },
                                             { "ref_text", null },
                                             { "group_id", null },
                                             { "note", null },
                                             { "created_at", now },
                                             { "updated_at", now },
                                             { "hlc", QString(QString::number(now) + "-0-local") },
                                             { "deleted", 0 } }) {
            EXPECT_EQ(row.value(column), value) << column.toStdString();
        }
    }

    // The report of the first case, by insertion order. Its call passed neither an id nor a
    // source, so this also pins the source a report gets by default.
    const DbRow report = rows(QStringLiteral("SELECT * FROM report ORDER BY rowid LIMIT 1")).first();
    for (const auto &[column, value] : { std::pair<QString, QVariant> { "profile_id", profile.id },
                                         { "title", "Panel" },
                                         { "source", "manual" },
                                         { "status", "verified" },
                                         { "lab_id", QVariant() },
                                         { "reported_at", QVariant() },
                                         { "collected_at", toEpochMs(collected) } }) {
        EXPECT_EQ(report.value(column), value) << column.toStdString();
    }
}

TEST_F(ReportWritesTest, LinesWithStoredExternalIdsAreSkipped)
{
    ManualObservationInput known = line(QStringLiteral("hb"), QStringLiteral("12"));
    known.externalId = QStringLiteral("remote-1");
    ASSERT_TRUE(store->addManualPanel(collected, profile.id, QStringLiteral("First"), { known }));
    // Another code under the same external id. It must be skipped as well, which shows that lines
    // are matched by external id and not by parameter code.
    ManualObservationInput alsoKnown = known;
    alsoKnown.parameterCode = QStringLiteral("tsh");

    QSignalSpy changed(store.get(), &LocalStore::changed);
    // With every line skipped there is nothing to store, so the result is empty, and no report
    // without readings is left behind under the given id.
    EXPECT_FALSE(store->addManualPanel(collected, profile.id, QStringLiteral("Again"), { known, alsoKnown },
                                       QStringLiteral("synced-report"), QStringLiteral("sync")));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(count(QStringLiteral("report")), 1);
    EXPECT_EQ(count(QStringLiteral("observation")), 1);

    // A new line is stored, twice when given twice; an empty external id is none.
    ManualObservationInput fresh = line(QStringLiteral("glu"), QStringLiteral("90"));
    fresh.externalId = QString();
    // Of three lines the known one is dropped and both copies of the fresh one stay, hence the two
    // rows expected below. The report takes the id it was given.
    const auto report
        = store->addManualPanel(collected, profile.id, QStringLiteral("Mixed"), { known, fresh, fresh },
                                QStringLiteral("synced-report"), QStringLiteral("sync"));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->id, QStringLiteral("synced-report"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT parameter_code FROM observation WHERE report_id = 'synced-report'"))
                  .size(),
              2);
}

TEST_F(ReportWritesTest, PanelForAnUnknownProfileWritesNothing)
{
    QSignalSpy changed(store.get(), &LocalStore::changed);
    // The call must fail as a whole: the checks after it find no report row, no observation row
    // and no notice, so listeners never hear of a write that did not last.
    EXPECT_THROW(store->addManualPanel(collected, QStringLiteral("nobody"), QStringLiteral("T"),
                                       { line(QStringLiteral("hb"), QStringLiteral("12")) }),
                 DatabaseError);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(count(QStringLiteral("report")), 0);
    EXPECT_EQ(count(QStringLiteral("observation")), 0);
}

// The listener runs inside addManualPanel, while changed is being emitted, so the report is
// already gone when the call returns. The result must therefore not depend on finding the report
// in the lists.
TEST_F(ReportWritesTest, PanelIsReturnedEvenWhenAListenerRemovedItAlready)
{
    bool deleting = false;
    QObject::connect(store.get(), &LocalStore::changed, store.get(), [&] {
        // deleteReport emits changed too and so enters this listener again. The flag is set before
        // the deletion, which stops the second entry from deleting anything.
        if (deleting || store->reports().isEmpty())
            return;
        deleting = true;
        store->deleteReport(store->reports().first().id);
    });
    const auto report
        = store->addManualPanel(collected, profile.id, QStringLiteral("Brief"),
                                { line(QStringLiteral("hb"), QStringLiteral("12")) }, QStringLiteral("r-1"));
    ASSERT_TRUE(report);
    EXPECT_TRUE(store->reports().isEmpty());
    // Compares the whole record; members not named here must have their default values.
    EXPECT_EQ(
        *report,
        (ReportRecord { .id = "r-1", .profileId = profile.id, .title = "Brief", .collectedAt = collected }));
}

// A new report is read alone and put into the lists, not every row again:
// the lists end as a whole reload reads them, wherever its time falls, with
// readings of the same time, several reports in one transaction, and a
// write in the transaction that needs a whole reload.
TEST_F(ReportWritesTest, ANewReportTakenIntoTheListsLeavesThemAsAWholeReloadReadsThem)
{
    // A second profile, so that new reports also have to find their place among those of someone
    // else.
    const ProfileRecord other = addProfile(QStringLiteral("Ben"));
    const QDateTime march = collected;
    const QDateTime may = march.addMonths(2);
    store->addManualPanel(march, profile.id, QStringLiteral("March"),
                          { line(QStringLiteral("hb"), QStringLiteral("12")), line(QStringLiteral("tsh"), "2") });
    store->addManualPanel(may, other.id, QStringLiteral("May"), { line(QStringLiteral("hb"), QStringLiteral("14")) });

    // Reads the lists afresh with the store's own query and leaves the lists in memory alone, so
    // the two can be compared.
    const auto wholeReload = [this] { return LocalStore::readLists(store->db(), store->listsQuery()); };
    // Lists compare element by element, so a right set of records in the wrong order fails too.
    const auto expectAsReloaded = [&](const char *step) {
        const StoreLists read = wholeReload();
        EXPECT_TRUE(store->reports() == read.reports) << step;
        EXPECT_TRUE(store->observations() == read.observations) << step;
        EXPECT_TRUE(store->profiles() == read.profiles) << step;
    };
    // The height reading makes each write touch the profile as well, since the profile shows the
    // newest height. That is why the profiles are compared along with the reports and readings.
    const QList<ManualObservationInput> lines { line(QStringLiteral("hb"), QStringLiteral("13")),
                                                line(QStringLiteral("height"), QStringLiteral("171"), "cm"),
                                                line(QStringLiteral("glu"), QStringLiteral("90")) };
    // The steps build on each other: each writes into the lists the earlier ones left. With
    // reports on 1 March and 1 May 2024 to begin with, the first four fall on 2 May, 4 March, 1
    // March 2023 and again 1 March 2024, so the new report goes to the end in time, between
    // others, before all of them, and beside one of equal time.
    const struct
    {
        const char *step;
        std::function<void()> write;
        // Expected changed signals for the step. It is 1 for the transactions too, since their
        // notices are joined into one.
        int notices;
    } steps[] = {
        { "newest", [&] { store->addManualPanel(may.addDays(1), profile.id, "June", lines); }, 1 },
        { "between", [&] { store->addManualPanel(march.addDays(3), other.id, "April", lines); }, 1 },
        { "oldest", [&] { store->addManualPanel(march.addYears(-1), profile.id, "Old", lines); }, 1 },
        { "at the time of others", [&] { store->addManualPanel(march, profile.id, "Same", lines); }, 1 },
        { "two in a transaction",
          [&] {
              inStoreTransaction(*store, [&] {
                  store->addManualPanel(may, other.id, "First", lines);
                  store->addManualPanel(march, profile.id, "Second", lines);
              });
          },
          1 },
        { "with a deletion in the transaction",
          [&] {
              // The deletion stands between two additions, so neither the report added before it
              // nor the one added after it may be lost or taken in twice when the lists are
              // brought up to date.
              inStoreTransaction(*store, [&] {
                  store->addManualPanel(may, profile.id, "Kept", lines);
                  store->deleteReport(store->reports().first().id);
                  store->addManualPanel(march, other.id, "After", lines);
              });
          },
          1 },
    };
    for (const auto &s : steps) {
        QSignalSpy changed(store.get(), &LocalStore::changed);
        const quint64 generation = store->listsGeneration();
        s.write();
        EXPECT_EQ(changed.count(), s.notices) << s.step;
        // The generation must move on with every step, so that a holder of an older number can
        // tell that the lists have changed.
        EXPECT_GT(store->listsGeneration(), generation) << s.step;
        expectAsReloaded(s.step);
    }
    // The newest height reading reached the profile, as after a reload.
    EXPECT_EQ(store->profiles().first().heightCm, 171.0);
}

// Lines are matched to stored readings by parameter code. Of hb, tsh, glu and glu, the rewrite
// names hb and glu once each and adds k: two rows are updated, tsh is deleted, one glu is left as
// it was and k is inserted.
TEST_F(ReportWritesTest, RewriteWithASubsetUpdatesInPlaceDeletesTheRestAndAddsNewCodes)
{
    const auto report = store->addManualPanel(
        collected, profile.id, QStringLiteral("Panel"),
        { line("hb", "12", "g/dL"), line("tsh", "2.1"), line("glu", "90"), line("glu", "95") }, std::nullopt,
        QStringLiteral("import"));
    ASSERT_TRUE(report);
    // Keeps a list for each code because glu occurs twice. Its ids stand in list order, 90 first
    // and 95 second, and the checks on glu below rely on that.
    QHash<QString, QStringList> idsByCode;
    for (const ObservationRecord &observation : store->observations())
        idsByCode[observation.parameterCode].append(observation.id);
    // Taken before the clock moves on, so a kept created_at can be told from an updated_at that is
    // 5000 ms later.
    const qint64 created = clock.nowMs();

    clock.advanceMs(5000);
    const QDateTime moved = collected.addDays(1);
    ManualObservationInput hb = line("hb", "13.5", "g/dL");
    hb.refLow = 13.0;
    hb.refHigh = 17.0;
    ManualObservationInput fresh = line("k", "4.0");
    fresh.source = QStringLiteral("import");
    // Neither this id nor the import source set above may reach the row: a line added by a rewrite
    // is stored as manual and without an external id.
    fresh.externalId = QStringLiteral("ignored");
    QSignalSpy changed(store.get(), &LocalStore::changed);
    store->updateManualPanel(moved, report->id, { hb, line("glu", "101"), fresh });
    EXPECT_EQ(changed.count(), 1);

    // Looked up by the id from before the rewrite, which proves that the row was changed in place
    // and not replaced.
    const DbRow hbRow = observationRow(idsByCode["hb"].first());
    EXPECT_EQ(hbRow.value("value_reported"), QStringLiteral("13.5"));
    EXPECT_EQ(hbRow.value("ref_source"), QStringLiteral("lab"));
    EXPECT_EQ(hbRow.value("flag"), QStringLiteral("normal"));
    EXPECT_EQ(hbRow.value("observed_at"), toEpochMs(moved));
    EXPECT_EQ(hbRow.value("created_at"), created);
    EXPECT_EQ(hbRow.value("updated_at"), clock.nowMs());
    // The row is still there, only marked as deleted.
    EXPECT_EQ(observationRow(idsByCode["tsh"].first()).value("deleted"), 1);
    // Of two readings of one code the later one is rewritten.
    EXPECT_EQ(observationRow(idsByCode["glu"].at(0)).value("value_reported"), QStringLiteral("90"));
    // The reading that the rewrite did not name keeps its old time as well, although its report
    // has moved by a day.
    EXPECT_EQ(observationRow(idsByCode["glu"].at(0)).value("observed_at"), toEpochMs(collected));
    EXPECT_EQ(observationRow(idsByCode["glu"].at(1)).value("value_reported"), QStringLiteral("101"));

    const QList<DbRow> added = rows(QStringLiteral("SELECT * FROM observation WHERE parameter_code = 'k'"));
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().value("source"), QStringLiteral("manual"));
    EXPECT_EQ(added.first().value("external_id"), QVariant());
    EXPECT_EQ(added.first().value("report_id"), report->id);

    const DbRow reportRow = rows(QStringLiteral("SELECT * FROM report")).first();
    EXPECT_EQ(reportRow.value("collected_at"), toEpochMs(moved));
    EXPECT_EQ(reportRow.value("title"), QStringLiteral("Panel"));
    // A rewrite moves the collection time but leaves the title and the source the report was
    // created with.
    EXPECT_EQ(reportRow.value("source"), QStringLiteral("import"));
    EXPECT_EQ(store->reports().first().collectedAt, moved);

    QStringList live;
    for (const ObservationRecord &observation : store->observations())
        live.append(observation.parameterCode + "=" + observation.valueReported);
    // Sorted as text, so the order in the store does not matter here. This puts glu=101 before
    // glu=90, because the character 1 comes before 9.
    live.sort();
    EXPECT_EQ(live, QStringList({ "glu=101", "glu=90", "hb=13.5", "k=4.0" }));
}

TEST_F(ReportWritesTest, RewriteStoresAPrintedFlagAndALineWithoutOneIsFlaggedByItsLimits)
{
    const auto report = store->addManualPanel(collected, profile.id, QStringLiteral("Panel"),
                                              { line("tsh", "2.1"), line("k", "4.0") });
    ASSERT_TRUE(report);
    QHash<QString, QString> idOf;
    for (const ObservationRecord &observation : store->observations())
        idOf.insert(observation.parameterCode, observation.id);

    // A flag without limits: the flag is stored as given, while ref_source stays none because
    // there is no range behind it.
    ManualObservationInput tsh = line("tsh", "7.9", "uIU/mL");
    tsh.flag = ObservationFlag::high;
    // Limits without a flag: 5.3 is above 5.1, so high is worked out from them.
    ManualObservationInput k = line("k", "5.3", "mmol/L");
    k.refLow = 3.5;
    k.refHigh = 5.1;
    // A code the panel did not have, so this line goes through the insert and not the update. By
    // its limits 131 would only be low, being under 135, but the given critical_low has to win
    // there too.
    ManualObservationInput na = line("na", "131", "mmol/L");
    na.refLow = 135.0;
    na.refHigh = 145.0;
    na.flag = ObservationFlag::criticalLow;
    store->updateManualPanel(collected, report->id, { tsh, k, na });

    EXPECT_EQ(observationRow(idOf["tsh"]).value("flag"), QStringLiteral("high"));
    EXPECT_EQ(observationRow(idOf["tsh"]).value("ref_source"), QStringLiteral("none"));
    EXPECT_EQ(observationRow(idOf["k"]).value("flag"), QStringLiteral("high"));
    const QList<DbRow> added = rows(QStringLiteral("SELECT * FROM observation WHERE parameter_code = 'na'"));
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().value("flag"), QStringLiteral("critical_low"));
    EXPECT_EQ(added.first().value("ref_low"), 135.0);
}

TEST_F(ReportWritesTest, RewriteOfAMissingReportFails)
{
    const auto report = store->addManualPanel(collected, profile.id, "T", { line("hb", "12") });
    store->deleteReport(report->id);
    // The first id belongs to a row that still exists but is soft-deleted, the second to none at
    // all. Both must give the same error, so the search for the report has to heed the deleted
    // mark.
    for (const QString &id : { report->id, QStringLiteral("nobody") }) {
        EXPECT_EQ(stateErrorOf([&] { store->updateManualPanel(collected, id, { line("hb", "13") }); }),
                  QStringLiteral("Report not found"));
    }
    EXPECT_EQ(rows("SELECT * FROM observation WHERE value_reported = '13'").size(), 0);
}

TEST_F(ReportWritesTest, DeleteSoftDeletesTheReportItsReadingsAndItsReportAttachments)
{
    const auto report
        = store->addManualPanel(collected, profile.id, "T", { line("hb", "12"), line("tsh", "2") });
    const auto other = store->addManualPanel(collected, profile.id, "U", { line("hb", "11") });
    store->addAttachmentBytes("pdf", "report", report->id, "application/pdf", "a.pdf");
    // The same owner id under another owner type. It must survive, so the deletion has to match
    // the type as well as the id; the third file covers the opposite case, the right type with
    // another id.
    store->addAttachmentBytes("pdf", "visit", report->id, "application/pdf", "b.pdf");
    store->addAttachmentBytes("pdf", "report", other->id, "application/pdf", "c.pdf");

    QSignalSpy changed(store.get(), &LocalStore::changed);
    store->deleteReport(report->id);
    // The report, its two readings and its attachment go in one change with one notice.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store->reports(), QList<ReportRecord>({ *other }));
    EXPECT_EQ(store->observations().size(), 1);
    QStringList deletedFiles;
    for (const DbRow &row : rows("SELECT file_name FROM attachment WHERE deleted = 1"))
        deletedFiles.append(row.text("file_name"));
    EXPECT_EQ(deletedFiles, QStringList({ "a.pdf" }));

    // An unknown id is no error here, unlike in updateManualPanel, and the call still sends its
    // notice, which makes two in all.
    store->deleteReport(QStringLiteral("nobody"));
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
} // namespace corvane
