#pragma once

#include "support/store_fixture.h"

#include <QStringList>

#include <optional>

namespace corvane {

// A small catalogue: panels sharing a test, a link to a missing parameter,
// a panel with none, body systems with and without tests.
extern const QStringList kSampleCatalog;

// Whole-file reads and writes for setting up and checking files.
QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);

// A store whose catalogue is built from SQL by the test.
class CatalogStoreFixture : public StoreFixture
{
protected:
    // Ships a catalogue made of the statements and restarts the store on it.
    void useCatalog(const QStringList &statements, const QString &version = QStringLiteral("1"));

    // Stores an observation row as another device might have, then reloads.
    void plantObservation(const QString &profileId, const QString &code, qint64 observedAtMs,
                          const std::optional<QString> &flag);
    QString catalogPath() const;
};

} // namespace corvane
