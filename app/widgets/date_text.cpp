#include "widgets/date_text.h"

#include <QDate>
#include <QLocale>

namespace corvane {

QString dayMonthYearText(const QDate &date)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("d MMM yyyy"));
}

} // namespace corvane
