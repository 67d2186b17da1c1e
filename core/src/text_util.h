#pragma once

#include <QList>
#include <QString>

namespace corvane {

// Unicode white space and U+FEFF, the set a trim removes.
bool isTrimSpace(QChar c);

// ECMA-262's \s (what a pattern's \s matches): the trim set without U+0085.
bool isEcmaSpace(QChar c);

// What stands between the parts of one line of text: " · ".
inline const QString kDot = QStringLiteral(" \u00B7 ");

// Strips Unicode white space and the byte-order mark from both ends;
// QString::trimmed() keeps U+FEFF.
QString trim(const QString &text);

// Where one word of a line stands: [start, end) in the line.
struct WordSpan
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// The words of a line, parted by trim space, each with where it stands.
QList<WordSpan> wordSpans(const QString &line);

} // namespace corvane
