#pragma once

#include <QString>

class QDate;

namespace corvane {

// Calendar dates as the screens write them in English.
// "3 Feb 1988"
QString dayMonthYearText(const QDate &date);
// "3 Feb"
QString dayMonthText(const QDate &date);
// "February 1988"
QString monthYearText(const QDate &date);

} // namespace corvane
