/*
 * copy() remembers the text it put on the clipboard and starts a single-shot timer; when that
 * fires, the clipboard is emptied only if it still holds the same text. An active timer means a
 * clear is still owed, which is how the destructor knows to pass it on.
 */
#include "platform/secret_clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

namespace corvane {

SecretClipboard::SecretClipboard(QObject *parent)
    : QObject(parent)
{
    _clear.setSingleShot(true);
    connect(&_clear, &QTimer::timeout, this, &SecretClipboard::_clearIfUnchanged);
}

SecretClipboard::~SecretClipboard()
{
    // With 60 s set and 45 s gone, the clear handed over is due 15 s later. It captures its own
    // copy of the text, as _copied goes with this object.
    if (!_clear.isActive() || !QCoreApplication::instance())
        return;
    // The application keeps the pending clear.
    QTimer::singleShot(_clear.remainingTimeAsDuration(), QCoreApplication::instance(),
                       [copied = _copied] { _clearIfStill(copied); });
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
    // Starting a running timer restarts it, so a second copy() gets its full wait.
    _clear.start(clearAfter);
}

void SecretClipboard::_clearIfUnchanged()
{
    _clearIfStill(_copied);
    _copied.clear();
}

void SecretClipboard::_clearIfStill(const QString &copied)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // text() is also empty when the clipboard holds, say, only an image, so without the first test
    // an empty secret would wipe that.
    if (!copied.isEmpty() && clipboard->text() == copied)
        clipboard->clear();
}

} // namespace corvane
