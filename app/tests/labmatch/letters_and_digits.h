#pragma once

#include <QString>

namespace corvane {

// The letters and digits of a text, lower-cased, a micro sign as the "u"
// the clean-up writes for it: what the report tests compare of a printed
// name or a result in words.
inline QString lettersAndDigits(const QString &text)
{
    QString key;
    for (const QChar c : text) {
        if (c == QChar(0x00b5) || c == QChar(0x03bc))
            key.append(QLatin1Char('u'));
        else if (c.isLetterOrNumber())
            key.append(c.toLower());
    }
    return key;
}

} // namespace corvane
