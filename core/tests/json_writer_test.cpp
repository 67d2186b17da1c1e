/*
 * Checks the JSON text that OrderedJson produces, compact and indented, and the two helpers
 * jsonQuote and jsonValueText. Both layouts are compared on the same sample tree, so a change to
 * it has to be made in both expected texts.
 */
#include "json_writer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <gtest/gtest.h>

#include <limits>

using namespace corvane;

namespace {

OrderedJson sample()
{
    // Built first because it is moved into the array under "a" below, and is not used after that.
    OrderedJson band = OrderedJson::object();
    band.insert(QStringLiteral("label"), OrderedJson::string(QStringLiteral("desirable")))
        .insert(QStringLiteral("low"), OrderedJson::null())
        .insert(QStringLiteral("high"), OrderedJson::number(200))
        .insert(QStringLiteral("safe"), OrderedJson::boolean(true));
    OrderedJson root = OrderedJson::object();
    // "z" goes in before "a" to show that keys keep the order of insertion and are not sorted.
    // Inserting "z" again changes its value to 4 but leaves it in first place.
    root.insert(QStringLiteral("z"), OrderedJson::integer(3))
        .insert(QStringLiteral("a"), OrderedJson::array().append(std::move(band)).append(OrderedJson::number(1e-7)))
        .insert(QStringLiteral("tags"), OrderedJson::stringArray({QStringLiteral("x"), QStringLiteral("y")}))
        .insert(QStringLiteral("empty"), OrderedJson::object())
        .insert(QStringLiteral("z"), OrderedJson::integer(4)); // replaced in place
    return root;
}

} // namespace

TEST(OrderedJson, KeepsKeyOrderAndDoubleText)
{
    // A number keeps a mark of being a double, as in 200.0, while an integer prints as plain 4.
    EXPECT_EQ(sample().toCompactText(),
              QStringLiteral("{\"z\":4,\"a\":[{\"label\":\"desirable\",\"low\":null,\"high\":200.0,\"safe\":true},"
                             "1e-7],\"tags\":[\"x\",\"y\"],\"empty\":{}}"));
    // Line breaks and blanks inside the raw string are part of the expected text, so it must not
    // be re-indented with the code around it.
    EXPECT_EQ(sample().toIndentedText(), QStringLiteral(R"({
  "z": 4,
  "a": [
    {
      "label": "desirable",
      "low": null,
      "high": 200.0,
      "safe": true
    },
    1e-7
  ],
  "tags": [
    "x",
    "y"
  ],
  "empty": {}
})"));
}

TEST(OrderedJson, WritesNonFiniteAsNullAndScalars)
{
    OrderedJson list = OrderedJson::array();
    // JSON has no NaN or infinity, hence null. The long integer is one past 2^53 in size, which a
    // double cannot hold: going through one would change its last digit.
    list.append(OrderedJson::number(std::numeric_limits<double>::quiet_NaN()))
        .append(OrderedJson::number(-std::numeric_limits<double>::infinity()))
        .append(OrderedJson::number(-0.25))
        .append(OrderedJson::integer(-9007199254740993))
        .append(OrderedJson::boolean(false));
    EXPECT_EQ(list.toCompactText(), QStringLiteral("[null,null,-0.25,-9007199254740993,false]"));
    // A default-constructed value is null, not an empty object.
    EXPECT_EQ(OrderedJson().toCompactText(), QStringLiteral("null"));
    EXPECT_EQ(OrderedJson::array().toIndentedText(), QStringLiteral("[]"));
}

TEST(OrderedJson, QuotesLikeJsonStringify)
{
    const struct {
        QString in;
        // Includes the surrounding quotes, so a null QString gives two quotes and not an empty
        // text.
        QString out;
    } cases[] = {
        {QStringLiteral("a\"b\\c/"), QStringLiteral("\"a\\\"b\\\\c/\"")},
        {QStringLiteral("\b\f\n\r\t"), QStringLiteral("\"\\b\\f\\n\\r\\t\"")},
        {QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F), QStringLiteral("\"\\u0001\\u001f") + QChar(0x7F) + "\""},
        {QString::fromUtf16(u"µg \u2022 \u00A0 \U0001F600"), QString::fromUtf16(u"\"µg \u2022 \u00A0 \U0001F600\"")},
        {QString(QChar(0xD800)) + QLatin1Char('x'), QStringLiteral("\"\\ud800x\"")},
        {QString(), QStringLiteral("\"\"")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jsonQuote(c.in), c.out) << c.in.toStdString();
}

TEST(JsonValueText, ReadsEachKindAsItsText)
{
    const struct
    {
        QJsonValue in;
        QString out;
    } cases[] = {
        { QJsonValue(QStringLiteral(" 08:00 ")), QStringLiteral(" 08:00 ") },
        { QJsonValue(8.0), QStringLiteral("8") },
        { QJsonValue(0.5), QStringLiteral("0.5") },
        { QJsonValue(true), QStringLiteral("true") },
        { QJsonValue(QJsonArray { 1, QStringLiteral("a") }), QStringLiteral("[1,\"a\"]") },
        { QJsonValue(QJsonObject { { QStringLiteral("hm"), QStringLiteral("8:00") } }),
          QStringLiteral("{\"hm\":\"8:00\"}") },
        { QJsonValue(QJsonValue::Null), QStringLiteral("null") },
        { QJsonValue(QJsonValue::Undefined), QStringLiteral("null") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(jsonValueText(c.in), c.out) << c.out.toStdString();
}
