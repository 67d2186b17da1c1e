/*
 * Lets the user pick an image file and hands it on as bytes or as a path, while both recognition
 * calls end in the same unsupported exception. The MIME type comes from the file name and goes
 * only with bytes.
 */
#include "features/import/ocr_service_desktop.h"

#include "features/import/ocr_exception.h"
#include "platform/file_picker.h"

namespace corvane {

DesktopOcrService::DesktopOcrService(std::unique_ptr<FilePicker> picker)
    : _picker(std::move(picker))
{ }

DesktopOcrService::~DesktopOcrService() = default;

std::optional<PickedImage> DesktopOcrService::pickImage(ImageSource)
{
    static const QStringList extensions { QStringLiteral("png"),  QStringLiteral("jpg"),
                                          QStringLiteral("jpeg"), QStringLiteral("webp"),
                                          QStringLiteral("heic"), QStringLiteral("heif") };
    const std::optional<PickedFile> file = _picker->pickOne(extensions);
    if (!file)
        return std::nullopt;
    // Bytes win when the picker gives both. A file with neither bytes nor a path counts as nothing
    // picked.
    if (!file->bytes.isEmpty())
        return PickedImage::fromBytes(file->bytes, _mimeForName(file->name));
    if (!file->path.isEmpty())
        return PickedImage::fromPath(file->path);
    return std::nullopt;
}

std::optional<QString> DesktopOcrService::recognizeXFile(const PickedImage &)
{
    throw OcrException::unsupported();
}

std::optional<OcrExtractResult> DesktopOcrService::recognizeXFileDetailed(const PickedImage &file)
{
    // The exception leaves recognizeXFile before any conversion takes place, so callers see the
    // same failure from both calls.
    return ocrResultFromText(recognizeXFile(file));
}

// Goes by the ending alone, in any letter case, and never looks at the content. Both ".heic" and
// ".heif" give image/heic.
std::optional<QString> DesktopOcrService::_mimeForName(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    if (lower.endsWith(QLatin1String(".heic")) || lower.endsWith(QLatin1String(".heif")))
        return QStringLiteral("image/heic");
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
        return QStringLiteral("image/jpeg");
    return std::nullopt;
}

} // namespace corvane
