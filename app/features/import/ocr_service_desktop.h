#pragma once

#include "features/import/ocr_service_io.h"

#include <memory>

namespace corvane {

class FilePicker;

// Desktop recognition: images can be picked, but no engine exists, so every
// recognition throws OcrException::unsupported().
class DesktopOcrService final : public OcrPlatform
{
public:
    explicit DesktopOcrService(std::unique_ptr<FilePicker> picker);
    ~DesktopOcrService() override;

    // The source is ignored: files only.
    std::optional<PickedImage> pickImage(ImageSource source) override;
    std::optional<QString> recognizeXFile(const PickedImage &file) override;
    std::optional<OcrExtractResult> recognizeXFileDetailed(const PickedImage &file) override;

private:
    static std::optional<QString> _mimeForName(const QString &name);

    std::unique_ptr<FilePicker> _picker;
};

} // namespace corvane
