#pragma once

#include "flag.h"
#include "ref_band.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// One line that extraction recognised. Lines read from word boxes carry a
// score and a status; lines of the text matcher carry neither. Both carry
// the labelled bands the report prints under their test.
struct ParsedLabLine
{
    QString code {};
    QString name {};
    QString value {}; // as printed, trimmed, a leading "<", "<=", ">" or ">=" kept
    QString unit {};
    std::optional<double> low {};
    std::optional<double> high {};
    std::optional<QList<RefBand>> bands {};
    // The flag the report prints beside the value ("H", "Low", "(L)", "HH"):
    // the lab's own judgement, saved in place of the one the range gives.
    std::optional<ObservationFlag> printedFlag {};
    QString sourceLine {};
    int page = 1;
    std::optional<int> score {};
    std::optional<QString> status {}; // "autoAccept" or "review"
    // Another line of the same report claims this test and fits it better (or
    // as well, and comes first): this one is kept, to be reviewed, never
    // stored in the other's place. Its status is "review".
    bool secondClaim = false;

    friend bool operator==(const ParsedLabLine &, const ParsedLabLine &) = default;
};

} // namespace corvane
