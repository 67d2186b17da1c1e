#pragma once

#include <QString>
#include <QStringList>

// How test labels become keys of the catalogue's alias index.
namespace corvane {

// The keys a label may be known by, in the compactAliasKey form and in order
// of preference: the whole label, each parenthesised token, the label without
// a trailing parenthesis, and each piece between "/", "|" and ",". Keys may
// repeat or be empty.
QStringList aliasKeysFromLabel(const QString &label);

} // namespace corvane
