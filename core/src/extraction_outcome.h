#pragma once

#include <QString>

namespace corvane {

// What becomes of a scored row: accepted as it stands, shown for review, or
// dropped as not recognised.
enum class ExtractionOutcome { autoAccept, review, unrecognised };

// The outcome a top score earns: 70 and above accept, 30 and above review.
ExtractionOutcome outcomeForScore(int topScore);

// "autoAccept", the form stored with a line.
QString extractionOutcomeName(ExtractionOutcome outcome);
// "ExtractionOutcome.autoAccept"
QString extractionOutcomeText(ExtractionOutcome outcome);

} // namespace corvane
