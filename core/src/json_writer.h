#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QJsonValue;

namespace corvane {

// A JSON value that keeps the insertion order of object keys and writes
// doubles with doubleText (QJsonObject sorts keys and writes 4.0 as 4).
// NaN and infinities, which JSON cannot hold, are written as null.
class OrderedJson
{
public:
    enum class Kind { Null, Bool, Integer, Double, String, Array, Object, Raw };

    OrderedJson(); // null
    static OrderedJson null();
    static OrderedJson boolean(bool value);
    static OrderedJson integer(qint64 value);
    static OrderedJson number(double value); // written with doubleText
    static OrderedJson string(const QString &value);
    static OrderedJson array();
    static OrderedJson object();
    static OrderedJson stringArray(const QStringList &values);
    // JSON text written before, compact, put out as it stands: a large part
    // of a document can be kept as text instead of as a tree of values.
    static OrderedJson raw(const QString &compactJson);

    Kind kind() const { return _kind; }

    // Arrays: append. Objects: set a key (replaces in place when it exists).
    OrderedJson &append(OrderedJson value);
    OrderedJson &insert(const QString &key, OrderedJson value);

    // Compact text, no white space: {"a":1,"b":[2.0,"x"]}
    QString toCompactText() const;
    // Two-space indented text, for files people may read.
    QString toIndentedText() const;

private:
    void write(QString &out, int indent, int depth) const;

    Kind _kind = Kind::Null;
    bool _bool = false;
    qint64 _int = 0;
    double _double = 0;
    QString _string;
    std::vector<OrderedJson> _items;
    std::vector<QString> _keys; // parallel to _items for objects
};

// A JSON string literal with the escapes JSON needs ("a\"b" -> "\"a\\\"b\""):
// quote, backslash, control characters and unpaired surrogates; all other
// characters stay literal.
QString jsonQuote(const QString &text);

// The text a decoded JSON value stands for where text is expected: a string
// as it is, a number as jsonNumberText, "true" or "false", an array or
// object as compact JSON, and "null" for null or a missing value.
QString jsonValueText(const QJsonValue &value);

} // namespace corvane
