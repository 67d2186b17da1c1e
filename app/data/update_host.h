#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

namespace corvane {

// The answer to one request to the update host.
struct HostResponse
{
    std::optional<QString> failure {}; // the sentence for a request that got no answer
    int status = 0;
    QByteArray body {};

    // The sentence for the user when the request did not give status 200.
    std::optional<QString> problem() const;
};

// The maker's web host that the catalogue and the medicine library are
// updated from. Only HTTPS addresses are used: a host built from any other
// address answers every request with the "Could not reach" sentence,
// without touching the network.
class UpdateHost
{
public:
    // Where a catalogue or library in use came from: shipped or downloaded.
    static const QString kBundled;
    static const QString kDownloaded;
    // Between the parts of status lines and messages.
    static const QString kSeparator;

    // The end of a status line: " · <date>" when known, then " · hosted"
    // for a download or " · in app".
    static QString originText(const std::optional<QString> &updated, const QString &source);

    // The address this build was configured with (CORVANE_UPDATE_BASE_URL).
    static UpdateHost maker();
    static UpdateHost fromBaseUrl(const QUrl &base);
    // Tests only: also accepts plain http on 127.0.0.1, and uses no proxy.
    static UpdateHost loopbackForTests(const QUrl &base);

    bool isUsable() const { return _usable; }
    // The name the user's messages show ("updates.corvane.example").
    QString hostName() const { return _base.host(); }

    // GETs the path below the base address, waiting at most timeLimit for
    // the whole answer. Events keep being handled while it waits.
    // headers are sent as given, name then value.
    HostResponse get(const QString &path, std::chrono::milliseconds timeLimit,
                     const QList<std::pair<QByteArray, QByteArray>> &headers = {}) const;

private:
    UpdateHost(const QUrl &base, bool usable, bool loopback);

    QUrl _base;
    bool _usable;
    bool _loopback;
};

} // namespace corvane
