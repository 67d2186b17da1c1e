#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// One request to the hub as its routes see it, free of the HTTP server, so
// the routes can be driven directly.
struct HubRequest
{
    QString method; // "GET" or "POST"
    QString path; // without the query
    std::optional<QString> requestId; // the "requestId" query parameter
    std::optional<QString> token; // header x-corvane-token
    std::optional<QString> pulledUpdates; // header x-corvane-pulled-updates
    std::optional<QString> contentType;
    std::optional<QString> origin;
    QByteArray body;
    QString remoteAddress; // plain IPv4 (or IPv6) text
};

// One answer. `json` sets content-type application/json; without it the
// server's default applies.
struct HubResponse
{
    int status = 200;
    QByteArray body;
    bool json = false;
};

// Takes the answer to a request, now or later from the event loop.
using HubRespond = std::function<void(HubResponse)>;

} // namespace corvane
