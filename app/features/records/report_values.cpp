/*
 * Filters, sorts and words the measured values of chosen reports. reportValues pulls the rows from
 * the store, flaggedValues narrows them, and the two flagged texts shorten that result to its
 * first two names through one shared template. nearestVisit finds a visit or none, and
 * linkedVisitText turns either outcome into a line. Apart from constants nothing is kept between
 * calls.
 */
#include "features/records/report_values.h"

#include "data/local_store.h"
#include "data/organ_summary.h"
#include "data/range_text.h"
#include "number_text.h"
#include "text_util.h"
#include "widgets/date_text.h"

#include <algorithm>
#include <cstdlib>

namespace corvane {

namespace {

const QString kDash = QStringLiteral("—");
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
constexpr qint64 kLinkDays = 30;

// The first two flagged values, each as the text the function makes of it.
template<typename Describe> QString firstTwo(const QList<ObservationRecord> &flagged, Describe describe)
{
    if (flagged.isEmpty())
        return QStringLiteral("none");
    QStringList parts;
    // With one value the loop ends after it and the join adds no separator; a third value and
    // later ones are dropped without a hint.
    for (qsizetype i = 0; i < qMin<qsizetype>(2, flagged.size()); ++i)
        parts.append(describe(flagged.at(i)));
    return parts.join(kDot);
}

} // namespace

QList<ObservationRecord> reportValues(const LocalStore &store, const QSet<QString> &reportIds)
{
    QList<ObservationRecord> values;
    for (const ObservationRecord &observation : store.observations()) {
        if (reportIds.contains(observation.reportId))
            values.append(observation);
    }
    // Values of the same parameter from different reports end up side by side, still in the
    // store's order.
    std::stable_sort(values.begin(), values.end(),
                     [](const ObservationRecord &a, const ObservationRecord &b) {
                         return a.parameterName < b.parameterName;
                     });
    return values;
}

bool isFlagged(const ObservationRecord &value)
{
    // The presence test has to come first, since reading an empty optional is undefined.
    return value.flag && *value.flag != ObservationFlag::normal;
}

QList<ObservationRecord> flaggedValues(const QList<ObservationRecord> &values)
{
    QList<ObservationRecord> flagged;
    std::copy_if(values.cbegin(), values.cend(), std::back_inserter(flagged), isFlagged);
    return flagged;
}

LumenaryColors::Token valueTone(const std::optional<ObservationFlag> &flag)
{
    if (flag && isHighSideFlag(*flag))
        return LumenaryColors::Token::Orange;
    if (flag && isLowSideFlag(*flag))
        return LumenaryColors::Token::Blue;
    return LumenaryColors::Token::Ink;
}

QString labRangeText(const std::optional<double> &low, const std::optional<double> &high)
{
    if (!low && !high)
        return kDash;
    return rangeText(low, high, &doubleText);
}

QString firstWord(const QString &name)
{
    // A name without a blank comes back whole; one that begins with a blank gives an empty text.
    return name.section(QLatin1Char(' '), 0, 0);
}

QString flaggedSidesText(const QList<ObservationRecord> &flagged)
{
    return firstTwo(flagged, [](const ObservationRecord &value) -> QString {
        // Only the low side is tested and the rest reads as high, so the list should hold flagged
        // values only.
        const bool low = value.flag && isLowSideFlag(*value.flag);
        return firstWord(value.parameterName) + (low ? QStringLiteral(" low") : QStringLiteral(" high"));
    });
}

QString flaggedNamesText(const QList<ObservationRecord> &flagged)
{
    return firstTwo(flagged,
                    [](const ObservationRecord &value) -> QString { return firstWord(value.parameterName); });
}

std::optional<VisitRecord> nearestVisit(const QList<VisitRecord> &visits, const QDateTime &collectedAt)
{
    // The absolute value makes visits before and after the collection count alike.
    const auto distance = [&collectedAt](const VisitRecord &visit) {
        return std::llabs(visit.visitedAt.msecsTo(collectedAt));
    };
    const auto nearest
        = std::min_element(visits.cbegin(), visits.cend(), [&](const VisitRecord &a, const VisitRecord &b) {
              return distance(a) < distance(b);
          });
    // The end test guards the dereference for an empty list. The division drops the part day: 30
    // days and 23 hours gives 30 and still links, while exactly 31 days does not.
    if (nearest == visits.cend() || distance(*nearest) / kDayMs > kLinkDays)
        return std::nullopt;
    return *nearest;
}

QString linkedVisitText(const std::optional<VisitRecord> &visit)
{
    if (!visit)
        return QStringLiteral("None linked");
    QString text = dayMonthText(visit->visitedAt.date());
    // A missing or empty reason leaves the date alone, without a trailing separator.
    if (visit->reason && !visit->reason->isEmpty())
        text += kDot + *visit->reason;
    return text;
}

QString reportHeaderText(const ReportRecord &report, qsizetype valueCount, qsizetype fileCount)
{
    QString text = QStringLiteral("Collected ") + dayMonthYearText(report.collectedAt.date()) + kDot
        + countText(valueCount, QStringLiteral("value"));
    if (fileCount > 0)
        text += kDot + countText(fileCount, QStringLiteral("file"));
    return text;
}

} // namespace corvane
