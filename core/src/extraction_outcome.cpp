/*
 * Grades a match score by two cut-offs and spells outcomes as text, the prefixed form built on the
 * plain one.
 */
#include "extraction_outcome.h"

namespace corvane {

ExtractionOutcome outcomeForScore(int topScore)
{
    // Keep equal to kLowestAutoAccept in evidence.cpp, which caps doubtful matches at 69 so they
    // stop at review.
    if (topScore >= 70)
        return ExtractionOutcome::autoAccept;
    if (topScore >= 30)
        return ExtractionOutcome::review;
    return ExtractionOutcome::unrecognised;
}

QString extractionOutcomeName(ExtractionOutcome outcome)
{
    switch (outcome) {
    case ExtractionOutcome::autoAccept:
        return QStringLiteral("autoAccept");
    case ExtractionOutcome::review:
        return QStringLiteral("review");
    case ExtractionOutcome::unrecognised:
        return QStringLiteral("unrecognised");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString extractionOutcomeText(ExtractionOutcome outcome)
{
    return QStringLiteral("ExtractionOutcome.") + extractionOutcomeName(outcome);
}

} // namespace corvane
