#pragma once

#include "word_box.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// The dates a laboratory report prints.
struct LabReportDates
{
    // Collection or registration date; without any labelled date, the first
    // plausible date near the top of the text.
    std::optional<QDateTime> primary;
    // Issue date of the report.
    std::optional<QDateTime> reported;
    // "Collected", "Registered", "Detected in header" or "Reported".
    std::optional<QString> label;
};

// A date as a report prints it ("12/01/2025", day first where either could
// be; "03-Aug-2024", "Aug 3, 2024"); none for anything else.
std::optional<QDate> printedDate(const QString &text);

// Finds the collection, registration and report dates in report text. `now`
// bounds the unlabelled header date (not more than 48 hours ahead, not before
// 1 January thirty years back). Never fails.
LabReportDates parseLabReportDates(const QString &text, const QDateTime &now);

// The dates of a report as every import reads them. A patient block set in
// columns gives its text as a column of labels and then one of values; the
// rows rebuilt from the first page's word boxes put each label and its value
// on one line, as printed, so they are read first, then the text. Characters that print
// nothing are dropped first.
LabReportDates readReportDates(const QString &text, const QList<WordBox> &boxes, const QDateTime &now);

} // namespace corvane
