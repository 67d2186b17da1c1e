/*
 * Runs the OCR service over scripted collaborators and checks image picking, the refusal to
 * recognize on desktop, and the step from detailed to plain recognition. A picker with a preset
 * answer feeds the desktop platform, an OcrService wraps that platform, and the tests compare the
 * image or exception that comes out of the service. The last test puts in a platform whose
 * detailed call throws, which shows what the service itself does with a failure.
 */
#include "platform/file_picker.h"
#include "features/import/ocr_exception.h"
#include "features/import/ocr_service_desktop.h"
#include "features/import/ocr_service_io.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace corvane;

namespace {

class ScriptedPicker final : public FilePicker
{
public:
    ScriptedPicker(std::optional<PickedFile> answer, QStringList *offered)
        : _answer(std::move(answer))
        , _offered(offered)
    { }
    std::optional<PickedFile> pickOne(const QStringList &extensions) override
    {
        *_offered = extensions;
        return _answer;
    }
    QStringList pickFiles(QWidget *, const QStringList &) override { return {}; }

private:
    std::optional<PickedFile> _answer;
    // Borrowed from the test: the picker disappears into the service, so the offered extensions
    // are read back through the caller's own list.
    QStringList *_offered;
};

// The answer is copied into the picker but the list is not, so offered has to outlive the returned
// service.
OcrService desktopService(std::optional<PickedFile> answer, QStringList *offered)
{
    return OcrService(std::make_unique<DesktopOcrService>(std::make_unique<ScriptedPicker>(answer, offered)));
}

} // namespace

TEST(DesktopOcrService, PicksImagesWithMimeTypeFromName)
{
    // Letter case is ignored and just the last suffix counts: x.png.txt gets no type, and neither
    // does a bare "png", which has no dot.
    const struct
    {
        QString name;
        std::optional<QString> mime;
    } cases[] = {
        { "scan.HEIF", "image/heic" }, { "scan.heic", "image/heic" }, { "photo.PNG", "image/png" },
        { "a.jpeg", "image/jpeg" },    { "b.JPG", "image/jpeg" },     { "c.webp", "image/webp" },
        { "d.gif", std::nullopt },     { "png", std::nullopt },       { "x.png.txt", std::nullopt },
    };
    for (const auto &c : cases) {
        QStringList offered;
        OcrService service = desktopService(PickedFile { c.name, "/tmp/" + c.name, "bytes" }, &offered);
        const std::optional<PickedImage> image = service.pickImage();
        ASSERT_TRUE(image.has_value()) << c.name.toStdString();
        EXPECT_EQ(image->bytes, QByteArray("bytes"));
        // Bytes win over the path: the picker supplied both, and the image keeps the bytes alone.
        EXPECT_TRUE(image->path.isEmpty());
        EXPECT_EQ(image->mimeType, c.mime) << c.name.toStdString();
        EXPECT_EQ(offered, QStringList({ "png", "jpg", "jpeg", "webp", "heic", "heif" }));
    }
}

TEST(DesktopOcrService, PickFallsBackToPathOrNothing)
{
    QStringList offered;
    // With empty bytes the image carries the path instead, and the type stays unset although the
    // name ends in .png.
    const auto byPath = desktopService(PickedFile { "a.png", "/data/a.png", {} }, &offered).pickImage();
    ASSERT_TRUE(byPath.has_value());
    EXPECT_EQ(byPath->path, QString("/data/a.png"));
    EXPECT_TRUE(byPath->bytes.isEmpty());
    EXPECT_FALSE(byPath->mimeType.has_value());

    // A file with neither bytes nor path gives the same result as a cancelled pick.
    EXPECT_FALSE(desktopService(PickedFile { "a.png", {}, {} }, &offered).pickImage().has_value());
    EXPECT_FALSE(desktopService(std::nullopt, &offered).pickImage().has_value());
}

TEST(DesktopOcrService, EveryRecognitionFailsAsUnsupported)
{
    QStringList offered;
    OcrService service = desktopService(std::nullopt, &offered);
    const PickedImage image = PickedImage::fromPath("/data/a.png");
    const QString expected = "OcrException(OcrFailKind.unsupported, Image selected. On-device OCR for "
                             "Windows/Linux is not available yet — paste the report text, or use "
                             "Android/iOS / macOS.)";
    for (const bool detailed : { false, true }) {
        try {
            if (detailed)
                service.recognizeXFileDetailed(image);
            else
                service.recognizeXFile(image);
            // Reached when the call returns normally; it records the failure without ending the
            // loop, so the other call is still tried.
            ADD_FAILURE() << "no exception";
        } catch (const OcrException &e) {
            EXPECT_EQ(e.kind(), OcrFailKind::unsupported);
            EXPECT_FALSE(e.cause().has_value());
            EXPECT_EQ(e.toString(), expected);
        }
    }
}

TEST(OcrService, DetailedFailureFallsBackToPlainText)
{
    class Platform final : public OcrPlatform
    {
    public:
        explicit Platform(QString text)
            : _text(std::move(text))
        { }
        std::optional<PickedImage> pickImage(ImageSource) override { return std::nullopt; }
        std::optional<QString> recognizeXFile(const PickedImage &) override { return _text; }
        std::optional<OcrExtractResult> recognizeXFileDetailed(const PickedImage &) override
        {
            // Not an OcrException, so the test covers a failure of a type the service did not
            // define; the text then has to come from recognizeXFile.
            throw std::runtime_error("engine crashed");
        }

    private:
        QString _text;
    };

    const PickedImage image = PickedImage::fromPath("/data/a.png");
    const auto result = OcrService(std::make_unique<Platform>("Hb 13.5 g/dL")).recognizeXFileDetailed(image);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->text, QString("Hb 13.5 g/dL"));
    EXPECT_TRUE(result->boxes.isEmpty());
    // Plain text made of whitespace counts as no result, not as an empty one.
    EXPECT_FALSE(OcrService(std::make_unique<Platform>(" \n ")).recognizeXFileDetailed(image).has_value());
}
