// Feeds arbitrary bytes, read as UTF-8, to the lab-text matcher over a small
// catalogue (as report text and band text, raw and cleaned) and checks what
// the matcher promises of its lines.

#include "lab_report_read.h"
#include "lab_text_matcher.h"
#include "observation_value.h"
#include "ocr_normalize.h"
#include "text_util.h"

#include <QDateTime>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace corvane;

namespace {

// Tests with the matcher's special cases: a shared "PCT", total and free
// thyroid hormones, urine blood, long names for the fallback walk.
struct Parameter
{
    const char *code;
    const char *name;
    const char *shortName;
    const char *unit;
};

const Parameter kParameters[] = {
    { "hb", "Haemoglobin", "HB", "g/dL" },
    { "tsh", "Thyroid-stimulating hormone", "TSH", "\u00b5IU/mL" },
    { "t4", "Thyroxine (total)", "T4", "\u00b5g/dL" },
    { "ft4", "Thyroxine (free)", "Free T4", "ng/dL" },
    { "t3", "Triiodothyronine (total)", "T3", "ng/dL" },
    { "ft3", "Triiodothyronine (free)", "Free T3", "pg/mL" },
    { "plateletcrit", "Plateletcrit", "PCT", "%" },
    { "procalcitonin", "Procalcitonin", "", "ng/mL" },
    { "u_blood", "Urine blood", "", "" },
    { "wbc", "Total leucocyte count", "WBC", "10^3/\u00b5L" },
    { "plt", "Platelets", "", "10^3/\u00b5L" },
    { "glu_f", "Glucose Fasting", "", "mg/dL" },
    { "vitd", "Vitamin D (25-OH)", "", "ng/mL" },
    { "tc", "Total Cholesterol", "", "mg/dL" },
    { "ldl", "LDL Cholesterol", "LDL", "mg/dL" },
    { "hdl", "HDL Cholesterol", "HDL", "mg/dL" },
    { "creat", "Creatinine", "", "mg/dL" },
    { "anion_gap", "Anion gap", "AG", "mmol/L" },
};

const char *const kAliases[][2] = {
    { "pct", "procalcitonin" }, { "haemoglobin", "hb" }, { "plateletcount", "plt" },
    { "totalleucocytecount", "wbc" }, { "fastingbloodsugar", "glu_f" }, { "vitamind", "vitd" }, { "x", "hb" },
};

const char *const kUnitAliases[][2] = {
    { "gm%", "g/dL" }, { "/cumm", "/\u00b5L" }, { "mill/cumm", "10^6/\u00b5L" }, { "umol/l", "\u00b5mol/L" },
};

// Other units of a test, and limits to check the converted value against.
const struct
{
    const char *code;
    const char *unit;
    double factor;
} kAlternativeUnits[] = {
    { "creat", "\u00b5mol/L", 0.01131 }, { "hb", "g/L", 0.1 }, { "tc", "mmol/L", 38.67 }, { "glu_f", "mmol/L", 18.016 },
};

const struct
{
    const char *code;
    double low;
    double high;
} kLimits[] = { { "creat", 0.05, 30 }, { "hb", 1, 25 }, { "tc", 20, 1500 }, { "glu_f", 10, 1500 },
                { "anion_gap", -10, 60 } };

std::unique_ptr<LabTextCatalog> catalog;

// The text path reads the catalogue through a source like the app's.
class TextOnlySource : public LabCatalogSource
{
public:
    const LabTextCatalog &textCatalog() override { return *catalog; }
    const MatchCatalog &matchCatalog() override { return _match; }

private:
    MatchCatalog _match;
};

bool inOrder(const QList<ParsedLabLine> &lines)
{
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const ParsedLabLine &a = lines.at(i - 1);
        const ParsedLabLine &b = lines.at(i);
        if (a.page > b.page || (a.page == b.page && b.name < a.name))
            return false;
    }
    return true;
}

// A comparison sign, when there is one, leads the value.
bool comparatorOnlyFirst(const QString &value)
{
    const qsizetype signs = value.startsWith(QLatin1String("<=")) || value.startsWith(QLatin1String(">=")) ? 2
        : value.startsWith(QLatin1Char('<')) || value.startsWith(QLatin1Char('>'))                         ? 1
                                                                                                            : 0;
    const QString rest = value.mid(signs);
    return !rest.contains(QLatin1Char('<')) && !rest.contains(QLatin1Char('>'));
}

// A value below zero only for a test that can take it.
bool signedOnlyWhereTaken(const ParsedLabLine &line)
{
    const std::optional<double> value = parseReportedValue(line.value).numeric;
    return !value || *value >= 0 || takesSignedValue(catalog->physicalLimits, line.code, *value);
}

// One line per page and code, each a known code with a trimmed value whose
// comparison sign only leads it, in page and name order.
void check(const QList<ParsedLabLine> &lines)
{
    QSet<QString> keys;
    for (const ParsedLabLine &line : lines) {
        const QString key = pageCodeKey(line.page, line.code);
        if (keys.contains(key) || !catalog->names.contains(line.code) || !comparatorOnlyFirst(line.value)
            || trim(line.value) != line.value || line.score || line.status || line.secondClaim
            || (line.bands && line.bands->size() < 2) || !signedOnlyWhereTaken(line))
            std::abort();
        keys.insert(key);
    }
    if (!inOrder(lines))
        std::abort();
}

// Of the lines of one test, only the first may stand unmarked; the others
// are second claims to review.
void checkClaims(const QList<ParsedLabLine> &lines)
{
    QSet<QString> seen;
    for (const ParsedLabLine &line : lines) {
        if (seen.contains(line.code) != line.secondClaim)
            std::abort();
        if (line.secondClaim && line.status != QLatin1String("review"))
            std::abort();
        seen.insert(line.code);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    catalog = std::make_unique<LabTextCatalog>();
    for (const auto &[key, code] : kAliases)
        catalog->addAlias(QString::fromUtf8(key), QString::fromUtf8(code));
    for (const Parameter &p : kParameters)
        catalog->addParameter(QString::fromUtf8(p.code), QString::fromUtf8(p.name), QString::fromUtf8(p.shortName),
                              QString::fromUtf8(p.unit));
    catalog->finish();
    for (const auto &[alias, unit] : kUnitAliases)
        catalog->unitAliases.insert(QString::fromUtf8(alias), QString::fromUtf8(unit));
    for (const auto &[code, unit, factor] : kAlternativeUnits)
        catalog->alternativeUnits.add(QString::fromUtf8(code), QString::fromUtf8(unit), factor);
    for (const auto &[code, low, high] : kLimits)
        catalog->physicalLimits.insert(QString::fromUtf8(code), { low, high, catalog->canonicalUnits.value(QString::fromUtf8(code)) });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    check(matchLabText(*catalog, text, text));
    check(matchLabText(*catalog, normalizeOcrLabText(text), text));
    TextOnlySource source;
    const LabReportReading reading = readLabReport(source, text, std::nullopt, QDateTime(QDate(2025, 3, 1), QTime(12, 0)), QStringLiteral("F"));
    checkClaims(reading.lines);
    return 0;
}
