/*
 * Checks byte-level JSON helpers by running the same input through Qt's own code and comparing the
 * verdict and, where both accept it, the content. QJsonDocument is the measure for objects,
 * QByteArray for Base64 and QStringDecoder for UTF-8; arrays and plain strings are compared with
 * literals instead. For objects, readerObject rebuilds a QJsonObject from the reader's key and
 * value pairs, parsing each value by parsedValue, so that whole objects can be compared.
 */
#include "sync/json_bytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// QJsonDocument holds an array or an object at its top level, so a bare value such as 1.5e-3 is
// parsed as [1.5e-3] and taken out as element 0. Text that does not parse gives an empty array,
// whose at(0) is an undefined value.
QJsonValue parsedValue(QByteArrayView value)
{
    return QJsonDocument::fromJson("[" + value.toByteArray() + "]").array().at(0);
}

// The object the byte reader finds; none when it finds none.
std::optional<QJsonObject> readerObject(const QByteArray &text)
{
    const json_bytes::ObjectReader reader(text);
    if (!reader.members())
        return std::nullopt;
    QJsonObject object;
    for (const json_bytes::Member &member : *reader.members()) {
        // insert() replaces the value already under a key, so without this check a reader giving
        // "a" twice would still end in the right object.
        EXPECT_FALSE(object.contains(member.first)) << "a key given twice is handed out once";
        object.insert(member.first, parsedValue(member.second));
    }
    return object;
}

TEST(JsonBytesTest, ObjectsReadAsQJsonDocumentReadsThem)
{
    const struct
    {
        const char *name;
        QByteArray text;
        // Looked at only for texts that QJsonDocument reads as an object; rows it rejects leave
        // the loop earlier.
        bool strict; // read without falling back
    } cases[] = {
        { "compact", R"({"a":1,"b":"x","c":[1,{"d":null}],"e":true})", true },
        { "white space", " {\n\t\"a\" : [ 1 , 2 ] ,\r\n \"b\" : { } }  ", true },
        { "escapes in keys and values", R"({"k\u00e9y\"":"a\/b\\c\n","\ud83d\ude00":"\u0000"})", true },
        { "a key given twice", R"({"a":1,"b":2,"a":3})", true },
        { "numbers", R"({"a":-0,"b":1.5e-3,"c":1E+2,"d":12345678901234567890})", true },
        { "text beyond ASCII", "{\"name\":\"Zo\xC3\xAB \xE2\x9C\x93 \xF0\x9F\x98\x80\"}", true },
        { "an empty object", "{}", true },
        // Forms only QJsonDocument accepts.
        { "a byte-order mark", "\xEF\xBB\xBF{\"a\":1}", false },
        { "a raw tab in a text", "{\"a\":\"x\ty\"}", false },
        { "a number ending in a point", R"({"a":1.})", false },
        { "a number starting with a point", R"({"a":.5})", false },
        { "an unknown escape", R"({"a":"\x"})", false },
        // Not objects, or not JSON.
        { "an array", "[1,2]", true },
        { "a trailing comma", R"({"a":1,})", true },
        { "text after the object", R"({"a":1} x)", true },
        { "a leading zero", R"({"a":01})", true },
        { "a cut text", R"({"a":"x)", true },
        { "a cut object", R"({"a":{"b":1})", true },
        { "malformed UTF-8", "{\"a\":\"\xC0\xAF\"}", true },
        { "nothing", "", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(c.text, &error);
        const std::optional<QJsonObject> read = readerObject(c.text);
        // Covers both text that is not JSON and JSON whose top level is something else, such as
        // [1,2].
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            EXPECT_FALSE(read);
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, document.object());
        // The reader may fall back, objectMembers may not: for {"a":1.} the reader still gives the
        // object while objectMembers gives none.
        EXPECT_EQ(json_bytes::objectMembers(c.text).has_value(), c.strict);
    }
}

TEST(JsonBytesTest, ArraysGiveTheirElementsAndStringsWithoutEscapesTheirCharacters)
{
    const QByteArray text = R"([ {"a":1} ,"x\"y", 2.5,[],null ])";
    const std::optional<QList<QByteArrayView>> elements = json_bytes::arrayElements(text);
    ASSERT_TRUE(elements);
    ASSERT_EQ(elements->size(), 5);
    // Elements are slices of the source: the white space around them is gone, but quotes and
    // backslashes stay as written.
    EXPECT_EQ(elements->at(0), QByteArrayView(R"({"a":1})"));
    EXPECT_EQ(elements->at(1), QByteArrayView(R"("x\"y")"));
    EXPECT_EQ(elements->at(2), QByteArrayView("2.5"));
    EXPECT_TRUE(json_bytes::isNull(elements->at(4)));
    EXPECT_FALSE(json_bytes::arrayElements("[1,]"));
    EXPECT_FALSE(json_bytes::arrayElements(R"({"a":1})"));

    // The characters between the quotes are handed out as they stand, so a string with an escape
    // gives none, and an empty string gives an empty value rather than none.
    EXPECT_EQ(json_bytes::plainString(R"("QUJD")"), std::optional<QByteArrayView>("QUJD"));
    EXPECT_EQ(json_bytes::plainString(R"("")"), std::optional<QByteArrayView>(""));
    EXPECT_FALSE(json_bytes::plainString(R"("a\/b")"));
    EXPECT_FALSE(json_bytes::plainString("12"));
}

TEST(JsonBytesTest, Base64DecodesAsQByteArrayDoes)
{
    // Beside well-formed text these have missing or misplaced padding, leftover bits that are not
    // zero (QR==), white space and characters outside the standard alphabet.
    QList<QByteArray> texts { "",       "QQ==",     "QUI=", "QUJD",         "QQ",   "QUI",
                              "QR==",   "QUJ=",     "Q===", "====",         "@@@@", "QU JD",
                              "QUJD\n", "QUJDRA==", "QU=D", "AAAA////++++", "-_-_" };
    // Lengths 0 to 11 meet each remainder of three, hence no, one and two padding signs. The byte
    // values wrap: 250, then 287 - 256 = 31.
    for (int length = 0; length < 12; ++length) {
        QByteArray bytes;
        for (int i = 0; i < length; ++i)
            bytes.append(char(i * 37 + 250));
        texts.append(bytes.toBase64());
    }
    for (const QByteArray &text : std::as_const(texts)) {
        SCOPED_TRACE(text.toStdString());
        // Without this flag Qt skips bad characters and reports success, which would leave no
        // verdict to compare.
        const auto expected = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        const std::optional<QByteArray> decoded = json_bytes::fromBase64(text);
        ASSERT_EQ(decoded.has_value(), bool(expected));
        if (decoded) {
            EXPECT_EQ(*decoded, expected.decoded);
        }
    }
}

TEST(JsonBytesTest, Utf8IsJudgedAsQtsDecoderJudgesIt)
{
    // The literal before "a" is split because a hex escape takes in the hex digits after it. The
    // last two rows put a lead byte right behind eight ASCII bytes, once cut short and once
    // complete.
    const QList<QByteArray> texts {
        "",
        "plain ASCII text that is longer than eight bytes",
        "Zo\xC3\xAB",
        "\xEF\xBB\xBF"
        "a",
        "a\xEF\xBF\xBF", // a noncharacter
        "\xEF\xB7\x90", // another
        "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF",
        "\xED\xA0\x80", // a surrogate
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\xC0\xAF",
        "\xE0\x80\xAF",
        "\xF0\x80\x80\xAF", // overlong
        "a\xE2\x82", // cut short
        "\x80",
        "\xFF",
        "12345678\xC3",
        "12345678\xC3\xAB",
    };
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.toHex().toStdString());
        // Stateless makes a sequence cut short at the end an error; otherwise the decoder would
        // keep it and wait for more bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode() does its work when its result is turned into a QString, so hasError() says
        // something only after this assignment.
        const QString decoded = decoder.decode(text);
        EXPECT_EQ(json_bytes::isValidUtf8(text), !decoder.hasError());
    }
}

} // namespace
} // namespace corvane
