#include "data/store_context.h"

#include "platform/clock.h"

#include <QUuid>

namespace corvane {

QString StoreContext::newId() const
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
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
