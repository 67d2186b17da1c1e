#pragma once

#include "catalog_content.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// Reads the catalogue sources of one folder (the .tsv files of assets/catalog)
// and checks that they hang together: every code referred to exists, no alias
// key names two parameters unless both mark it shared, every canonical unit is
// a known unit, every alternative unit is a known unit other than the
// canonical one with a positive factor, every default range lies within its
// parameter's physical limits, and every parameter and body system has all its texts.
class CatalogSourceReader
{
public:
    explicit CatalogSourceReader(QString folder);

    // The content, or none when a file is unreadable or a check fails;
    // errors() then holds one line per problem ("file:line: message").
    std::optional<CatalogContent> read();
    const QStringList &errors() const { return _errors; }

private:
    void _readSystems(CatalogContent &content);
    void _readSystemInfo(CatalogContent &content);
    void _readUnits(CatalogContent &content);
    void _readParameters(CatalogContent &content);
    void _readPanels(CatalogContent &content);
    void _readAliases(CatalogContent &content);
    void _readLimits(CatalogContent &content);
    void _readAlternativeUnits(CatalogContent &content);
    void _readRanges(CatalogContent &content);
    void _readParameterInfo(CatalogContent &content);
    void _readMeta(CatalogContent &content);

    QString _path(const QString &file) const;
    void _error(const QString &where, const QString &message);

    QString _folder;
    QStringList _errors;
};

} // namespace corvane
