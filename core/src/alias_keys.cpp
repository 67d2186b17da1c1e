/*
 * Each key is built by lowering the text and then passing over its characters once; the three
 * differ in what they do with the characters that are not a-z or 0-9.
 */
#include "alias_keys.h"

#include "text_util.h"

namespace corvane {

namespace {

// Expects lowered text: a capital would count as a separator.
bool isKeyChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

bool isMicro(QChar c)
{
    return c.unicode() == 0x00B5 || c.unicode() == 0x03BC;
}

} // namespace

QString spacedAliasKey(const QString &text)
{
    QString lowered = text.toLower();
    lowered.replace(QLatin1Char('&'), QLatin1String(" and "));
    QString key;
    key.reserve(lowered.size());
    bool gap = false;
    for (QChar c : std::as_const(lowered)) {
        if (isMicro(c))
            c = QLatin1Char('u');
        if (!isKeyChar(c)) {
            gap = true;
            continue;
        }
        // A gap is written only when another key character follows, so the key never starts or
        // ends with a blank.
        if (gap && !key.isEmpty())
            key += QLatin1Char(' ');
        gap = false;
        key += c;
    }
    return key;
}

QString compactAliasKey(const QString &text)
{
    const QString lowered = text.toLower();
    QString key;
    key.reserve(lowered.size());
    for (QChar c : lowered) {
        if (isKeyChar(c))
            key += c;
    }
    // Folded after the filter, so that "Hemo-globin" is caught too. The British spelling does not
    // contain the American one and stays as it is.
    key.replace(QLatin1String("hemoglobin"), QLatin1String("haemoglobin"));
    key.replace(QLatin1String("hematocrit"), QLatin1String("haematocrit"));
    return key;
}

QString unitAliasKey(const QString &text)
{
    const QString lowered = text.toLower();
    QString key;
    key.reserve(lowered.size());
    for (QChar c : lowered) {
        if (isEcmaSpace(c))
            continue;
        key += isMicro(c) ? QLatin1Char('u') : c;
    }
    return key;
}

} // namespace corvane
