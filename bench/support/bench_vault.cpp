/*
 * Fills a LocalStore with the rows and files the benchmarks work on. addProfiles() comes first,
 * since the order of its ids decides which profile fillVault() gives each report. Reports and
 * readings go straight into the database through two prepared inserts, while profiles and
 * attachments go through the store's own methods.
 */
#include "bench_vault.h"

#include "data/database.h"
#include "data/local_store.h"
#include "security/secure_random.h"

namespace corvane::bench {

namespace {

// One code for each reading of a report: at(o) needs at least kObservationsPerReport entries, ten
// at present.
const QStringList kCodes = { "hb", "wbc", "plt", "tc", "ldl", "hdl", "tg", "tsh", "glu_f", "creat" };

} // namespace

// Its seventeen placeholders are matched by position, so fillVault() must bind in this column
// order; value_num and value_canonical get the same number.
const QString kObservationInsert = QStringLiteral(
    "INSERT INTO observation (id, profile_id, report_id, parameter_code, observed_at, value_reported, "
    "unit_reported, comparator, value_num, value_text, value_canonical, unit_canonical, ref_low, ref_high, "
    "ref_text, ref_bands_json, ref_source, flag, flag_source, source, external_id, ocr_confidence, verified, "
    "group_id, note, created_at, updated_at, hlc, deleted) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, NULL, ?, ?, ?, ?, NULL, ?, 'lab', ?, 'computed', 'manual', NULL, "
    "NULL, 1, NULL, NULL, ?, ?, ?, 0)");
const QString kReportInsert = QStringLiteral(
    "INSERT INTO report (id, profile_id, title, collected_at, source, status, created_at, updated_at, hlc, "
    "deleted) VALUES (?, ?, 'Panel', ?, 'manual', 'verified', 0, 0, '0-0-local', 0)");

QStringList addProfiles(LocalStore &store)
{
    QStringList ids;
    for (int p = 0; p < kProfiles; ++p)
        ids.append(store.createProfile({ .name = QStringLiteral("P%1").arg(p), .relation = "self" }).id);
    return ids;
}

void fillVault(LocalStore &store, const QStringList &profileIds)
{
    Database &db = store.db();
    db.transaction([&] {
        Statement report = db.prepare(kReportInsert);
        Statement observation = db.prepare(kObservationInsert);
        const QString bands = QStringLiteral(R"([{"label":"Desirable","high":200.0}])");
        for (int r = 0; r < kReports; ++r) {
            const QString reportId = QStringLiteral("r%1").arg(r);
            // Reports go round the profiles: with five of them, report 7 goes to index 2. The list
            // must not be empty, as its size is the divisor.
            const QString profileId = profileIds.at(r % profileIds.size());
            // In milliseconds; the cast widens r before the multiplication, as 25 days already
            // exceed a 32-bit int.
            const qint64 at = 1'600'000'000'000 + qint64(r) * 86'400'000;
            report.reset();
            report.bindAll({ reportId, profileId, at });
            report.step();
            for (int o = 0; o < kObservationsPerReport; ++o) {
                // Reading 3 of report 8 gets 10 + 3 + 1 = 14.
                const double value = 10.0 + o + r % 7;
                observation.reset();
                observation.bindAll({ QStringLiteral("o%1-%2").arg(r).arg(o), profileId, reportId,
                                      kCodes.at(o), at, QString::number(value), QStringLiteral("mg/dL"),
                                      value, value, QStringLiteral("mg/dL"), 5.0, 50.0,
                                      o % 2 ? QVariant(bands) : QVariant(), QStringLiteral("normal"), at, at,
                                      QStringLiteral("0-0-local") });
                observation.step();
            }
        }
    });
}

void addAttachments(LocalStore &store, const QString &profileId)
{
    // Random bytes give each file its own content, which does not compress.
    for (int i = 0; i < kAttachments; ++i)
        store.addAttachmentBytes(secureRandomBytes(kAttachmentBytes), QStringLiteral("profile"), profileId,
                                 QStringLiteral("application/pdf"), QStringLiteral("scan%1.pdf").arg(i));
}

} // namespace corvane::bench
