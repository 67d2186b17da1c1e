#pragma once

#include "ref_band.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// Decodes stored band texts, each distinct text once: the readings of one
// test mostly carry the same bands, and the lists it hands out share their data.
class RefBandsMemo
{
public:
    std::optional<QList<RefBand>> decode(const std::optional<QString> &text);

private:
    QHash<QString, std::optional<QList<RefBand>>> _decoded;
};

} // namespace corvane
