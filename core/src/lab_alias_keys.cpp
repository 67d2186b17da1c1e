#include "lab_alias_keys.h"

#include "alias_keys.h"
#include "ecma_regex.h"
#include "text_util.h"

namespace corvane {

namespace {

// The label without a trailing parenthesis and the white space around it
// ("Thyroid Stimulating Hormone (TSH)" gives "Thyroid Stimulating Hormone");
// the label itself when it does not end in one. Found by hand: the search
// for a "(" with no ")" after it costs quadratic time in a regex.
QString withoutTrailingParenthesis(const QString &label)
{
    qsizetype end = label.size();
    while (end > 0 && isTrimSpace(label.at(end - 1)))
        --end;
    if (end == 0 || label.at(end - 1) != QLatin1Char(')'))
        return label;
    const qsizetype close = end - 1;
    const qsizetype previousClose = close == 0 ? -1 : label.lastIndexOf(QLatin1Char(')'), close - 1);
    const qsizetype open = label.indexOf(QLatin1Char('('), previousClose + 1);
    if (open < 0 || open > close)
        return label;
    qsizetype start = open;
    while (start > 0 && isTrimSpace(label.at(start - 1)))
        --start;
    return label.left(start);
}

} // namespace

QStringList aliasKeysFromLabel(const QString &label)
{
    static const QRegularExpression parenthesised = ecmaRegex(QStringLiteral(R"(\(([A-Za-z0-9\-]+)\))"));
    static const QRegularExpression pieceBreak = ecmaRegex(QStringLiteral(R"([/|,])"));

    QStringList keys { compactAliasKey(label) };
    auto it = parenthesised.globalMatch(label);
    while (it.hasNext())
        keys.append(compactAliasKey(it.next().captured(1)));
    const QString head = trim(withoutTrailingParenthesis(label));
    if (!head.isEmpty() && head != label)
        keys.append(compactAliasKey(head));
    const QStringList pieces = label.split(pieceBreak);
    for (const QString &piece : pieces) {
        const QString p = trim(piece);
        if (p.size() >= 2)
            keys.append(compactAliasKey(p));
    }
    return keys;
}

} // namespace corvane
