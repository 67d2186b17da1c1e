#include "widgets/date_text.h"

#include "dart_date.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace corvane {

namespace {

QString english(const QDate &date, const QString &format)
{
    return englishUs().toString(date, format);
}

QString english(const QDateTime &when, const QString &format)
{
    return englishUs().toString(when, format);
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

QString shortMonthYearText(const QDate &date)
{
    return english(date, QStringLiteral("MMM yyyy"));
}

QString weekdayDayMonthText(const QDate &date)
{
    return english(date, QStringLiteral("ddd d MMM"));
}

QString longDateText(const QDate &date)
{
    return english(date, QStringLiteral("dddd, d MMMM yyyy"));
}

QString dateTimeText(const QDateTime &when)
{
    return english(when, QStringLiteral("d MMM yyyy · h:mm AP"));
}

QString dayMonthTimeText(const QDateTime &when)
{
    return english(when, QStringLiteral("d MMM · h:mm AP"));
}

} // namespace corvane
