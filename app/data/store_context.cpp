/*
 * Builds the shared helpers on the virtual accessors, so a class that supplies the clocks and the
 * catalogue gets them without code of its own.
 */
#include "data/store_context.h"

#include "data/panel_rows.h"
#include "data/write_clock.h"
#include "platform/clock.h"
#include "state_error.h"


namespace corvane {

Database &StoreContext::requireCatalogDb()
{
    Database *catalog = catalogDb();
    // Callers receive a reference, so a null has to stop here.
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

QString StoreContext::stampFor(qint64 nowMs)
{
    return writeClock().stampFor(nowMs);
}

} // namespace corvane
