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

// Follows the section each line of a report sits under, read top to
// bottom (page markers left out): a heading that names a specimen starts
// one; a department's or a panel's heading that names none ("SPECIAL
// INVESTIGATIONS", "OTHER TESTS"), or the report's first line printed again
// at the top of a new page, ends it, and the rows after it are blood's as
// a report's rows are unless a heading says otherwise. Anything else keeps
// it: the specimen's own subheadings ("CHEMICAL EXAMINATION"), rows, notes.
class SectionWalk
{
public:
    // `named` is the specimen the caller reads the line as a heading of;
    // `row` is true for a line it reads as a test's row or name ("Colour
    // Brown"), which is no heading.
    void pass(const QString &line, std::optional<Specimen> named, bool row);

    // None before any heading named one.
    std::optional<Specimen> specimen() const { return _specimen; }

private:
    std::optional<Specimen> _specimen;
    std::optional<QString> _letterhead; // the key of the report's first line
    bool _first = true;
};

// True for a heading that names no specimen: a department's or a panel's
// ("OTHER TESTS"), or a part of a specimen's examination ("Chemical
// Examination").
bool isHeadingWithoutSpecimen(const QString &line);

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
