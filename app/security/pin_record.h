#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane {

// A PIN kept as a salted PBKDF2-HMAC-SHA256 digest, stored as the text
// "pbkdf2-sha256$<iterations>$<salt, Base64>$<digest, Base64>". The PIN
// itself is never kept; the record carries its own iteration count so the
// count for new PINs can rise without breaking stored ones.
class PinRecord
{
public:
    static constexpr int kDefaultIterations = 600000;
    // A record asking for more is damaged: checking it would stall the window.
    static constexpr int kMaxIterations = 5000000;
    static constexpr int kSaltSize = 16;
    static constexpr int kDigestSize = 32;

    // A new record with a fresh random salt; throws StateError when the
    // random source fails.
    static PinRecord create(const QString &pin, int iterations = kDefaultIterations);
    // Nothing when the text is not a well-formed record.
    static std::optional<PinRecord> parse(const QString &text);

    QString toString() const;
    // Derives the digest of pin with this record's salt and count and
    // compares it in constant time.
    bool matches(const QString &pin) const;

    int iterations() const { return _iterations; }
    QByteArray salt() const { return _salt; }
    QByteArray digest() const { return _digest; }

private:
    PinRecord(int iterations, QByteArray salt, QByteArray digest);
    static QByteArray _derive(const QString &pin, const QByteArray &salt, int iterations);

    int _iterations;
    QByteArray _salt;
    QByteArray _digest;
};

} // namespace corvane
