/*
 * Stands in for the platform services that the lock tests need: a storage that denies chosen keys,
 * biometrics that answer as told, and a capture of the log. Tests set the public fields and the
 * code under test meets them through the normal interfaces.
 */
#pragma once

#include "platform/biometrics.h"
#include "platform/memory_secure_storage.h"
#include "state_error.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace corvane::test {

// Secure storage whose writes and removals of chosen keys fail, so an
// operation can fail half-way.
class FlakySecureStorage : public MemorySecureStorage
{
public:
    // Empty at first, so nothing fails until a test names a key. Reads are not affected.
    QSet<QString> failingKeys;

    void write(const QString &key, const QString &value) override
    {
        // Checked before the base class is called, so a denied write leaves the old value in
        // place.
        _check(key);
        MemorySecureStorage::write(key, value);
    }
    void remove(const QString &key) override
    {
        _check(key);
        MemorySecureStorage::remove(key);
    }

private:
    void _check(const QString &key) const
    {
        if (failingKeys.contains(key))
            throw SecureStorageError(SecureStorageFailure::denied);
    }
};

// Biometrics that start unsupported, like this desktop's, and can be enrolled.
class FakeBiometrics : public Biometrics
{
public:
    bool supported = false;
    bool confirms = false;
    bool throws = false;
    QStringList reasons;
    std::function<void()> duringPrompt;

    void enroll() { supported = true; }

    bool isDeviceSupported() override { return supported; }
    bool canCheckBiometrics() override { return supported; }
    QList<BiometricKind> enrolledBiometrics() override
    {
        return supported ? QList<BiometricKind> { BiometricKind::Fingerprint } : QList<BiometricKind> {};
    }
    bool authenticate(const QString &reason) override
    {
        // Recorded first, so refused and throwing prompts count too.
        reasons.append(reason);
        // Runs while the caller still waits for the answer, which lets a test look at the state
        // during a prompt.
        if (duringPrompt)
            duringPrompt();
        if (throws)
            throw std::runtime_error("platform prompt failed");
        return confirms;
    }
};

// Collects the debug output while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // A message handler is a plain function without an object, so the lines are static and two
        // live captures would share them.
        s_lines = {};
        _previous = qInstallMessageHandler(&LogCapture::_handle);
    }
    ~LogCapture() { qInstallMessageHandler(_previous); }
    Q_DISABLE_COPY_MOVE(LogCapture)

    const QStringList &lines() const { return s_lines; }

private:
    static void _handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        s_lines.append(message);
    }

    static inline QStringList s_lines;
    QtMessageHandler _previous;
};

} // namespace corvane::test
