#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace corvane {

// Puts a secret (the recovery key) on the clipboard marked to stay out of
// clipboard history, cloud clipboards and clipboard managers, and clears it
// after a while unless something else was copied meanwhile, also when this
// object (and the page that made it) is gone by then.
class SecretClipboard : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kClearAfter { 60 };

    explicit SecretClipboard(QObject *parent = nullptr);
    ~SecretClipboard() override;

    void copy(const QString &secret, std::chrono::milliseconds clearAfter = kClearAfter);

private:
    void _clearIfUnchanged();
    static void _clearIfStill(const QString &copied);

    QTimer _clear;
    QString _copied;
};

} // namespace corvane
