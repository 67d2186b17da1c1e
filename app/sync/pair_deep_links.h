#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace corvane {

// The host of the last pairing link, or none. The root writes it when a link
// arrives; the sync page reads it and follows its changes.
class PendingPairHost : public QObject
{
    Q_OBJECT

public:
    const std::optional<QString> &value() const { return _value; }
    void setValue(const std::optional<QString> &value);

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> _value;
};

// Pairing links: "corvane://pair?host=<address>[:<port>]", also shown as a
// QR code by the hub.
class PairDeepLinks
{
public:
    // The hub's address from a link, or from a bare IPv4 address with an
    // optional port of 2 to 5 digits; none for anything else.
    static std::optional<QString> parseHost(const QString &text);

    // The link a hub shows as its QR code: corvane://pair?host=<address>%3A17843.
    // The join PIN is never part of it.
    static QString encodeHostQr(const QString &address);

    // The one notifier of the process.
    static PendingPairHost &pendingHost();
};

} // namespace corvane
