#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace corvane {

// Why an image gave no text. The import screen maps the first two to its
// "cannot decode" message, readFailed to its "cannot read" message, and shows
// the exception's own message for unsupported.
enum class OcrFailKind { unknownFormat, decodeFailed, readFailed, unsupported };

// "OcrFailKind.unsupported"
QString ocrFailKindText(OcrFailKind kind);

class OcrException : public std::exception
{
public:
    OcrException(OcrFailKind kind, const QString &message, std::optional<QString> cause = std::nullopt);

    OcrFailKind kind() const { return _kind; }
    // A sentence for the user.
    QString message() const { return _message; }
    std::optional<QString> cause() const { return _cause; }

    // "OcrException(OcrFailKind.unsupported, <message>)"
    QString toString() const;
    const char *what() const noexcept override { return _what.constData(); }

    // The one failure of a build without a recognition engine.
    static const OcrException &unsupported();

private:
    OcrFailKind _kind;
    QString _message;
    std::optional<QString> _cause;
    QByteArray _what;
};

} // namespace corvane
