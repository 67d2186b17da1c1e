/*
 * Cleans a raw title in steps, falling back to the trimmed text when nothing readable is left.
 */
#include "widgets/report_title.h"

#include "ecma_regex.h"
#include "text_util.h"

namespace corvane {

QString displayReportTitle(const QString &raw)
{
    // "Blood_test_" followed by a UUID is cut to "Blood_test" and then shown as "Blood test".
    static const QRegularExpression trailingUuid
        = ecmaRegex(QStringLiteral("[-_\\s]*[0-9a-fA-F]{8}(?:-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}\\s*$"));
    static const QRegularExpression gaps = ecmaRegex(QStringLiteral("[_\\s]+"));
    const QString trimmed = trim(raw);
    if (trimmed.isEmpty())
        return QStringLiteral("Untitled report");
    const QString withoutUuid
        = replaceFirstMatch(trimmed, trailingUuid, [](const QRegularExpressionMatch &) { return QString(); });
    const QString cleaned = trim(replaceAllMatches(withoutUuid, gaps, QStringLiteral(" ")));
    // A title of only a UUID or underscores cleans to nothing.
    return cleaned.isEmpty() ? trimmed : cleaned;
}

} // namespace corvane
