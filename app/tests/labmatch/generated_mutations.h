#pragma once

#include "generated_report_parts.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <random>
#include <tuple>

class QRegularExpression;

namespace corvane {
struct LabTextCatalog;
}

namespace corvane::generated {

// Breaks a share of a composed report's rows the way layouts the generator
// does not compose break them, and puts lines among them that print no
// result; each broken row's Result says what it may be stored as. Drawn from
// a stream of its own: a seed's report is the one composed, these changes
// made to it.
class Mutator
{
public:
    // The ways it breaks a report, as the summary names them.
    static const QStringList &kinds();
    // The ways it breaks a row, drawn for a share of rows; then lines put among them.
    static const QStringList &rowKinds();
    // The ways it lays a whole table out anew, as the summary names them.
    static const QStringList &tableKinds();

    // `names`: tests whose names it may put into another's.
    Mutator(unsigned seed, const QList<NumericTest> &names, const LabTextCatalog &catalog);

    // Breaks a share of the report's rows, each broken row's Result saying
    // what it may now be stored as, and puts lines among them.
    void mutate(Report &report);

    // Lays a seed's report out anew, its rows unbroken, as a table whose
    // header titles columns of their own (see below); false where it has
    // no such table. Drawn from a stream of its own: mutate() draws the same.
    bool tables(Report &report);

private:
    bool chance(double p);
    int pick(int least, int most);
    QString one(const QStringList &list);

    // The tests the catalogue knows under a name (as its keys fold it).
    QStringList known(const QString &name) const;

    // A row whose test is one of blood (no urine, stool or body measure).
    bool ofBlood(const Result &result) const;

    // The row now prints a name that is no longer its test's: it is named,
    // or stored as a test the catalogue knows under the new name.
    static void renamedAway(Result &result, const QStringList &knownAs);
    static void rename(Line &line, Result &result, const QString &name);
    // Breaks a row one way; false where that way does not fit the row.
    bool apply(const QString &kind, Line &line);
    bool wordInName(Line &line, Result &result);
    bool anotherTestsName(Line &line, Result &result);
    bool specimenWord(Line &line, Result &result);
    bool methodInBrackets(Line &line, Result &result);
    bool wordResult(Line &line, Result &result);
    bool extraColumn(Line &line, Result &result);

    // The digits of a number printed by the report's convention, and how
    // many follow its decimal mark.
    std::optional<std::pair<double, int>> readNumber(const QString &text) const;

    // Each number of a cell printed again with another thousands and decimal mark.
    QString remarked(const QString &cell, const QString &thousands, const QString &decimal) const;
    static const QRegularExpression &numberPattern();

    // "385.000 /mm3  150.000 - 450.000", "13,8", "6 400": the value and its
    // range by another locale's marks. Still the test's, or named.
    bool numberMarks(Line &line, const Result &result);
    QString printed(double value, int decimals) const;

    // The range printed as labelled bands, the flag by the band the value
    // lies in: the band whose label says normal in any wording is normal,
    // the others low or high by where they lie against it.
    bool bands(Line &line, Result &result);

    // The limits a range cell prints, and its decimals.
    std::optional<std::tuple<std::optional<double>, std::optional<double>, int>>
    rangeLimits(const QString &cell) const;

    // Addresses, phone numbers, a blood group's row, and interpretation
    // lines after the row of their test, put among the rows.
    void insertLines(Report &report);

    // "HbA1c 42-47 mmol/mol suggests prediabetes" after HbA1c's row: no
    // range of that row, and no result.
    void interpretation(QList<Line> &lines);

    // ---- names, units and results the catalogue does not read ----
    // Drawn from a stream of their own, on rows the pass above left whole.
    static const QStringList &unreadKinds();
    void unreadNamesAndUnits(Report &report);
    // "Гемоглобин (HGB)", "Harnstoff": a name in another language or
    // script, with the test's abbreviation in brackets where the catalogue
    // knows one; stored as the test, or named.
    bool otherLanguageName(Line &line, Result &result, bool abbreviation);
    // "131 г/л", "92 mg/dll": a unit in another script or a spelling the
    // catalogue lacks; named, never stored without its unit.
    bool unitInAnotherScript(Line &line, Result &result);
    // "Haemoglobin 250 g/dL": a value the test cannot physically take; named.
    bool valuePastItsLimits(Line &line, Result &result);
    // "Creatinine Positive mg/dL": a word where the test prints a number; named.
    bool wordForANumber(Line &line, Result &result);


    // ---- tables whose header titles columns of their own ----

    // A row as a table of titled cells prints it: its name, result, flag,
    // unit and range, each empty where it prints none. Other cells (a code,
    // a previous result and its date) are left out.
    struct Slots
    {
        QString name;
        QString value;
        QString flag;
        QString unit;
        QString range;
    };
    std::optional<Slots> slotsOf(const Line &line) const;
    static Line relaid(const Line &line, const Slots &slots, const QStringList &cells, const QString &kind);

    // A column titled "Method", "Comment", "Site", "Code", "Specimen"...
    // before the result, between the unit and the range, or last, its cells
    // of one to four free words or empty.
    bool namedColumn(Report &report);
    // A cumulative table whose current result's flag stands in a column of
    // its own between it and the previous results, titled "Result | Flag |
    // Previous | Previous", their dates on a line below the titles.
    bool flagColumn(Report &report);
    // Two tables side by side under one header that titles each: rows of
    // short names paired on one line.
    bool twoPanels(Report &report);
    bool tableChance(double p);
    int tablePick(int least, int most);
    QString tableOne(const QStringList &list);

    std::mt19937 _random;
    std::mt19937 _unread; // for the names, units and results the catalogue does not read
    std::mt19937 _tables;
    const QList<NumericTest> &_names; // printed names of tests, to put into other names
    const LabTextCatalog &_catalog;
    bool _comma = false;
};

// Breaks rows the way what stands around them decides them, from a stream
// of its own, in rows the pass above left as composed: a specimen's letters
// before a name ("P-CRP"), a urine or stool examination under its parts'
// headings with a row that fits either specimen ("Occult Blood"), a result
// on a line of its own under its test's name ("Result: 101 mg/dL"), pairs
// joined by a hyphen in a message ("FBS-118 mg/dl, TSH-2.4."), and a row
// whose range comes first with a heading and other such rows below it.
class SurroundingsMutator
{
public:
    static const QStringList &kinds();

    SurroundingsMutator(unsigned seed, const LabTextCatalog &catalog);

    void mutate(Report &report);

private:
    bool chance(double p);
    int pick(int least, int most);
    QString one(const QStringList &list);

    // A row as composed that the pass may break: one known result, neither
    // a family's nor broken already.
    static bool isComposedRow(const Line &line);
    // Its cells as numberRow lays them out by default: name, value, a flag,
    // the unit, the range.
    static bool isPlainNumberRow(const Line &line);
    static QString flagCell(const Line &line);

    // "P-CRP", "S_TSH": the specimen's letters before the name; letters of
    // another specimen than the test's make the row named.
    bool specimenPrefix(Line &line, Result &result);
    // "Result: 101 mg/dL" on the line below the test's name.
    void resultBelowName(QList<Line> &lines, qsizetype at);
    // Short names and their values joined by hyphens in one message line.
    void messagePairs(QList<Line> &lines);
    // After the rows, a urine or stool examination under its parts'
    // headings only, one row of it a name both specimens print.
    void blockWithADoubtfulRow(QList<Line> &lines);
    // A row printed range first, a heading, and rows of its shape below:
    // tests the catalogue knows, or names in another language.
    void rangeFirstRowsBelow(QList<Line> &lines, qsizetype at);

    // The cells of a default row printed range first; its Result keeps the range.
    static void rangeFirst(Line &line);
    // The limits a range cell prints, by the report's decimal mark.
    std::optional<std::pair<std::optional<double>, std::optional<double>>> limitsOf(const QString &range) const;

    std::mt19937 _random;
    const LabTextCatalog &_catalog;
    bool _comma = false;
};

} // namespace corvane::generated
