#pragma once

#include <QString>

namespace corvane {

// The letters and digits of a text, lower-cased: what the report tests
// compare of a printed name or a result in words.
inline QString lettersAndDigits(const QString &text)
{
    QString key;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            key.append(c.toLower());
    }
    return key;
}

} // namespace corvane
