#pragma once

#include <QString>

#include <optional>

namespace corvane {

class OrderedJson;

// Where a word came from; the PDF text layer is the only source.
enum class WordBoxSource { textLayer };

// One word of a report page, in page points (y grows downwards).
struct WordBox
{
    QString text;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    int conf = 100;
    int page = 1;
    WordBoxSource source = WordBoxSource::textLayer;
    std::optional<QString> font;

    double centerY() const { return y + h / 2; }
    double right() const { return x + w; }

    OrderedJson toJson() const;
};

// "textLayer", the form JSON carries.
QString wordBoxSourceName(WordBoxSource source);
// "WordBoxSource.textLayer"
QString wordBoxSourceText(WordBoxSource source);

} // namespace corvane
