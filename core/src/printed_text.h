#pragma once

#include <QString>

namespace corvane {

// The text without the Unicode control and format characters (categories Cc
// and Cf: NUL, soft hyphen, zero-width and direction marks, ...), which print
// nothing yet split the words and numbers around them. White space, line
// breaks included, stays. Returns the text itself when it holds none.
QString withoutControlAndFormatChars(const QString &text);

// Text typed or pasted into a one-line field: without every control and
// format character, the tab, line breaks and NEL (U+0085) included, which
// a value field cannot show yet would split "1<NEL>90" into two words.
QString typedText(const QString &text);

// The text as it reads: withoutControlAndFormatChars, and the letter
// ligatures a PDF's text layer may hold (ﬁ, ﬂ, ﬀ, ﬃ, ﬄ, ﬅ, ﬆ) written as their
// letters, so that "Deﬁciency" reads "Deficiency"; a specimen's letters
// joined to a name by an underscore are joined by a hyphen ("S_TSH" reads
// "S-TSH").
QString printedText(const QString &text);

// Where the text printed before a result's value runs on into a number that
// is no value as printed: a signed one ("-250000", where no test reads below
// zero) or a broken one ("13.2.1"); -1 when it holds none. The number after
// such a one is a limit, never the value. A number a word of the name
// follows ("Vitamin D - 25 Hydroxy") is none.
qsizetype unreadableNumberAt(const QString &beforeValue);

} // namespace corvane
