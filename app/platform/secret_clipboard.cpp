#include "platform/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace corvane {

SecretClipboard::SecretClipboard(QObject *parent)
    : QObject(parent)
{
    _clear.setSingleShot(true);
    connect(&_clear, &QTimer::timeout, this, &SecretClipboard::_clearIfUnchanged);
}

void SecretClipboard::copy(const QString &secret, std::chrono::milliseconds clearAfter)
{
    auto *data = new QMimeData;
    data->setText(secret);
    // KDE's and other Linux clipboard managers skip data with this hint.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // Windows: no clipboard history, no cloud clipboard, no monitoring.
    const QByteArray no(4, '\0');
    data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"CanIncludeInClipboardHistory\""), no);
    data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"CanUploadToCloudClipboard\""), no);
    data->setData(
        QStringLiteral("application/x-qt-windows-mime;value=\"ExcludeClipboardContentFromMonitorProcessing\""),
        QByteArray(1, '\0'));
    QGuiApplication::clipboard()->setMimeData(data);
    _copied = secret;
    _clear.start(clearAfter);
}

void SecretClipboard::_clearIfUnchanged()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->text() == _copied)
        clipboard->clear();
    _copied.clear();
}

} // namespace corvane
