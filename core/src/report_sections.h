#pragma once

#include <QList>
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

// A specimen's letters before a test's name, as some laboratories print
// every name ("P-CRP" plasma, "S_TSH" serum, "B-Hb" whole blood, "U-Glucose"
// urine, "fP-Glucose" fasting plasma): the specimen, the words the letters
// stand for, and the name after them. None for any other label.
struct SpecimenPrefix
{
    Specimen specimen;
    QString words; // "Fasting Plasma"
    QString name; // "Glucose"
};
std::optional<SpecimenPrefix> specimenPrefix(const QString &label);

// True for a line that heads a section of some specimen's tests in words a
// test's name does not hold ("Routine Urine Examination", "Stool Analysis"):
// never the rest of a name wrapped onto it.
bool isSectionHeading(const QString &line);

// True for a line that may be the last line of a name wrapped in its
// column, set below its row: besides words, it may hold what no other line
// does, a share's mark, a bracket with numbers of the name, or a method's year
// closing a bracket the line above opened ("%", "(25-OH Vit D)%",
// "25-Hydroxy (%)", "2009) (%)"). A number of its own (a qualifier's hours
// aside), a label, a heading or the report's closing line is something else.
bool isWrappedNameLine(const QString &line);

// Follows the section each line of a report sits under, read top to
// bottom (page markers left out): a heading that names a specimen starts
// one; a department's or a panel's heading that names none ("SPECIAL
// INVESTIGATIONS", "OTHER TESTS"), or the report's first line printed again
// at the top of a new page, ends it, and the rows after it are blood's as
// a report's rows are unless a heading says otherwise. Anything else keeps
// it: the specimen's own subheadings ("CHEMICAL EXAMINATION"), rows, notes.
// A routine urine or stool examination printed under the headings of its
// parts only ("PHYSICAL EXAMINATION", "MICROSCOPIC EXAMINATION"), outside a
// urine or stool section, is the specimen's its rows tell: the urine's where
// two rows print the urine's own words (colour, appearance, specific
// gravity, reaction, pus cells, casts), the stool's where its own words
// (consistency, ova, cysts) start more rows than those only a urine's has.
// A row of words both print (colour, pus cells, occult blood) tells neither
// and is read by the block. Rows under no heading are the blood's
// where two of a blood gas's own words start rows among them (pCO2, HCO3,
// an analyser's "cK+"): its "pH" is no urine's.
class SectionWalk
{
public:
    // `named` is the specimen the caller reads the line as a heading of;
    // `row` is true for a line it reads as a test's row or name ("Colour
    // Brown"), which is no heading.
    void pass(const QString &line, std::optional<Specimen> named, bool row);

    // The specimen of each line passed, in order; none before any heading
    // named one.
    QList<std::optional<Specimen>> specimens() const;

private:
    // What a line passed tells of the section it is in.
    struct Passed
    {
        std::optional<Specimen> specimen; // as the headings above it say
        bool endsBlock = false; // a heading that starts or ends a section
        bool examinationPart = false; // "CHEMICAL EXAMINATION"
        QString urineWord; // the urine's own word the row starts with
        QString stoolWord; // the stool's own word the row starts with
        bool eitherSpecimens = false; // a row both print ("Occult Blood")
        QString bloodGasWord; // the blood gas's own word the row starts with
        bool row = false; // a test's row or name
    };

    QList<Passed> _passed;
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
