#pragma once

#include <QString>

class QDate;

namespace corvane {

// A calendar date as the screens write it in English: "3 Feb 1988".
QString dayMonthYearText(const QDate &date);

} // namespace corvane
