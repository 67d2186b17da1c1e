#pragma once

#include "data/text_hash.h"
#include "ref_band.h"

#include <QList>
#include <QString>

#include <optional>
#include <unordered_map>

namespace corvane {

// Decodes stored band texts, each distinct text once: the readings of one
// test mostly carry the same bands, and the lists it hands out share their data.
class RefBandsMemo
{
public:
    std::optional<QList<RefBand>> decode(const std::optional<QString> &text);

private:
    std::unordered_map<QString, std::optional<QList<RefBand>>, TextHash> _decoded;
};

} // namespace corvane
