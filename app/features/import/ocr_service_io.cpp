/*
 * Forwards picking and recognition to the platform object and turns plain text into a result
 * without boxes when detailed recognition throws.
 */
#include "features/import/ocr_service_io.h"

#include "text_util.h"

namespace corvane {

OcrService::OcrService(std::unique_ptr<OcrPlatform> platform)
    : _platform(std::move(platform))
{ }

std::optional<PickedImage> OcrService::pickImage()
{
    return _platform->pickImage(ImageSource::gallery);
}

std::optional<QString> OcrService::recognizeXFile(const PickedImage &file)
{
    return _platform->recognizeXFile(file);
}

std::optional<OcrExtractResult> OcrService::recognizeXFileDetailed(const PickedImage &file)
{
    try {
        // Only an exception leads to the fallback; an empty result is returned as it is.
        return _platform->recognizeXFileDetailed(file);
    } catch (...) {
        // Plain recognition below; its failure is the one the caller sees.
    }
    return ocrResultFromText(recognizeXFile(file));
}

std::optional<OcrExtractResult> ocrResultFromText(const std::optional<QString> &text)
{
    // Trimming serves this test only; the text is passed on with its outer spaces.
    if (!text || trim(*text).isEmpty())
        return std::nullopt;
    return OcrExtractResult { *text, {} };
}

} // namespace corvane
