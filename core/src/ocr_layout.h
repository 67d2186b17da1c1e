#pragma once

#include <QString>

// Misreadings of character recognition put right, and the diagnosis of a
// report that yields no result.
namespace corvane {

// Units whose slash was read as I, l or 1 ("mgIdL", "U1L") and micro signs
// read as P or p ("Pg/dL", "pIU/mL") put back.
QString repairOcrLabUnits(const QString &text);

// Liver-enzyme name pairs run together or split by a misread slash
// ("SGOTAST", "sgpt l alt") written as "SGOT/AST", "SGPT/ALT".
QString repairOcrEnzymeSlashLabels(const QString &text);

// True when the text holds test names but no value next to any of them.
bool ocrLooksLikeLabelsWithoutValues(const QString &text);

// True when the text is mostly a report footer (address, page number) and
// holds no result.
bool ocrLooksLikeFooterWithoutResults(const QString &text);

// True for a footer line: page number, contact, address with postal code.
bool isOcrFooterNoiseText(const QString &line);

// What the import screens show when no test was found.
QString ocrFooterWithoutResultsMessage();
QString ocrLabelsWithoutValuesMessage();

} // namespace corvane
