#include "widgets/date_text.h"

#include "dart_date.h"

#include <QDate>
#include <QLocale>

namespace corvane {

namespace {

QString english(const QDate &date, const QString &format)
{
    return englishUs().toString(date, format);
}

} // namespace

QString dayMonthYearText(const QDate &date)
{
    return english(date, QStringLiteral("d MMM yyyy"));
}

QString dayMonthText(const QDate &date)
{
    return english(date, QStringLiteral("d MMM"));
}

QString monthYearText(const QDate &date)
{
    return english(date, QStringLiteral("MMMM yyyy"));
}

} // namespace corvane
