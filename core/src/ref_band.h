#pragma once

#include <QList>
#include <QString>

#include <optional>

class QJsonValue;

namespace corvane {

class OrderedJson;

// One reference band as a lab prints it: a label and limits that are both
// inclusive, either of which may be open. Immutable.
class RefBand
{
public:
    RefBand() = default;
    RefBand(std::optional<QString> label, std::optional<double> low = std::nullopt,
            std::optional<double> high = std::nullopt, std::optional<bool> safe = std::nullopt);

    const std::optional<QString> &label() const { return _label; }
    std::optional<double> low() const { return _low; }
    std::optional<double> high() const { return _high; }
    // Marked safe or unsafe by the lab or the user: a band marked safe is a
    // normal one, a band marked unsafe never is.
    std::optional<bool> safe() const { return _safe; }

    // A band without either limit says nothing about a value.
    bool isBounded() const { return _low || _high; }

    // {"label":…,"low":…,"high":…,"safe":…}, each key only when it has a value.
    OrderedJson toJson() const;

    // One band from a decoded JSON value; none for anything that is not an
    // object, holds no label and no limit, or has a label that is not text.
    static std::optional<RefBand> fromJson(const QJsonValue &value);

    friend bool operator==(const RefBand &, const RefBand &) = default;

private:
    friend std::optional<QList<RefBand>> decodeRefBandsJson(const std::optional<QString> &text);

    // A label that is not text makes a whole band set unreadable, not just the band.
    enum class Read { Band, Nothing, Unreadable };
    static Read _read(const QJsonValue &value, RefBand &band);
    static std::optional<double> _asDouble(const QJsonValue &value);

    std::optional<QString> _label;
    std::optional<double> _low;
    std::optional<double> _high;
    std::optional<bool> _safe;
};

// The outer limits of a band set.
struct RefBandEnvelope
{
    std::optional<double> high; // greatest high of any band
    std::optional<double> low; // smallest low of any band

    friend bool operator==(const RefBandEnvelope &, const RefBandEnvelope &) = default;
};

// The stored text of a band set: a compact JSON array of the bounded bands,
// in order; none when no band has a limit.
std::optional<QString> encodeRefBandsJson(const std::optional<QList<RefBand>> &bands);

// Reads stored band text back. Never throws: unreadable text, or a set without
// a bounded band, is none.
std::optional<QList<RefBand>> decodeRefBandsJson(const std::optional<QString> &text);

RefBandEnvelope envelopeFromBands(const QList<RefBand> &bands);

// A reference range: a low and a high limit, either possibly open.
struct RefLimits
{
    std::optional<double> low;
    std::optional<double> high;

    friend bool operator==(const RefLimits &, const RefLimits &) = default;
};

// A band the report calls normal ("Normal", "Desirable", "Optimal",
// "Non-diabetic", "Sufficient", "Negative") or that is marked safe; never
// one marked unsafe.
bool isNormalBand(const RefBand &band);

// Where no band is called normal but every bounded band grades a result low
// ("Low", "Deficient", "Non-immune") or high ("High", "Elevated", "Toxic")
// and those below leave a gap to those above ("Low: < 40", "High: >= 60"),
// the gap as a band marked safe, open on a side no band grades ("Deficient:
// < 20", "Insufficient: 20 - 29" leave above 29); none otherwise.
std::optional<RefBand> bandBetweenGrades(const QList<RefBand> &bands);

// What the bounded bands span together, a side left open where one of them
// is open; none without a bounded band.
std::optional<RefLimits> spanOfBands(const QList<RefBand> &bands);

// The limits of a result with `bands`: the given ones, a missing one filled
// from the range the bands give. That range is what the bands the report
// calls normal span, so a value in them is never flagged; otherwise the
// bands' envelope, without a limit on a side where an outer band is open
// ("Low < 40" ... "Raised 45 - 60" give no low). A filled limit never makes
// an empty or inverted interval: where it would, the given limits stand
// alone.
RefLimits limitsWithBands(const RefLimits &printed, const QList<RefBand> &bands);

// True when a band names a state the person is in (a trimester, fasting or
// not), so that one band of the set applies to them.
bool isConditionBandSet(const QList<RefBand> &bands);

// The limits a reading of condition bands is judged by: those of the chosen
// band, counted among the bands with a limit, or of the first such band when
// none is chosen; none when no band has a limit.
std::optional<RefLimits> conditionBandLimits(const QList<RefBand> &bands, std::optional<qsizetype> chosen = std::nullopt);

// True when every bounded band is labelled for one sex ("Male", "Female",
// "Men", "Adult women", "M", "F"): a set to pick from by a person's sex.
bool isSexBandSet(const QList<RefBand> &bands);

// The limits of the band for `sex` ("M" or "F") in such a set; none for any
// other sex, another set, or a set without that sex's band.
std::optional<RefLimits> sexBandLimits(const QList<RefBand> &bands, const QString &sex);

// A key that groups band sets differing only in safe marks and letter case:
// "desirable|∅|200.0|||240.0|∅".
QString normalizeRefBandsKey(const QList<RefBand> &bands);

} // namespace corvane
