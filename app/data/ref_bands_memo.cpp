/*
 * A null text bypasses the map; a text that decodes to none is remembered like the rest.
 */
#include "data/ref_bands_memo.h"

namespace corvane {

std::optional<QList<RefBand>> RefBandsMemo::decode(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    auto found = _decoded.find(*text);
    if (found == _decoded.end())
        found = _decoded.emplace(*text, decodeRefBandsJson(text)).first;
    return found->second;
}

} // namespace corvane
