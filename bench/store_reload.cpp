// Reload and panel writes of the store beside the plain SQL they stand on.
#include "bench_store_environment.h"
#include "bench_vault.h"
#include "data/database.h"
#include "data/local_store.h"
#include "platform/clock.h"
#include "platform/memory_secure_storage.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace corvane {
namespace {

using namespace bench;

// Shared by panelLines() and BM_BareInserts, so the store's write and the plain inserts are
// measured over the same number of rows.
constexpr int kPanelLines = 40;

// A store on temporary folders; the clock is the system's so times advance.
class BenchStore
{
public:
    BenchStore()
        : store(bench::benchStoreEnvironment(storage, clock, dir))
    {
        store.open();
        profiles = addProfiles(store);
    }

    void fill() { fillVault(store, profiles); }

    // Deletes the rows outright instead of setting their deleted column, so the tables do not grow
    // from one iteration to the next. Observations carry a report_id, so they go before the
    // reports. No reload is asked for here.
    void removeReports()
    {
        store.db().execute(QStringLiteral("DELETE FROM observation"));
        store.db().execute(QStringLiteral("DELETE FROM report"));
    }

    // The folder, storage and clock are declared before the store because its constructor is given
    // them; being destroyed in reverse order, they also outlive it.
    QTemporaryDir dir;
    MemorySecureStorage storage;
    SystemClock clock;
    LocalStore store;
    QStringList profiles;
};

// Steps through the same rows and columns a reload reads, keeping each value.
void BM_PlainSelects(benchmark::State &state)
{
    BenchStore bench;
    bench.fill();
    // The rowid in each ORDER BY settles the order of rows with equal times.
    const QStringList queries = {
        QStringLiteral("SELECT * FROM profile WHERE deleted = 0 ORDER BY created_at ASC, rowid ASC"),
        QStringLiteral("SELECT id, profile_id, title, collected_at FROM report WHERE deleted = 0 "
                       "ORDER BY collected_at ASC, rowid ASC"),
        QStringLiteral(
            "SELECT id, profile_id, report_id, parameter_code, observed_at, value_reported, "
            "unit_reported, value_num, ref_low, ref_high, ref_bands_json, flag, source FROM observation "
            "WHERE deleted = 0 ORDER BY observed_at ASC, rowid ASC"),
    };
    for (auto _ : state) {
        qsizetype rows = 0;
        for (const QString &sql : queries) {
            // Prepared inside the timed loop, so each pass pays for preparing its three statements
            // as well as for stepping through them.
            Statement statement = bench.store.db().prepare(sql);
            const int columns = statement.columnCount();
            while (statement.step()) {
                QVariantList values;
                values.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    values.append(statement.columnValue(c));
                // Keeps the compiler from dropping the column reads, as nothing else uses the
                // values.
                benchmark::DoNotOptimize(values);
                ++rows;
            }
        }
        state.counters["rows"] = double(rows);
    }
}
BENCHMARK(BM_PlainSelects)->Unit(benchmark::kMillisecond);

void BM_Reload(benchmark::State &state)
{
    BenchStore bench;
    bench.fill();
    for (auto _ : state) {
        bench.store.reload();
        // Adds up the same three kinds of rows that BM_PlainSelects steps through, so the two
        // counters show whether both benchmarks covered the same amount of data.
        state.counters["rows"] = double(bench.store.profiles().size() + bench.store.reports().size()
                                        + bench.store.observations().size());
    }
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond);

// What start-up asks of the store: a second store opening the filled vault,
// key derivation and the first reload (lists not yet sized) included.
void BM_OpenFilledVault(benchmark::State &state)
{
    BenchStore bench;
    bench.fill();
    for (auto _ : state) {
        // Built on the first store's folder and secure storage, so it finds the vault that was
        // just filled. It is local to the loop body, so closing it is timed too.
        LocalStore store(bench::benchStoreEnvironment(bench.storage, bench.clock, bench.dir));
        store.open();
        state.counters["rows"] = double(store.observations().size());
    }
}
BENCHMARK(BM_OpenFilledVault)->Unit(benchmark::kMillisecond);

QList<ManualObservationInput> panelLines()
{
    QList<ManualObservationInput> lines;
    for (int i = 0; i < kPanelLines; ++i) {
        lines.append({ .parameterCode = QStringLiteral("code%1").arg(i),
                       .valueReported = QString::number(10 + i),
                       .unitReported = QStringLiteral("mg/dL"),
                       .refLow = 5.0,
                       .refHigh = 50.0,
                       .refBands = i % 2 ? std::optional(QList<RefBand> {
                                       RefBand(QStringLiteral("Desirable"), std::nullopt, 200.0) })
                                         : std::nullopt,
                       .source = QStringLiteral("manual") });
    }
    return lines;
}

// The whole write on an otherwise empty store: lines, transaction, reload.
void BM_AddManualPanel(benchmark::State &state)
{
    BenchStore bench;
    const QList<ManualObservationInput> lines = panelLines();
    for (auto _ : state) {
        bench.store.addManualPanel(QDateTime::currentDateTime(), bench.profiles.first(),
                                   QStringLiteral("Panel"), lines);
        // The clean-up is left out of the time, and each iteration starts again without the
        // previous panel's rows.
        state.PauseTiming();
        bench.removeReports();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddManualPanel)->Unit(benchmark::kMicrosecond);

// The report and its 40 rows as bare prepared inserts in one transaction.
void BM_BareInserts(benchmark::State &state)
{
    BenchStore bench;
    Database &db = bench.store.db();
    int panel = 0;
    for (auto _ : state) {
        // The counter gives each iteration its own report id, and the observation ids are built on
        // it: the first panel is r0 with rows r0-0 to r0-39, the next r1.
        const QString reportId = QStringLiteral("r%1").arg(panel++);
        const qint64 at = QDateTime::currentMSecsSinceEpoch();
        db.transaction([&] {
            Statement report = db.prepare(kReportInsert);
            report.bindAll({ reportId, bench.profiles.first(), at });
            report.step();
            // Prepared once and reused for all the lines, so the loop pays only for resetting,
            // binding and stepping.
            Statement observation = db.prepare(kObservationInsert);
            for (int i = 0; i < kPanelLines; ++i) {
                const double value = 10 + i;
                // A statement that has been stepped must be reset before new values are bound; on
                // the first line there is nothing to undo yet.
                observation.reset();
                observation.bindAll({ QStringLiteral("%1-%2").arg(reportId).arg(i), bench.profiles.first(),
                                      reportId, QStringLiteral("code%1").arg(i), at, QString::number(value),
                                      QStringLiteral("mg/dL"), value, value, QStringLiteral("mg/dL"), 5.0,
                                      50.0, QVariant(), QStringLiteral("normal"), at, at,
                                      QStringLiteral("0-0-local") });
                observation.step();
            }
        });
        state.PauseTiming();
        bench.removeReports();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareInserts)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace corvane
