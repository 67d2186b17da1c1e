/*
 * Gives image recognition failures a kind, a message and an optional cause, and prepares the text
 * that what() returns while the exception is being built.
 */
#include "features/import/ocr_exception.h"

namespace corvane {

QString ocrFailKindText(OcrFailKind kind)
{
    switch (kind) {
    case OcrFailKind::unknownFormat:
        return QStringLiteral("OcrFailKind.unknownFormat");
    case OcrFailKind::decodeFailed:
        return QStringLiteral("OcrFailKind.decodeFailed");
    case OcrFailKind::readFailed:
        return QStringLiteral("OcrFailKind.readFailed");
    case OcrFailKind::unsupported:
        return QStringLiteral("OcrFailKind.unsupported");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

OcrException::OcrException(OcrFailKind kind, const QString &message, std::optional<QString> cause)
    : _kind(kind)
    , _message(message)
    , _cause(std::move(cause))
{
    // Kept as a member because what() hands out a pointer into these bytes. The cause is not part
    // of the text.
    _what = toString().toUtf8();
}

QString OcrException::toString() const
{
    return QStringLiteral("OcrException(") + ocrFailKindText(_kind) + QStringLiteral(", ") + _message
        + QLatin1Char(')');
}

const OcrException &OcrException::unsupported()
{
    // Built on first use and then shared; a throw of the returned reference throws a copy.
    static const OcrException instance(
        OcrFailKind::unsupported,
        QStringLiteral("Image selected. On-device OCR for Windows/Linux is not available yet — paste the "
                       "report text, or use Android/iOS / macOS."));
    return instance;
}

} // namespace corvane
