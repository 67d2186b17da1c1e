/*
 * Turns doubles into text and text into numbers, independent of the process locale. Writing goes
 * through shortestDigits, whose digits and point position doubleText lays out as plain or exponent
 * notation; the label and JSON forms only trim that result. Reading checks the whole shape of the
 * trimmed text before converting it, so a partly numeric text gives none instead of its leading
 * number.
 */
#include "number_text.h"

#include "text_util.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

// The shortest decimal digits that read back as |value| (no leading or
// trailing zeros) and the position of the decimal point relative to them:
// |value| = 0.DIGITS x 10^point.
struct ShortestDigits
{
    QString digits;
    int point = 0;
};

// For 150 Qt gives "1.5e+02": the digits become "15" and the point 2 + 1 = 3, since 0.15 x 10^3 is
// 150. The sign is dropped here and doubleText adds it back.
ShortestDigits shortestDigits(double value)
{
    // "d.ddde+XX" in the C locale, whatever the process locale is.
    const QString text = QString::number(std::fabs(value), 'e', QLocale::FloatingPointShortest);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    ShortestDigits result;
    result.digits = text.left(e);
    result.digits.remove(QLatin1Char('.'));
    while (result.digits.size() > 1 && result.digits.endsWith(QLatin1Char('0')))
        result.digits.chop(1);
    result.point = text.mid(e + 1).toInt() + 1;
    return result;
}

// Narrower than QChar::isDigit, which also accepts the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString doubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Taken from the sign bit, because -0.0 < 0 is false and the sign of a negative zero would be
    // lost.
    const QString sign = std::signbit(value) ? QStringLiteral("-") : QString();
    if (value == 0)
        return sign + QStringLiteral("0.0");

    const ShortestDigits s = shortestDigits(value);
    const int k = int(s.digits.size());
    const int n = s.point;
    // For 150, k is 2 and n is 3, so one zero is padded on before ".0".
    if (k <= n && n <= 21) // whole: digits, zeros, and a fraction
        return sign + s.digits + QString(n - k, QLatin1Char('0')) + QStringLiteral(".0");
    if (0 < n && n <= 21)
        return sign + s.digits.left(n) + QLatin1Char('.') + s.digits.mid(n);
    // The limit keeps 1e-6 plain: its point is -5, giving five zeros after "0.". For 1e-7 the
    // point is -6, which falls through to the exponent form.
    if (-6 < n && n <= 0)
        return sign + QStringLiteral("0.") + QString(-n, QLatin1Char('0')) + s.digits;
    const int exponent = n - 1;
    const QString exponentText = (exponent < 0 ? QStringLiteral("e-") : QStringLiteral("e+"))
        + QString::number(std::abs(exponent));
    if (k == 1)
        return sign + s.digits + exponentText;
    return sign + s.digits.left(1) + QLatin1Char('.') + s.digits.mid(1) + exponentText;
}

QString wholeOrShortestText(double value)
{
    if (value == 0) // also -0.0: a label never shows "-0"
        return QStringLiteral("0");
    QString text = doubleText(value);
    // Exponent forms, "NaN" and the infinities never end in ".0", so they pass unchanged.
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

std::optional<double> parseDouble(const QString &raw)
{
    const QString text = trim(raw);
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    const QStringView rest = QStringView(text).mid(i);
    if (rest == u"Infinity")
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    if (rest == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();

    const qsizetype mantissaStart = i;
    qsizetype intDigits = 0;
    while (i < text.size() && isAsciiDigit(text.at(i))) {
        ++i;
        ++intDigits;
    }
    qsizetype fracDigits = 0;
    if (i < text.size() && text.at(i) == u'.') {
        ++i;
        while (i < text.size() && isAsciiDigit(text.at(i))) {
            ++i;
            ++fracDigits;
        }
    }
    // At least one digit is needed on either side of the point: "5." and ".5" go on, while ".",
    // "-" and an empty text stop here.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    const qsizetype mantissaEnd = i;
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        ++i;
        if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
            ++i;
        const qsizetype exponentDigitsStart = i;
        while (i < text.size() && isAsciiDigit(text.at(i)))
            ++i;
        if (i == exponentDigitsStart)
            return std::nullopt;
    }
    // Any leftover character refuses the whole text, as the comma does in "1,5".
    if (i != text.size())
        return std::nullopt;

    // The sign is left out because std::from_chars does not accept a leading plus; it is applied
    // at the end, so "-0" reads as -0.0.
    const QByteArray ascii = text.mid(mantissaStart).toLatin1();
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero. The decimal
        // magnitude tells which: where the first significant digit sits.
        const QString mantissa = text.mid(mantissaStart, mantissaEnd - mantissaStart);
        const qsizetype point = intDigits;
        const QString digits = QString(mantissa).remove(QLatin1Char('.'));
        qsizetype first = 0;
        while (first < digits.size() && digits.at(first) == u'0')
            ++first;
        const qsizetype e = text.indexOf(QLatin1Char('e'), mantissaEnd, Qt::CaseInsensitive);
        bool exponentOk = true;
        qint64 exponent = e < 0 ? 0 : text.mid(e + 1).toLongLong(&exponentOk);
        // 2^40 outweighs any shift the mantissa's own digits could cause, and the sum below cannot
        // overflow.
        if (!exponentOk) // beyond qint64: only its sign matters
            exponent = text.at(e + 1) == u'-' ? -(qint64(1) << 40) : (qint64(1) << 40);
        // The power of ten of the first significant digit. "1e400" gives 1 - 0 - 1 + 400 = 400, so
        // infinity; "0.001e-400" gives 1 - 3 - 1 - 400 = -403, so zero.
        const qint64 magnitude = qint64(point) - qint64(first) - 1 + exponent;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || end != ascii.constData() + ascii.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<qint64> parseInt(const QString &raw)
{
    const QString text = trim(raw);
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (!isAsciiDigit(text.at(j)))
            return std::nullopt;
    }
    bool ok = false;
    // The digits are already checked, so a failure here means the value does not fit 64 bits, and
    // the result is none.
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString jsonNumberText(double value)
{
    return wholeOrShortestText(value);
}

qint64 integerPart(double value)
{
    if (std::isnan(value))
        return 0;
    // Just under 2^63 (about 9.22e18), so the cast stays in range; larger magnitudes all give
    // 9.0e18 with their sign. NaN is handled first, as clamping would not remove it.
    constexpr double kLargest = 9.0e18;
    return qint64(std::trunc(std::clamp(value, -kLargest, kLargest)));
}

} // namespace corvane
