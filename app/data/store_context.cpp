#include "data/store_context.h"

#include "data/panel_rows.h"
#include "platform/clock.h"
#include "state_error.h"


namespace corvane {

Database &StoreContext::requireCatalogDb()
{
    Database *catalog = catalogDb();
    if (!catalog)
        throw StateError(QStringLiteral("The test catalogue is not open. Try again in a moment."));
    return *catalog;
}

QString StoreContext::newId() const
{
    return newRowId();
}

qint64 StoreContext::nowMs() const
{
    return clock().nowMs();
}

QString StoreContext::hlcFor(qint64 ms)
{
    return QString::number(ms) + QStringLiteral("-0-local");
}

} // namespace corvane
