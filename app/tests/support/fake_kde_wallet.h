#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

namespace corvane {

class FakeKdeWalletObject;

// KDE's wallet service for tests, on a bus of the test's own: it answers
// "networkWallet" (what QtKeychain asks to see whether the wallet runs) with
// "kdewallet", every other call with an error, and notes every call. It runs
// on a thread of its own, so a caller that blocks is still answered.
class FakeKdeWallet
{
public:
    // `serviceName`: org.kde.kwalletd5 or org.kde.kwalletd6. The name is not
    // taken until takeName() or the trigger file of takeNameWhenStarted().
    FakeKdeWallet(const QString &address, const QString &serviceName);
    ~FakeKdeWallet();
    Q_DISABLE_COPY_MOVE(FakeKdeWallet)

    bool takeName();
    // A wallet that D-Bus starts on the first call to it: the service file
    // under `dataHome` (written before the bus starts) has the bus make
    // `triggerFile`, and takeNameWhenStarted() takes the name once it exists.
    static bool writeServiceFile(const QString &dataHome, const QString &serviceName, const QString &triggerFile);
    void takeNameWhenStarted(const QString &triggerFile);
    // The members called, in order.
    QStringList calls() const;

private:
    QString _connectionName;
    QString _serviceName;
    QThread _thread;
    std::unique_ptr<FakeKdeWalletObject> _object;
};

} // namespace corvane
