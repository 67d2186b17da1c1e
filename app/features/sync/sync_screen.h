#pragma once

#include "features/shell/placeholder_page.h"

#include <optional>

namespace corvane {

class LanSyncService;

// Placeholder until the page itself lands. It keeps the host a pairing link
// brought, so pairing can start from it.
class SyncScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    SyncScreen(LanSyncService &sync, const std::optional<QString> &initialHost, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Devices & sync"), parent)
        , _initialHost(initialHost)
    { }

    const std::optional<QString> &initialHost() const { return _initialHost; }

private:
    std::optional<QString> _initialHost;
};

} // namespace corvane
