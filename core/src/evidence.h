#pragma once

#include "extraction_outcome.h"
#include "match_catalog.h"
#include "token_parse.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

// One catalogue parameter a row may denote.
struct MatchCandidate
{
    QString code;
    int score = 0;       // evidence, within -100..100 before the ambiguity penalty
    QStringList reasons; // the match tier, "unplaced_qualifier", then any penalties applied
};

struct ScoredExtractionRow
{
    ParsedExtractionRow row;
    QList<MatchCandidate> candidates; // at most three, best first
    ExtractionOutcome outcome = ExtractionOutcome::unrecognised;
};

// Finds the parameters each row's name may denote, scores them with the
// evidence the row carries (unit, plausible value, range magnitude, section),
// decides each row's outcome and checks a lipid panel for consistency.
// One scored row per parsed row, in order.
// True for a candidate found only by a name that starts or ends with the
// test's, the rest of it a time or a meal ("Glucose 3 hrs after 75 g
// load"): the catalogue may have no test that specific. Such a candidate is
// never accepted without review, nor is one whose rest tells it from a
// sibling test in other words ("free", "absolute").
bool hasUnplacedQualifier(const MatchCandidate &candidate);

// True for the stand-in candidate of a row whose name only another
// specimen's test has under its section's heading (a blood gas's "pH"): no
// test, though the row prints a result.
bool namesOtherSpecimensTest(const MatchCandidate &candidate);

QList<ScoredExtractionRow> matchAndScore(const QList<ParsedExtractionRow> &rows, const MatchCatalog &catalog);

} // namespace corvane
