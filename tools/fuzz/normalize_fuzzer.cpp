// Feeds arbitrary bytes, read as UTF-8, through the report-text clean-up and
// the band reader, and checks what the clean-up promises of its result.

#include "lab_ref_bands.h"
#include "lab_results_window.h"
#include "ocr_layout.h"
#include "ocr_normalize.h"

#include "text_util.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// No blank line and no line with white space at either end.
bool holdsOnlyTrimmedLines(const QString &text)
{
    if (text.isEmpty())
        return true;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty() || corvane::trim(line) != line)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString cleaned = corvane::normalizeOcrLabText(text);
    if (!holdsOnlyTrimmedLines(cleaned))
        std::abort();
    // The import path cleans text that was cleaned before.
    if (!holdsOnlyTrimmedLines(corvane::normalizeOcrLabText(cleaned)))
        std::abort();
    // Bands read with and without a way to tell which names are tests.
    const QString prepared = corvane::prepTextForBiologicalBandExtract(text);
    corvane::extractBiologicalRefBandsByLabel(prepared);
    corvane::extractBiologicalRefBandsByLabel(prepared, [](const QString &label) -> std::optional<QString> {
        return label.size() % 3 == 0 ? std::optional(label.left(2)) : std::nullopt;
    });
    corvane::ocrLooksLikeFooterWithoutResults(text);
    corvane::ocrLooksLikeLabelsWithoutValues(text);
    return 0;
}
