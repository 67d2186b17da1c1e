#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

class LocalStore;

namespace bench {

// The size of a vault kept for years: 5 profiles, 5,000 reports, 50,000 readings.
constexpr int kProfiles = 5;
constexpr int kReports = 5000;
constexpr int kObservationsPerReport = 10;

// Bare inserts of one report and one reading, as the store writes them.
extern const QString kReportInsert; // id, profile_id, collected_at
extern const QString kObservationInsert;

// kProfiles profiles named "P0", "P1", …; their ids.
QStringList addProfiles(LocalStore &store);
// kReports reports a day apart, each with kObservationsPerReport readings,
// spread over the profiles, in one transaction. Does not reload.
void fillVault(LocalStore &store, const QStringList &profileIds);

// The attachments of the benchmarks' vault: 20 files of 1 MB.
constexpr int kAttachments = 20;
constexpr int kAttachmentBytes = 1024 * 1024;
// kAttachments files of random bytes on the profile, as scanned PDFs.
void addAttachments(LocalStore &store, const QString &profileId);

} // namespace bench
} // namespace corvane
