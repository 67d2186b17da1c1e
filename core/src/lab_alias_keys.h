#pragma once

#include <QString>
#include <QStringList>

// How test labels become keys of the catalogue's alias index.
namespace corvane {

// The keys a label may be known by, in the compactAliasKey form and in order
// of preference: the whole label, each parenthesised token, the label without
// a trailing parenthesis, each piece between "/", "|" and ",", and each of
// catalogueSpellings. Keys may repeat or be empty.
QStringList aliasKeysFromLabel(const QString &label);

// True for a label that names no test however the catalogue is spelled: a
// column title, a word of the patient block or a band's label ("Result",
// "Age", "Desirable"), or one without a letter.
bool namesNoTest(const QString &label);

// True when a value printed after `before` and followed by `after` is a
// term of a formula, not a result: the name is one letter with "=" after it
// ("k = 0.7 (females)"), or an "=" comes before the value and an operator
// and another term after it ("eGFR = 141 x min(Scr/k, 1)").
bool isFormulaTerm(const QString &name, const QString &before, const QString &after);

// An ion's name as the catalogue spells it: without the "c" of a blood
// gas's concentration (and its "t" of total) before it, its charge of two
// written "2+" ("cK+" and "cK" are "K+" and "K", never creatine kinase;
// "cCa2+", "cCa" and "Ca++" are "Ca2+"). The label unchanged where it is no
// ion with its charge, nor an electrolyte after the "c".
QString ionName(const QString &label);

// The label as the catalogue spells it, where the report spells it another
// way: a qualifier in the catalogue's words ("2 hrs after meal", "2nd hr
// PP" are "Post Prandial"), an assay's generation left out ("3rd
// Generation"), then parenthesised methods left out wherever they stand
// ("Glucose (Hexokinase) Post Prandial"). Each variant that differs from the
// label, in that order.
QStringList catalogueSpellings(const QString &label);

} // namespace corvane
