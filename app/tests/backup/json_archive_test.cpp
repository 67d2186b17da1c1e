/*
 * Checks the JSON archive and the CSV export by filling a store, turning it into text or a file,
 * and for JSON reading it back into the same store. The layout tests work on the text itself,
 * since key order and number format would be lost in parsing. The restore tests show that an
 * import replaces what the store holds, gives the profiles new ids and ties reports to them
 * through the ids in the archive. An archive that is refused must change nothing.
 */
#include "support/store_fixture.h"

#include "data/json_archive.h"
#include "data/observations_csv.h"
#include "state_error.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace corvane {
namespace {

// The member names at one indentation level of indented JSON, in file order.
QStringList keysAtIndent(const QString &text, int indent)
{
    QStringList keys;
    // The quote must follow directly after the given number of spaces, so deeper lines do not
    // match, and the multiline option lets ^ match at each line. Objects on the same level run
    // together in the result, so callers cut out their part with mid(). Names with digits or
    // capitals are passed over.
    const QRegularExpression member(QStringLiteral("^ {%1}\"([a-z_]+)\": ").arg(indent),
                                    QRegularExpression::MultilineOption);
    for (auto it = member.globalMatch(text); it.hasNext();)
        keys.append(it.next().captured(1));
    return keys;
}

// A file that cannot be opened gives an empty array, which then fails the caller's comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class JsonArchiveTest : public StoreFixture
{
protected:
    ReportRecord addReport(const QString &profileId, const QString &title, const QDateTime &at)
    {
        // One line has a range with a whole number, 4, and a fraction, 12.25; the GLU line has
        // none. Each call therefore adds one report with two observations, which the counts in the
        // tests rely on.
        ManualObservationInput hgb
            = line(QStringLiteral("HGB"), QStringLiteral("13.5"), QStringLiteral("g/dL"));
        hgb.refLow = 4;
        hgb.refHigh = 12.25;
        return *store->addManualPanel(at, profileId, title,
                                      { hgb, line(QStringLiteral("GLU"), QStringLiteral("90")) });
    }

    // Lists owner and title in the store's order, so two calls can be compared to see whether an
    // import changed anything.
    QStringList reportTitles() const
    {
        QStringList titles;
        for (const ReportRecord &report : store->reports())
            titles.append(report.profileId + QLatin1Char(':') + report.title);
        return titles;
    }
};

TEST_F(JsonArchiveTest, TheArchiveKeepsItsKeyOrderAndWritesRealsWithAFraction)
{
    const QString empty = jsonArchiveText(*store);
    EXPECT_EQ(keysAtIndent(empty, 2),
              (QStringList { QStringLiteral("exported_at"), QStringLiteral("format"),
                             QStringLiteral("active_profile_id"), QStringLiteral("profiles"),
                             QStringLiteral("reports"), QStringLiteral("observations") }));

    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    addReport(alice.id, QStringLiteral("Blood"), clock.now());
    const QString text = jsonArchiveText(*store);
    // With an active profile its history lists are there, even when empty.
    EXPECT_EQ(keysAtIndent(text, 2).mid(6),
              (QStringList { QStringLiteral("conditions"), QStringLiteral("medications"),
                             QStringLiteral("allergies") }));
    // Indentation 6 holds the members of the objects in the top-level lists. The first nine belong
    // to the one profile and the one report, and the next 13 to the first observation. A member
    // added to a profile or report shifts this offset.
    EXPECT_EQ(keysAtIndent(text, 6).mid(5 + 4, 13),
              (QStringList { QStringLiteral("id"), QStringLiteral("profile_id"), QStringLiteral("report_id"),
                             QStringLiteral("parameter_code"), QStringLiteral("parameter_name"),
                             QStringLiteral("observed_at"), QStringLiteral("value_reported"),
                             QStringLiteral("unit_reported"), QStringLiteral("value_num"),
                             QStringLiteral("ref_low"), QStringLiteral("ref_high"),
                             QStringLiteral("ref_bands_json"), QStringLiteral("flag") }));
    // Qt's own JSON writer would put a whole number out as 4, so this fails if the archive goes
    // through it unchanged.
    EXPECT_TRUE(text.contains(QStringLiteral("\"ref_low\": 4.0,")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"collected_at\": \"2024-03-11T09:00:00.000\"")));

    const QString path = exportJsonArchive(*store);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("lumenary-export-%1.json").arg(clock.nowMs()));
    EXPECT_FALSE(QFileInfo(path).permissions().testAnyFlags(QFile::ReadOther | QFile::ReadGroup));
    // The comparison starts at "format" to leave out exported_at, which comes before it. Both
    // texts are cut at the position found in the first, so the time stamp must have the same
    // length in both.
    EXPECT_EQ(QString::fromUtf8(readFile(path)).mid(text.indexOf(QStringLiteral("\"format\""))),
              text.mid(text.indexOf(QStringLiteral("\"format\""))));
    QFile::remove(path);
}

TEST_F(JsonArchiveTest, CsvQuotesOnlyCommasQuotesAndLineFeeds)
{
    // Holds the awkward cases in one row: a comma and quotes in the name, a leading space and a
    // carriage return in the value, a line feed in the unit, and no report id or upper limit.
    ObservationRecord observation {
        .id = QStringLiteral("o1"),
        .profileId = QStringLiteral("p1"),
        .reportId = {},
        .parameterCode = QStringLiteral("HGB"),
        .parameterName = QStringLiteral("Hb, \"total\""),
        .observedAt = QDateTime(QDate(2024, 3, 11), QTime(9, 5, 7, 250)),
        .valueReported = QStringLiteral(" 13\r5"),
        .unitReported = QStringLiteral("g\ndL"),
        .refLow = 4.0,
        .refHigh = std::nullopt,
        .flag = ObservationFlag::high,
    };
    // The name and the unit are quoted, with inner quotes doubled. The value stays bare despite
    // its space and carriage return, and missing fields become empty cells.
    EXPECT_EQ(
        observationsCsvText({ observation }),
        QStringLiteral("profile_id,report_id,parameter_code,parameter_name,observed_at,value,unit,ref_low,"
                       "ref_high,flag\n"
                       "p1,,HGB,\"Hb, \"\"total\"\"\",2024-03-11T09:05:07.250, 13\r5,\"g\ndL\",4.0,,high\n"));

    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    addReport(alice.id, QStringLiteral("Blood"), clock.now());
    const QString path = exportObservationsCsv(*store);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("lumenary-observations-%1.csv").arg(clock.nowMs()));
    const QByteArray bytes = readFile(path);
    EXPECT_TRUE(bytes.startsWith("profile_id,"));
    // The header and the two observations of the report, each ended by a line feed.
    EXPECT_EQ(bytes.count('\n'), 3);
    QFile::remove(path);
}

TEST_F(JsonArchiveTest, RestoreRebuildsProfilesAndReportsWithNewIds)
{
    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    // Set so that the check after the import can show that the blood group does not come back from
    // an archive.
    store->updateProfile(alice.id, std::nullopt, { .bloodGroup = QStringLiteral("A+") });
    const ProfileRecord bob = addProfile(QStringLiteral("Bob"));
    const QDateTime march(QDate(2024, 3, 1), QTime(8, 30));
    addReport(alice.id, QStringLiteral("Blood"), march);
    addReport(bob.id, QStringLiteral("Lipids"), march.addDays(2));
    store->addNote(
        alice.id,
        { .title = QStringLiteral("n"), .body = QStringLiteral("b"), .whenKind = QStringLiteral("none") });
    const QString archive = jsonArchiveText(*store);

    // Goes into the store that still holds the originals: two profiles afterwards, not four, mean
    // that the old ones were replaced.
    importFromExportJson(*store, archive);
    ASSERT_EQ(store->profiles().size(), 2);
    const ProfileRecord &alice2 = store->profiles().at(0);
    const ProfileRecord &bob2 = store->profiles().at(1);
    EXPECT_NE(alice2.id, alice.id);
    EXPECT_EQ(alice2.name, QStringLiteral("Alice"));
    EXPECT_EQ(alice2.bloodGroup, std::nullopt);
    EXPECT_EQ(store->activeProfileId(), alice2.id);
    EXPECT_EQ(reportTitles(),
              (QStringList { alice2.id + QStringLiteral(":Blood"), bob2.id + QStringLiteral(":Lipids") }));
    EXPECT_EQ(store->reports().first().collectedAt, march);
    ASSERT_EQ(store->observations().size(), 4);
    EXPECT_EQ(store->observations().first().observedAt, march);
    EXPECT_EQ(store->observations().first().refLow, 4.0);
    // Asks under the old id, to show that the notes of the replaced profile are gone too.
    EXPECT_TRUE(store->listNotes(alice.id).isEmpty());
}

TEST_F(JsonArchiveTest, ABadArchiveLeavesTheVaultUntouched)
{
    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    addReport(alice.id, QStringLiteral("Blood"), clock.now());
    const QStringList before = reportTitles();

    QJsonObject archive = QJsonDocument::fromJson(jsonArchiveText(*store).toUtf8()).object();
    QJsonArray observations = archive.value(QStringLiteral("observations")).toArray();
    QJsonObject damaged = observations.last().toObject();
    // Only the last observation is damaged. The report and the line before it are valid, so an
    // import that wrote as it read would already have changed the store when it failed.
    damaged.remove(QStringLiteral("value_reported"));
    // Qt's JSON values are copies, so the changed object has to be put back into the array, and
    // the array into the archive.
    observations.replace(observations.size() - 1, damaged);
    archive.insert(QStringLiteral("observations"), observations);
    const QString damagedText = QString::fromUtf8(QJsonDocument(archive).toJson());

    const struct
    {
        const char *name;
        QString text;
        QString message; // empty: any sentence
    } cases[] = {
        { "not JSON", QStringLiteral("lumenary"), QStringLiteral("Not a Corvane export") },
        { "a backup envelope", QStringLiteral("{\"format\":\"lumenary-lmbak-v1\",\"payload\":\"x\"}"),
          QStringLiteral("Not a Corvane export") },
        { "an observation without its value", damagedText, {} },
        { "a profile that is not an object",
          QStringLiteral("{\"format\":\"lumenary-export-v1\",\"profiles\":[\"Alice\"]}"),
          {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = stateErrorOf([&] { importFromExportJson(*store, c.text); });
        EXPECT_FALSE(message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(message, c.message);
        }
        // The cases share one store and run in turn, so this is checked after each of them and a
        // change is reported under the case that made it.
        EXPECT_EQ(reportTitles(), before);
        EXPECT_EQ(store->observations().size(), 2);
    }
}

TEST_F(JsonArchiveTest, EachArchiveProfileKeepsItsOwnReports)
{
    // Both profiles have the same name, so reports can only be told apart by profile id. The gaps
    // are deliberate: r1 has no title, r2 to r4 have no date, r3 names an unknown profile, r4 has
    // no observations, and the first profile has no relation.
    const QString archive = QStringLiteral(R"({"format":"lumenary-export-v1",
        "profiles":[{"id":"a","name":"Sam"},{"id":"b","name":"Sam","relation":"child"}],
        "reports":[{"id":"r1","profile_id":"a","collected_at":"2024-02-01T10:00:00"},
                   {"id":"r2","profile_id":"b","title":"Kid"},
                   {"id":"r3","profile_id":"nobody","title":"Stray"},
                   {"id":"r4","profile_id":"a","title":"Empty"}],
        "observations":[{"report_id":"r1","parameter_code":"HGB","value_reported":"13"},
                        {"report_id":"r2","parameter_code":"HGB","value_reported":"11"},
                        {"report_id":"r3","parameter_code":"GLU","value_reported":"90"}]})");
    addProfile(QStringLiteral("Old"));
    importFromExportJson(*store, archive);

    ASSERT_EQ(store->profiles().size(), 2);
    const QString first = store->profiles().at(0).id;
    const QString second = store->profiles().at(1).id;
    EXPECT_EQ(store->profiles().at(0).relation, QStringLiteral("self"));
    // The stray report goes to the active profile, the first restored; the one without lines is dropped.
    QStringList titles = reportTitles();
    // Sorted on both sides because the order of the reports is not what this test fixes.
    titles.sort();
    QStringList expected { first + QStringLiteral(":Restored report"), second + QStringLiteral(":Kid"),
                           first + QStringLiteral(":Stray") };
    expected.sort();
    EXPECT_EQ(titles, expected);

    // The format name alone makes a valid archive. Unlike a damaged one it is accepted, and it
    // empties the store and leaves no active profile.
    importFromExportJson(*store, QStringLiteral("{\"format\":\"lumenary-export-v1\"}"));
    EXPECT_TRUE(store->profiles().isEmpty());
    EXPECT_TRUE(store->reports().isEmpty());
    EXPECT_EQ(store->activeProfileId(), std::nullopt);
}

} // namespace
} // namespace corvane
