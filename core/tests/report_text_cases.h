#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for report texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    *os << '"' << shown.toStdString() << '"';
}

// Lines written one per element, joined the way report text holds them.
inline QString reportLines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}
