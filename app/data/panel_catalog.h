#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// One catalogue parameter.
struct ParamDef
{
    QString code {};
    QString name {};
    QString canonicalUnit {}; // empty when the catalogue has none
    std::optional<QString> shortName {};

    // What the manual entry rows show under a name: the short name, or the code.
    QString subtitleCode() const;

    friend bool operator==(const ParamDef &, const ParamDef &) = default;
};

// One catalogue panel with its parameters in panel order.
struct PanelDef
{
    QString code {};
    QString name {};
    QList<ParamDef> params {};

    friend bool operator==(const PanelDef &, const PanelDef &) = default;
};

// Parameter codes that are stored together as one report.
struct PanelGroup
{
    QString panelCode {};
    QString panelName {};
    QStringList parameterCodes {};

    friend bool operator==(const PanelGroup &, const PanelGroup &) = default;
};

// The panels that stand in while the catalogue yields none.
const QList<PanelDef> &builtInPanels();

} // namespace corvane
