#include "data/ref_bands_memo.h"

namespace corvane {

std::optional<QList<RefBand>> RefBandsMemo::decode(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    auto found = _decoded.constFind(*text);
    if (found == _decoded.cend())
        found = _decoded.insert(*text, decodeRefBandsJson(text));
    return *found;
}

} // namespace corvane
