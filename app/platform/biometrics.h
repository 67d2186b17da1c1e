#pragma once

#include <QList>
#include <QString>

namespace corvane {

enum class BiometricKind { Fingerprint, Face, Iris };

// The platform's biometric authentication. A prompt is biometric-only (no
// fallback to the device password). Calls may throw on a platform error;
// callers treat that as "not available" or "not confirmed".
class Biometrics
{
public:
    virtual ~Biometrics() = default;

    virtual bool isDeviceSupported() = 0;
    virtual bool canCheckBiometrics() = 0;
    virtual QList<BiometricKind> enrolledBiometrics() = 0;
    // Asks the user to confirm with a biometric; true when confirmed.
    virtual bool authenticate(const QString &reason) = 0;

protected:
    Biometrics() = default;
    Q_DISABLE_COPY_MOVE(Biometrics)
};

// This desktop has no biometric facility the app can use, so the PIN is the
// way in.
class UnsupportedBiometrics : public Biometrics
{
public:
    UnsupportedBiometrics() = default;

    bool isDeviceSupported() override { return false; }
    bool canCheckBiometrics() override { return false; }
    QList<BiometricKind> enrolledBiometrics() override { return {}; }
    bool authenticate(const QString &) override { return false; }
};

} // namespace corvane
