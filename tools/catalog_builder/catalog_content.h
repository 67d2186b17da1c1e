#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane {

// The rows of the catalogue database, as read and checked from the sources.

struct CatalogPanel
{
    QString code;
    QString name;
};

struct CatalogParameter
{
    QString code;
    QString name;
    QString shortName;     // empty: none
    QString canonicalUnit; // empty: the result has no unit
    QString systemCode;
    bool numeric = true; // false for results reported as words only
};

struct CatalogPanelLink
{
    QString panelCode;
    QString parameterCode;
    int position = 0;
};

struct CatalogAlias
{
    QString key;
    QString parameterCode;
};

struct CatalogUnitAlias
{
    QString key;
    QString unitCode;
};

struct CatalogLimit
{
    QString parameterCode;
    double low = 0;
    double high = 0;
    QString unit;
};

// Another unit a parameter is printed in: value x factor = canonical value.
struct CatalogAlternativeUnit
{
    QString parameterCode;
    QString unit;
    double factor = 1;
};

struct CatalogRange
{
    QString parameterCode;
    QString sex; // "M", "F" or "any"
    int ageMinDays = 0;
    std::optional<double> low;
    std::optional<double> high;
};

// Texts in the order of parameterInfoColumns().
struct CatalogParameterInfo
{
    QString parameterCode;
    QStringList texts;
};

struct CatalogBodySystem
{
    QString code;
    QString name;
    QString covers;
};

// Texts in the order of systemInfoColumns().
struct CatalogSystemInfo
{
    QString systemCode;
    QStringList texts;
};

struct CatalogMeta
{
    QString key;
    QString value;
};

struct CatalogContent
{
    std::vector<CatalogPanel> panels;
    std::vector<CatalogParameter> parameters;
    std::vector<CatalogPanelLink> links;
    std::vector<CatalogAlias> aliases;
    std::vector<CatalogUnitAlias> unitAliases;
    std::vector<CatalogLimit> limits;
    std::vector<CatalogAlternativeUnit> alternativeUnits;
    std::vector<CatalogRange> ranges;
    std::vector<CatalogParameterInfo> parameterInfos;
    std::vector<CatalogBodySystem> systems;
    std::vector<CatalogSystemInfo> systemInfos;
    std::vector<CatalogMeta> meta;
};

} // namespace corvane
