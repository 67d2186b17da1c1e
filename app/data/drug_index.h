#pragma once

#include "data/update_host.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace corvane {

// One medicine of the library, or one search hit.
struct DrugSuggestion
{
    QString name {}; // the generic name; for a brand hit the brand as the library spells it
    QString kind {}; // "other" when the library gives none
    QStringList aliases {}; // brand names
    std::optional<QString> genericName {}; // brand hits only

    friend bool operator==(const DrugSuggestion &, const DrugSuggestion &) = default;
};

// A library file as read.
struct MedicineLibrary
{
    QList<DrugSuggestion> items {};
    std::optional<QString> updated {};
    qint64 version = 1;
};

// The outcome of a library update, with a sentence for the user.
struct MedicineLibraryUpdateResult
{
    QString message {};
    std::optional<qint64> version {};
    std::optional<qsizetype> count {};

    friend bool operator==(const MedicineLibraryUpdateResult &, const MedicineLibraryUpdateResult &)
        = default;
};

// The offline library of medicine names that the drug-name field suggests
// from: the shipped file, or a newer copy downloaded from the maker's host
// (medicine_library.json in the application-support folder).
class DrugIndex
{
public:
    static constexpr std::chrono::seconds kTimeLimit { 20 };
    static constexpr qsizetype kMaxSuggestions = 12;

    // The shipped library, the folder of the downloaded copy and the host.
    DrugIndex(const QString &shippedLibraryPath, const QString &appSupportDir, UpdateHost updateHost);

    // The application's library: the assets beside the executable, the
    // application-support folder, and the maker's host.
    static DrugIndex &instance();

    // Loads the library once; an unreadable shipped file leaves it empty.
    const QList<DrugSuggestion> &ensureLoaded();
    // Hits for a query, best first: by generic name, or by brand name when
    // preferBrand; a preferred kind moves its medicines up. At most 12.
    QList<DrugSuggestion> search(const QString &query, bool preferBrand,
                                 const std::optional<QString> &preferredKind);
    // Never throws; problems come back as the result's message.
    MedicineLibraryUpdateResult updateFromHost();
    // The two halves of updateFromHost(), so the download can run away from
    // the UI thread: fetchHosted() touches no member and may run on any
    // thread; applyHosted() runs where the index lives.
    static HostResponse fetchHosted(const UpdateHost &host);
    MedicineLibraryUpdateResult applyHosted(const HostResponse &response);
    const UpdateHost &updateHost() const { return _updateHost; }
    // "v3 · 540 names · 2024-03-01 · hosted"
    QString statusLine();

    qsizetype itemCount() const { return _items ? _items->size() : 0; }
    qint64 version() const { return _version; }
    const std::optional<QString> &updated() const { return _updated; }
    const QString &source() const { return _source; }

    // Reads either shape of the library file; none (with the reason in
    // error, never shown to the user) when the file is invalid.
    static std::optional<MedicineLibrary> parse(const QByteArray &json, QString *error = nullptr);

    QString cacheFile() const;

private:
    void _apply(const QList<DrugSuggestion> &items, const QString &source,
                const std::optional<QString> &updated, qint64 version);

    QString _shippedLibraryPath;
    QString _appSupportDir;
    UpdateHost _updateHost;

    std::optional<QList<DrugSuggestion>> _items;
    qint64 _version = 0;
    std::optional<QString> _updated;
    QString _source = UpdateHost::kBundled;
    qint64 _bundledVersion = 0;
};

} // namespace corvane
