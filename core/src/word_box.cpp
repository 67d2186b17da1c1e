/*
 * Writes a word box as a JSON object and spells its source in two forms, the longer one built on
 * the shorter, which the JSON also carries.
 */
#include "word_box.h"

#include "json_writer.h"

namespace corvane {

OrderedJson WordBox::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json.insert(QStringLiteral("text"), OrderedJson::string(text));
    json.insert(QStringLiteral("x"), OrderedJson::number(x));
    json.insert(QStringLiteral("y"), OrderedJson::number(y));
    json.insert(QStringLiteral("w"), OrderedJson::number(w));
    json.insert(QStringLiteral("h"), OrderedJson::number(h));
    json.insert(QStringLiteral("conf"), OrderedJson::integer(conf));
    json.insert(QStringLiteral("page"), OrderedJson::integer(page));
    json.insert(QStringLiteral("source"), OrderedJson::string(wordBoxSourceName(source)));
    // A word without a font gets no "font" key at all, not a null.
    if (font)
        json.insert(QStringLiteral("font"), OrderedJson::string(*font));
    return json;
}

QString wordBoxSourceName(WordBoxSource source)
{
    switch (source) {
    case WordBoxSource::textLayer:
        break;
    }
    // Reached by the break above; an enumerator added without its own case would also yield
    // "textLayer".
    return QStringLiteral("textLayer");
}

QString wordBoxSourceText(WordBoxSource source)
{
    return QStringLiteral("WordBoxSource.") + wordBoxSourceName(source);
}

} // namespace corvane
