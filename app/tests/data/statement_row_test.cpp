#include "data/db_query.h"
#include "data/record_row_readers.h"
#include "data/ref_bands_memo.h"
#include "data/statement_row.h"
#include "data/text_interner.h"

#include <QHash>

#include <gtest/gtest.h>

#include <variant>

using namespace corvane;

namespace {

// A record, or the message of the RowError its row throws.
template<typename Record> using Outcome = std::variant<Record, std::string>;

template<typename Record, typename Read> Outcome<Record> outcomeOf(Read read)
{
    try {
        return read();
    } catch (const RowError &error) {
        return std::string(error.what());
    }
}

// Columns without a declared type keep whatever kind a row was given, as a
// row written by another device or an older build may.
Database tableOfRows(const QString &table, const QString &columns, const QList<QVariantList> &rows)
{
    Database db = Database::open(QStringLiteral(":memory:"));
    db.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns));
    const QString marks = QStringLiteral("?,").repeated(rows.first().size()).chopped(1);
    for (const QVariantList &row : rows)
        db.execute(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks), row);
    return db;
}

// Each row of sql read both ways: into a DbRow then fromRow, and straight
// from the statement; the outcomes, row by row.
template<typename Record, typename FromDbRow, typename MakeFast>
void expectSameOutcomes(Database &db, const QString &sql, FromDbRow fromDbRow, MakeFast makeFast)
{
    QList<Outcome<Record>> slow;
    forEachDbRow(db, sql, {},
                 [&](const DbRow &row) { slow.append(outcomeOf<Record>([&] { return fromDbRow(row); })); });

    QList<Outcome<Record>> fast;
    Statement statement = db.prepare(sql);
    const StatementRow row(statement);
    const auto read = makeFast(row);
    while (statement.step())
        fast.append(outcomeOf<Record>([&] { return read(row); }));

    ASSERT_EQ(fast.size(), slow.size());
    for (qsizetype i = 0; i < fast.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        ASSERT_EQ(fast[i].index(), slow[i].index())
            << (slow[i].index() == 1 ? "slow read threw " + std::get<1>(slow[i])
                                     : "fast read threw " + std::get<1>(fast[i]));
        if (slow[i].index() == 1)
            EXPECT_EQ(std::get<1>(fast[i]), std::get<1>(slow[i]));
        else
            EXPECT_TRUE(std::get<0>(fast[i]) == std::get<0>(slow[i]));
    }
}

const QString kObservationColumns = QStringLiteral(
    "id, profile_id, report_id, parameter_code, observed_at, value_reported, unit_reported, value_num, "
    "ref_low, ref_high, ref_bands_json, flag, source");

const QString kBands = QStringLiteral(R"([{"label":"Desirable","high":200.0},{"label":"High","low":240}])");

QList<QVariantList> trickyObservationRows()
{
    const QVariant null;
    const qint64 ms = 1710230400123;
    // id, profile, report, code, observed, value, unit, num, low, high, bands, flag, source
    return {
        { "full", "p1", "r1", "tc", ms, "180", "mg/dL", 180.0, 0.0, 200.0, kBands, "high", "manual" },
        { "same bands", "p1", "r1", "tc", ms, "250", "mg/dL", qint64(250), null, null, kBands,
          "critical_high", "pdf" },
        { "all optional null", "p2", null, "hb", ms + 1, "13", null, null, null, null, null, null, null },
        { "empty texts", "", "", "hb", ms, "", "", null, null, null, "", "", "" },
        { "unknown code", "p1", "r2", "zz_unknown", ms, "x", "u", null, null, null, null, "HIGH", "manual" },
        { "whole-number reals", "p1", "r2", "hb", qint64(0), "5", null, qint64(5), qint64(-1), qint64(9),
          null, "low", null },
        { "bands blank", "p1", null, "tc", ms, "1", null, null, null, null, "  ", null, null },
        { "bands null text", "p1", null, "tc", ms, "1", null, null, null, null, "null", null, null },
        { "bands empty list", "p1", null, "tc", ms, "1", null, null, null, null, "[]", null, null },
        { "bands broken", "p1", null, "tc", ms, "1", null, null, null, null, "[{\"label\":", null, null },
        { "bands object", "p1", null, "tc", ms, "1", null, null, null, null, "{\"high\":1}", null, null },
        { "bands bad label", "p1", null, "tc", ms, "1", null, null, null, null, "[{\"label\":5,\"high\":1}]",
          null, null },
        { "bands unbounded", "p1", null, "tc", ms, "1", null, null, null, null, "[{\"label\":\"Any\"}]", null,
          null },
        { "bands text numbers", "p1", null, "tc", ms, "1", null, null, null, null,
          " [{\"low\":\"1,000\",\"high\":\"x\",\"safe\":\"yes\"}] ", null, null },
        { "value_num text", "p1", null, "tc", ms, "1", null, "abc", null, null, null, null, null },
        { "ref_low blob", "p1", null, "tc", ms, "1", null, null, QByteArray("\x01", 1), null, null, null,
          null },
        { "ref_high text number", "p1", null, "tc", ms, "1", null, null, null, "12", null, null, null },
        { "observed_at text", "p1", null, "tc", "1710230400123", "1", null, null, null, null, null, null,
          null },
        { "observed_at real", "p1", null, "tc", 1.5, "1", null, null, null, null, null, null, null },
        { "observed_at null", "p1", null, "tc", null, "1", null, null, null, null, null, null, null },
        { null, "p1", null, "tc", ms, "1", null, null, null, null, null, null, null },
        { "profile integer", qint64(7), null, "tc", ms, "1", null, null, null, null, null, null, null },
        { "code null", "p1", null, null, ms, "1", null, null, null, null, null, null, null },
        { "code integer", "p1", null, qint64(5), ms, "1", null, null, null, null, null, null, null },
        { "value null", "p1", null, "tc", ms, null, null, null, null, null, null, null, null },
        { "value real", "p1", null, "tc", ms, 4.5, null, null, null, null, null, null, null },
        { "report integer", "p1", qint64(3), "tc", ms, "1", null, null, null, null, null, null, null },
        { "flag integer", "p1", null, "tc", ms, "1", null, null, null, null, null, qint64(1), null },
        { "bands blob", "p1", null, "tc", ms, "1", null, null, null, null, QByteArray("[]"), null, null },
        { "source real", "p1", null, "tc", ms, "1", null, null, null, null, null, null, 2.0 },
        { "unicode", "p1", "r1", "hb", ms, "12,5 µ", "g/dL ✓", 12.5, null, null,
          QStringLiteral(R"([{"label":"Männer 😀","low":13.5}])"), "normal", "manual" },
    };
}

const QHash<QString, QString> kNames { { QStringLiteral("tc"), QStringLiteral("Total cholesterol") },
                                       { QStringLiteral("hb"), QStringLiteral("Haemoglobin") } };

std::optional<QString> catalogName(const QString &code)
{
    const auto name = kNames.constFind(code);
    return name == kNames.cend() ? std::nullopt : std::optional(*name);
}

} // namespace

TEST(StatementRowRead, ObservationRowsReadAsFromRowReadsThem)
{
    Database db = tableOfRows(QStringLiteral("observation"), kObservationColumns, trickyObservationRows());
    RefBandsMemo memo;
    const auto fast = [&memo](const StatementRow &columns) {
        return [reader = ObservationRowReader<StatementRow>(columns), &memo](const StatementRow &row) {
            return reader.read(row, &catalogName,
                               [&memo](const std::optional<QString> &text) { return memo.decode(text); });
        };
    };
    const auto slow = [](const DbRow &row) {
        return ObservationRecord::fromRow(
            row, catalogName(row.value(QStringLiteral("parameter_code")).toString()));
    };
    expectSameOutcomes<ObservationRecord>(
        db, QStringLiteral("SELECT %1 FROM observation ORDER BY rowid").arg(kObservationColumns), slow, fast);
    // A statement without some columns: optional ones read as none, required ones as missing.
    expectSameOutcomes<ObservationRecord>(
        db,
        QStringLiteral("SELECT id, profile_id, parameter_code, observed_at, value_reported FROM observation"),
        slow, fast);
    expectSameOutcomes<ObservationRecord>(
        db, QStringLiteral("SELECT id, profile_id, parameter_code, observed_at FROM observation"), slow,
        fast);

    // The memo hands out what a fresh decode gives, bands or none.
    EXPECT_TRUE(memo.decode(kBands) == decodeRefBandsJson(kBands));
    EXPECT_EQ(memo.decode(kBands)->size(), 2);
    EXPECT_EQ(memo.decode(QStringLiteral("[{")), std::nullopt);
    EXPECT_EQ(memo.decode(std::nullopt), std::nullopt);
}

TEST(StatementRowRead, ReportRowsReadAsFromRowReadsThem)
{
    const QVariant null;
    Database db = tableOfRows(QStringLiteral("report"), QStringLiteral("id, profile_id, title, collected_at"),
                              {
                                  { "r1", "p1", "Lipids", qint64(1710230400123) },
                                  { "untitled", "p1", null, qint64(0) },
                                  { "empty title", "p1", "", qint64(-5) },
                                  { "title number", "p1", qint64(3), qint64(1) },
                                  { "at text", "p1", "T", "1710230400123" },
                                  { "at real", "p1", "T", 2.5 },
                                  { "at null", "p1", "T", null },
                                  { null, "p1", "T", qint64(1) },
                                  { "profile null", null, "T", qint64(1) },
                                  { "profile blob", QByteArray("p"), "T", qint64(1) },
                              });
    const auto fast = [](const StatementRow &columns) {
        return [reader = ReportRowReader<StatementRow>(columns)](const StatementRow &row) {
            return reader.read(row);
        };
    };
    expectSameOutcomes<ReportRecord>(db, QStringLiteral("SELECT * FROM report"), &ReportRecord::fromRow,
                                     fast);
    expectSameOutcomes<ReportRecord>(db, QStringLiteral("SELECT id, collected_at FROM report"),
                                     &ReportRecord::fromRow, fast);
}

TEST(StatementRowRead, UnreadableRowsAreSkippedAndTheRestKept)
{
    Database db = tableOfRows(QStringLiteral("observation"), kObservationColumns, trickyObservationRows());
    const QString sql = QStringLiteral("SELECT %1 FROM observation ORDER BY rowid").arg(kObservationColumns);
    const QList<ObservationRecord> slow
        = readRecords<ObservationRecord>(db, QStringLiteral("observation"), sql, {}, [](const DbRow &row) {
              return ObservationRecord::fromRow(row, catalogName(row.text(QStringLiteral("parameter_code"))));
          });
    RefBandsMemo memo;
    const QList<ObservationRecord> fast = readStatementRecords<ObservationRecord>(
        db, QStringLiteral("observation"), sql, {}, [&memo](const StatementRow &columns) {
            return [reader = ObservationRowReader<StatementRow>(columns), &memo](const StatementRow &row) {
                return reader.read(row, &catalogName,
                                   [&memo](const std::optional<QString> &text) { return memo.decode(text); });
            };
        });
    EXPECT_EQ(fast.size(), 15);
    EXPECT_TRUE(fast == slow);
    EXPECT_EQ(fast.first().parameterName, QStringLiteral("Total cholesterol"));
    EXPECT_EQ(fast.at(4).parameterName, QStringLiteral("zz_unknown"));
}

TEST(StatementRowRead, SharedColumnsHandOutOneTextPerDistinctValue)
{
    const QVariant null;
    const QStringList texts = { "hb", "tsh", "hb", "Männer 😀", "", "tsh", "hb", "Männer 😀", "hbx", "h" };
    QList<QVariantList> rows;
    for (const QString &text : texts)
        rows.append({ text, text });
    rows.append({ null, null });
    rows.append({ qint64(4), qint64(4) });
    Database db = tableOfRows(QStringLiteral("t"), QStringLiteral("plain, repeated"), rows);

    Statement statement = db.prepare(QStringLiteral("SELECT plain, repeated FROM t ORDER BY rowid"));
    const StatementRow row(statement);
    const StatementRow::Column plain = row.column(QStringLiteral("plain"));
    const StatementRow::Column repeated = row.sharedColumn(QStringLiteral("repeated"));
    QStringList read;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(statement.step());
        read.append(row.text(repeated));
        EXPECT_EQ(row.optionalText(repeated), row.text(plain));
    }
    EXPECT_EQ(read, texts);
    // Equal texts share one copy, wherever they stand.
    for (qsizetype i = 0; i < read.size(); ++i) {
        for (qsizetype j = i + 1; j < read.size(); ++j) {
            if (!read[i].isEmpty() && read[i] == read[j])
                EXPECT_EQ(read[i].constData(), read[j].constData()) << i << " " << j;
        }
    }
    // A shared column keeps the rules for nulls and other kinds.
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(row.optionalText(repeated), std::nullopt);
    EXPECT_THROW(row.text(repeated), RowError);
    ASSERT_TRUE(statement.step());
    EXPECT_THROW(row.optionalText(repeated), RowError);
}

TEST(TextInternerTest, SharesUpToItsCapacityAndConvertsBeyond)
{
    TextInterner interner(2);
    const QString a = interner.intern("a");
    const QString b = interner.intern(QByteArrayView("\xc3\xa9t\xc3\xa9"));
    const QString c = interner.intern("c");
    EXPECT_EQ(b, QStringLiteral("été"));
    EXPECT_EQ(interner.intern("a").constData(), a.constData());
    EXPECT_EQ(interner.intern(QByteArrayView("\xc3\xa9t\xc3\xa9")).constData(), b.constData());
    // Past the capacity: right, but not kept.
    EXPECT_EQ(c, QStringLiteral("c"));
    const QString again = interner.intern("c");
    EXPECT_EQ(again, QStringLiteral("c"));
    EXPECT_NE(again.constData(), c.constData());
    // Bytes that are not UTF-8 convert as QString::fromUtf8 converts them.
    EXPECT_EQ(TextInterner().intern(QByteArrayView("x\xff", 2)), QString::fromUtf8("x\xff", 2));
}
