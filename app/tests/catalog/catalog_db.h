#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

struct sqlite3;

namespace corvane {

// The built catalogue, opened read-only for inspection by the tests.
class CatalogDb
{
public:
    explicit CatalogDb(const QString &path);
    ~CatalogDb();

    bool isOpen() const { return _db != nullptr; }

    // Every row of a query, each as its column values in select order
    // (text as QString, numbers as double, null as an invalid QVariant).
    std::vector<std::vector<QVariant>> rows(const QString &sql, const QVariantList &arguments = {}) const;
    // The first column of every row, as text.
    QStringList texts(const QString &sql, const QVariantList &arguments = {}) const;

private:
    sqlite3 *_db = nullptr;
};

} // namespace corvane
