#pragma once

#include "catalog_db.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

// How the two report matchers find the catalogue parameter of a printed test
// name through their exact alias tiers: the word-box matcher with its cleaned,
// blank-separated name and unit evidence, and the text matcher with its
// blank-free keys, longest key first, then the unit. It restates only the
// exact alias tiers, so that the catalogue's aliases are checked on their own.
class PrintedNameResolver
{
public:
    explicit PrintedNameResolver(const CatalogDb &db);

    // The codes the word-box matcher ranks first (more than one is a tie).
    QStringList wordBoxBest(const QString &printed, const QString &unit) const;
    // The code the text matcher settles on, or the empty text.
    QString textMatch(const QString &printed, const QString &unit) const;

    static QString cleanName(const QString &printed);

private:
    static void add(std::vector<std::pair<QString, QStringList>> &index, const QString &key, const QString &code);
    static const QStringList *find(const std::vector<std::pair<QString, QStringList>> &index, const QString &key);

    std::vector<std::pair<QString, QStringList>> _wordBoxIndex;
    std::vector<std::pair<QString, QStringList>> _textIndex;
    QHash<QString, QString> _canonicalUnits;
    QHash<QString, QString> _unitAliases;
};

} // namespace corvane
