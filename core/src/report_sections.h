#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane {

// What a report section's tests were done on.
enum class Specimen { urine, stool, blood };

// The specimen a heading names: "URINE ROUTINE EXAMINATION" urine, "Stool
// Examination" stool, "BIOCHEMISTRY", "Arterial Blood Gas", "LIPID PROFILE"
// blood. None for a line with a digit or of many words, or naming none.
// Callers keep test names out ("Occult Blood" is no heading).
std::optional<Specimen> specimenOfHeading(const QString &line);

// True for a line that heads a section of some specimen's tests in words a
// test's name does not hold ("Routine Urine Examination", "Stool Analysis"):
// never the rest of a name wrapped onto it.
bool isSectionHeading(const QString &line);

// The code a label names exactly, or none.
using ExactCode = std::function<std::optional<QString>(const QString &label)>;

// The test a label denotes under a heading of `specimen`: the one the label
// names with the specimen ("Glucose" under a urine heading is "Urine
// Glucose"); else `code`, unless that is the test of another specimen (a
// blood gas's "pH" is no urine pH), which gives none.
std::optional<QString> codeInSection(Specimen specimen, const QString &label, const std::optional<QString> &code,
                                     const ExactCode &exactCode);

// True when `code` is the test of a specimen other than `specimen` by the
// label's name: the label with that specimen's word names it.
bool isOtherSpecimensTest(Specimen specimen, const QString &label, const QString &code,
                          const ExactCode &exactCode);

} // namespace corvane
