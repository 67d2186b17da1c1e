#include "data/sqlcipher_raw_key.h"

#include "data/corvane_database.h"
#include "security/pbkdf2.h"

#include <QFile>

#include <optional>

namespace corvane {

namespace {

// An AES-256 page key, and the salt SQLCipher keeps at the head of the file.
constexpr int kRawKeyBytes = 32;
constexpr int kFileSaltBytes = 16;

struct KeyDerivation
{
    Pbkdf2Digest digest;
    int iterations;
};

QString pragmaText(Database &db, const QString &pragma)
{
    const QList<DbRow> rows = db.queryRows(QStringLiteral("PRAGMA ") + pragma);
    return rows.isEmpty() ? QString() : rows.first().value(pragma).toString();
}

// The derivation of a connection that makes no cipher setting (the vault
// makes none). Version 3 has PBKDF2-HMAC-SHA1 fixed and no pragma naming it;
// later versions name theirs.
std::optional<KeyDerivation> libraryKeyDerivation()
{
    Database probe = openCorvaneDatabase(QStringLiteral(":memory:"));
    const QString algorithm = pragmaText(probe, QStringLiteral("cipher_default_kdf_algorithm"));
    const QString version = pragmaText(probe, QStringLiteral("cipher_version"));
    std::optional<Pbkdf2Digest> digest;
    if (algorithm == QLatin1String("PBKDF2_HMAC_SHA1")
        || (algorithm.isEmpty() && version.startsWith(QLatin1String("3."))))
        digest = Pbkdf2Digest::Sha1;
    else if (algorithm == QLatin1String("PBKDF2_HMAC_SHA256"))
        digest = Pbkdf2Digest::Sha256;
    else if (algorithm == QLatin1String("PBKDF2_HMAC_SHA512"))
        digest = Pbkdf2Digest::Sha512;
    const int iterations = pragmaText(probe, QStringLiteral("cipher_default_kdf_iter")).toInt();
    if (!digest || iterations <= 0)
        return std::nullopt;
    return KeyDerivation { *digest, iterations };
}

} // namespace

QByteArray sqlCipherFileSalt(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray salt = file.read(kFileSaltBytes);
    return salt.size() == kFileSaltBytes ? salt : QByteArray();
}

QString deriveSqlCipherRawKey(const QByteArray &salt, const QString &passphrase)
{
    const std::optional<KeyDerivation> derivation = libraryKeyDerivation();
    if (!derivation)
        return {};
    return QString::fromLatin1(
        pbkdf2(derivation->digest, passphrase.toUtf8(), salt, derivation->iterations, kRawKeyBytes).toHex());
}

QString sqlCipherRawKey(const QString &rawKeyHex)
{
    return QStringLiteral("x'") + rawKeyHex + QLatin1Char('\'');
}

} // namespace corvane
