#pragma once

#include "word_box.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

// An image the user picked: a file on disk, or its bytes in memory with a
// MIME type and an empty path.
struct PickedImage
{
    QString path;
    QByteArray bytes;
    std::optional<QString> mimeType;

    static PickedImage fromPath(const QString &path) { return { path, {}, std::nullopt }; }
    static PickedImage fromBytes(const QByteArray &bytes, const std::optional<QString> &mimeType)
    {
        return { QString(), bytes, mimeType };
    }
};

enum class ImageSource { gallery, camera };

struct OcrExtractResult
{
    QString text;
    QList<WordBox> boxes;
};

// Recognised text as a detailed result without boxes; blank text or none is
// no result.
std::optional<OcrExtractResult> ocrResultFromText(const std::optional<QString> &text);

// What a platform offers for image recognition. Recognition failures are
// thrown as OcrException.
class OcrPlatform
{
public:
    virtual ~OcrPlatform() = default;
    virtual std::optional<PickedImage> pickImage(ImageSource source) = 0;
    virtual std::optional<QString> recognizeXFile(const PickedImage &file) = 0;
    virtual std::optional<OcrExtractResult> recognizeXFileDetailed(const PickedImage &file) = 0;
};

// The screens' entry to image recognition; forwards to the platform it holds.
class OcrService
{
public:
    explicit OcrService(std::unique_ptr<OcrPlatform> platform);

    std::optional<PickedImage> pickImage();
    std::optional<QString> recognizeXFile(const PickedImage &file);
    // Falls back to plain recognition when the detailed call fails; a failure
    // of the fallback reaches the caller.
    std::optional<OcrExtractResult> recognizeXFileDetailed(const PickedImage &file);

private:
    std::unique_ptr<OcrPlatform> _platform;
};

} // namespace corvane
