#pragma once

#include "features/import/ocr_service_io.h"
#include "platform/file_picker.h"
#include "support/screen_fixture.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// Hands out prepared picks, one per call; none once they run out.
class QueuedFilePicker final : public FilePicker
{
public:
    explicit QueuedFilePicker(QList<std::optional<PickedFile>> *picks,
                              QList<QStringList> *pathPicks = nullptr)
        : _picks(picks)
        , _pathPicks(pathPicks)
    { }
    std::optional<PickedFile> pickOne(const QStringList &) override
    {
        return _picks->isEmpty() ? std::nullopt : _picks->takeFirst();
    }
    QStringList pickFiles(QWidget *, const QStringList &) override
    {
        return !_pathPicks || _pathPicks->isEmpty() ? QStringList() : _pathPicks->takeFirst();
    }

private:
    QList<std::optional<PickedFile>> *_picks;
    QList<QStringList> *_pathPicks;
};

// Image recognition that answers as the test says: a picked image or none,
// then a result or a thrown failure.
class ScriptedOcr final : public OcrPlatform
{
public:
    struct Script
    {
        int picks = 0;
        bool cancelPick = false;
        std::function<std::optional<OcrExtractResult>()> recognize;
    };
    explicit ScriptedOcr(Script *script)
        : _script(script)
    { }
    std::optional<PickedImage> pickImage(ImageSource) override
    {
        ++_script->picks;
        if (_script->cancelPick)
            return std::nullopt;
        return PickedImage::fromBytes(QByteArray("image"), QStringLiteral("image/png"));
    }
    std::optional<QString> recognizeXFile(const PickedImage &file) override
    {
        const std::optional<OcrExtractResult> result = recognizeXFileDetailed(file);
        return result ? std::optional(result->text) : std::nullopt;
    }
    std::optional<OcrExtractResult> recognizeXFileDetailed(const PickedImage &) override
    {
        return _script->recognize ? _script->recognize() : std::nullopt;
    }

private:
    Script *_script;
};

// A catalogue of five panels:
//   Complete Blood Count: hb, wbc     Kidney Function: creat
//   Thyroid Profile: tsh              Lipid Profile: chol, hdl
//   Diabetes Panel: glu_f
// with catalogue ranges for hdl (40–60) and creat (M 0.7–1.3, F 0.5–1.1).
// The store has a profile "Ann Example" (female) that is active.
class ImportPagesFixture : public ScreenFixture
{
protected:
    void SetUp() override;

    QList<ReportRecord> reports() const;
    QList<ObservationRecord> observationsOf(const QString &reportId) const;
    std::optional<ObservationRecord> observation(const QString &reportTitle, const QString &code) const;
    // Opens the page as a route over an empty home.
    Route *push(QWidget *page);
    // Writes a PDF into the temporary folder; the pick carries its path and content.
    PickedFile writeReport(const QString &name, const QStringList &pages);
    static void waitUntil(const std::function<bool()> &condition);

    ProfileRecord ann;
    int savedCalls = 0;
    QTemporaryDir files;
};

} // namespace corvane
