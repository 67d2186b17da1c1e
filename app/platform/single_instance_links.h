#pragma once

#include "platform/deep_link_source.h"

#include <QLocalServer>
#include <QStringList>

namespace corvane {

// Deep links on a desktop where the link comes as a command-line argument
// (the .desktop file's %u). The first instance listens on a local socket
// that only its user can reach; a later one hands its link (or none) over
// and exits. Whatever arrives is only ever text for the link parser.
class SingleInstanceLinks : public DeepLinkSource
{
    Q_OBJECT

public:
    static constexpr qsizetype kMaxLinkLength = 2048;

    SingleInstanceLinks(QString serverName, std::optional<QString> initialLink, QObject *parent = nullptr);

    // "corvane-<user>" in the user's private runtime folder.
    static QString defaultServerName();
    // The first argument after the program that is a link of our scheme and
    // not longer than kMaxLinkLength.
    static std::optional<QString> linkFromArguments(const QStringList &arguments);
    // Hands the link (or none) to the running instance; false when none
    // answers.
    static bool handToRunningInstance(const QString &serverName, const std::optional<QString> &link,
                                      int timeoutMs = 1000);

    // Becomes the instance that receives links, replacing a socket left by
    // one that died. False when the name cannot be taken.
    bool listen();
    QString errorString() const { return _server.errorString(); }

    std::optional<QString> initialLink() override { return _initialLink; }

Q_SIGNALS:
    // Another instance was started; it may or may not have brought a link.
    void activationRequested();

private:
    void _accept();

    QString _serverName;
    std::optional<QString> _initialLink;
    QLocalServer _server;
};

} // namespace corvane
