/*
 * Builds a tree of JSON values and turns it into text by one recursive walk. The static makers set
 * a kind and the one field that goes with it; append and insert then grow arrays and objects. Both
 * text methods hand the same walk an output string, so nested values add to one buffer instead of
 * returning strings to be joined. The string escaping is shared with the free quoting function,
 * while the last function works on Qt's own decoded values and not on this tree.
 */
#include "json_writer.h"

#include "number_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace corvane {

OrderedJson::OrderedJson() = default;

OrderedJson OrderedJson::null()
{
    return OrderedJson();
}

OrderedJson OrderedJson::boolean(bool value)
{
    OrderedJson json;
    json._kind = Kind::Bool;
    json._bool = value;
    return json;
}

// Held as qint64 and not as a double, so values beyond 2^53 keep all their digits.
OrderedJson OrderedJson::integer(qint64 value)
{
    OrderedJson json;
    json._kind = Kind::Integer;
    json._int = value;
    return json;
}

OrderedJson OrderedJson::number(double value)
{
    OrderedJson json;
    json._kind = Kind::Double;
    json._double = value;
    return json;
}

OrderedJson OrderedJson::string(const QString &value)
{
    OrderedJson json;
    json._kind = Kind::String;
    json._string = value;
    return json;
}

// Shares _string with ordinary strings; only the kind tells write to leave out quotes and escapes.
// Inside indented output the text keeps its own layout.
OrderedJson OrderedJson::raw(const QString &compactJson)
{
    OrderedJson json = string(compactJson);
    json._kind = Kind::Raw;
    return json;
}

OrderedJson OrderedJson::array()
{
    OrderedJson json;
    json._kind = Kind::Array;
    return json;
}

OrderedJson OrderedJson::object()
{
    OrderedJson json;
    json._kind = Kind::Object;
    return json;
}

OrderedJson OrderedJson::stringArray(const QStringList &values)
{
    OrderedJson json = array();
    json._items.reserve(values.size());
    for (const QString &value : values)
        json._items.push_back(string(value));
    return json;
}

OrderedJson &OrderedJson::append(OrderedJson value)
{
    Q_ASSERT(_kind == Kind::Array);
    _items.push_back(std::move(value));
    return *this;
}

OrderedJson &OrderedJson::insert(const QString &key, OrderedJson value)
{
    // Q_ASSERT is compiled out of release builds, so callers must start from object().
    Q_ASSERT(_kind == Kind::Object);
    // The search is linear, so filling an object with n different keys takes on the order of n²
    // comparisons.
    const auto found = std::find(_keys.begin(), _keys.end(), key);
    if (found != _keys.end()) {
        _items[std::size_t(found - _keys.begin())] = std::move(value);
        return *this;
    }
    // Both vectors grow together: write pairs _keys[i] with _items[i], so neither may change
    // length alone.
    _keys.push_back(key);
    _items.push_back(std::move(value));
    return *this;
}

QString OrderedJson::toCompactText() const
{
    QString out;
    write(out, -1, 0);
    return out;
}

QString OrderedJson::toIndentedText() const
{
    QString out;
    write(out, 2, 0);
    return out;
}

// indent < 0 writes compact text; otherwise each level is indented by
// `indent` spaces and a key is followed by ": ".
namespace {
// Declared ahead because write calls it before its definition; both unnamed namespaces in this
// source are the same one.
void appendJsonQuoted(QString &out, const QString &text);
} // namespace

void OrderedJson::write(QString &out, int indent, int depth) const
{
    const bool pretty = indent >= 0;
    auto newline = [&](int level) {
        if (pretty) {
            out += QLatin1Char('\n');
            out += QString(qsizetype(indent) * level, QLatin1Char(' '));
        }
    };
    switch (_kind) {
    case Kind::Null:
        out += QLatin1String("null");
        return;
    case Kind::Bool:
        out += _bool ? QLatin1String("true") : QLatin1String("false");
        return;
    case Kind::Integer:
        out += QString::number(_int);
        return;
    case Kind::Double:
        // JSON has no NaN or infinity.
        out += std::isfinite(_double) ? doubleText(_double) : QStringLiteral("null");
        return;
    case Kind::String:
        appendJsonQuoted(out, _string);
        return;
    case Kind::Raw:
        out += _string;
        return;
    case Kind::Array:
    case Kind::Object: {
        const bool isObject = _kind == Kind::Object;
        out += isObject ? QLatin1Char('{') : QLatin1Char('[');
        // Returning before any line break keeps empty containers as {} or [] in indented text too.
        if (_items.empty()) {
            out += isObject ? QLatin1Char('}') : QLatin1Char(']');
            return;
        }
        for (std::size_t i = 0; i < _items.size(); ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            // Children sit one level deeper than their brackets. With indent 2, {"a":[1]} puts the
            // key after 2 spaces, the 1 after 4, and the closing ] after 2 again.
            newline(depth + 1);
            if (isObject) {
                out += jsonQuote(_keys[i]);
                out += pretty ? QLatin1String(": ") : QLatin1String(":");
            }
            _items[i].write(out, indent, depth + 1);
        }
        newline(depth);
        out += isObject ? QLatin1Char('}') : QLatin1Char(']');
        return;
    }
    }
}

namespace {

// Appends the quoted text; runs of characters that need no escape are copied
// whole, which matters for the long Base64 texts of a vault.
void appendJsonQuoted(QString &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    auto unicodeEscape = [&out](char16_t unit) {
        out += QLatin1String("\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QLatin1Char(hex[(unit >> shift) & 0xF]);
    };
    out += QLatin1Char('"');
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            out.append(text.constData() + runStart, end - runStart);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i; // a whole pair stays in the run
            continue;
        }
        flush(i);
        runStart = i + 1;
        switch (c) {
        case u'"': out += QLatin1String("\\\""); continue;
        case u'\\': out += QLatin1String("\\\\"); continue;
        case u'\b': out += QLatin1String("\\b"); continue;
        case u'\f': out += QLatin1String("\\f"); continue;
        case u'\n': out += QLatin1String("\\n"); continue;
        case u'\r': out += QLatin1String("\\r"); continue;
        case u'\t': out += QLatin1String("\\t"); continue;
        default: break;
        }
        // A control character, or a lone surrogate, which has no UTF-8
        // form; escaped, it survives the file.
        unicodeEscape(c);
    }
    flush(text.size());
    out += QLatin1Char('"');
}

} // namespace

QString jsonQuote(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    appendJsonQuoted(out, text);
    return out;
}

// Strings come back without quotes, so the string "true" and the boolean true give the same text.
QString jsonValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return jsonNumberText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        // Qt formats the numbers nested in here, not jsonNumberText. toJson returns UTF-8 bytes,
        // hence the conversion.
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

} // namespace corvane
