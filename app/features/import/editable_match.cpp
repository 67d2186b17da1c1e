/*
 * Holds one matched lab line while the user edits it and decides whether its value may be saved.
 * Edits of the value or unit go through _check, which works out the warning anew. Ticking copies
 * that warning into keptDespite, and isHeldBack compares the two, so a warning that has changed
 * since holds the row back again. Rows of one test reach each other through plain pointers set by
 * linkRowsOfOneTest, so link them once they all exist and keep them alive together.
 */
#include "features/import/editable_match.h"

#include "lab_report_read.h"
#include "number_text.h"
#include "observation_value.h"
#include "text_util.h"
#include "widgets/ref_range_history.h"
#include "widgets/typed_value.h"

#include <QHash>

#include <algorithm>

namespace corvane {

std::optional<QString> impossibleValueWarning(const LabTextCatalog &catalog, const QString &code,
                                              const QString &value, const QString &unit)
{
    // Text that gives no number cannot be held against a limit, so it gets no warning.
    const std::optional<double> number = parseReportedValue(value).numeric;
    if (!number)
        return std::nullopt;
    const std::optional<PhysicalLimit> limit = brokenPhysicalLimit(catalog, code, *number, unit);
    if (!limit)
        return std::nullopt;
    // With an empty unit the pattern leaves two spaces before the bracket; simplified() closes the
    // gap.
    return QStringLiteral("%1 cannot be %2 %3 (possible: %4 \u2013 %5 %6). Check the value.")
        .arg(catalog.names.value(code, code), trim(value), trim(unit), wholeOrShortestText(limit->low),
             wholeOrShortestText(limit->high), limit->unit)
        .simplified();
}

bool EditableMatch::isSaveable() const
{
    return included && !trim(value).isEmpty() && !isHeldBack();
}

bool EditableMatch::isHeldBack() const
{
    // An empty keptDespite differs from any warning. A row kept at 99999 and then edited to 88888
    // gets a new warning text, so it is held back until ticked again.
    return warning && warning != keptDespite;
}

void EditableMatch::setIncluded(bool on)
{
    included = on;
    // Ticking a row without a warning records nothing, so a warning from a later edit still holds
    // it back.
    keptDespite = on ? warning : std::nullopt;
    if (!on)
        return;
    for (EditableMatch *other : std::as_const(sameTest)) {
        other->included = false;
        other->keptDespite.reset();
    }
}

void EditableMatch::setValue(const QString &typed)
{
    const QString before = value;
    value = typedValueText(typed);
    // The comparison comes after typedValueText, so typing that yields the same text keeps the
    // printed flag.
    if (value != before)
        printedFlag.reset();
    _check();
}

void EditableMatch::setUnit(const QString &typed)
{
    const QString before = unit;
    unit = typedValueText(typed);
    if (unit != before)
        printedFlag.reset();
    _check();
}

bool EditableMatch::settleEdit()
{
    if (!included || !isHeldBack())
        return false;
    // The setters leave the tick alone while the user types; it goes only here, along with
    // keptDespite.
    setIncluded(false);
    return true;
}

void EditableMatch::_check()
{
    warning = limits ? impossibleValueWarning(*limits, code, value, unit) : std::nullopt;
}

std::optional<QString> EditableMatch::sameTestNote() const
{
    if (sameTest.isEmpty())
        return std::nullopt;
    // Only other pages are named, each once: a row on page 2 with others on pages 4, 2 and 3 says
    // "3 other lines also give" and "(pages 3, 4)".
    QList<int> pages;
    for (const EditableMatch *other : sameTest) {
        if (other->page != page && !pages.contains(other->page))
            pages.append(other->page);
    }
    std::sort(pages.begin(), pages.end());
    QStringList pageTexts;
    for (int other : std::as_const(pages))
        pageTexts << QString::number(other);
    const QString where = pages.isEmpty() ? QString()
        : pages.size() == 1               ? QStringLiteral(" (page %1)").arg(pages.first())
                                          : QStringLiteral(" (pages %1)").arg(pageTexts.join(QStringLiteral(", ")));
    const QString others = sameTest.size() == 1 ? QStringLiteral("Another line also gives")
                                                : QStringLiteral("%1 other lines also give").arg(sameTest.size());
    return QStringLiteral("%1 %2%3: only the ticked one is saved.").arg(others, name, where);
}

std::unique_ptr<EditableMatch> EditableMatch::fromLine(const ParsedLabLine &line, const LocalStore &store,
                                                       std::shared_ptr<const LabTextCatalog> limits)
{
    auto row = std::make_unique<EditableMatch>();
    row->page = line.page;
    row->code = line.code;
    row->name = line.name;
    row->value = line.value;
    row->unit = line.unit;
    row->range = refRangeStateForLine(store, line.code, line.low, line.high, line.bands);
    row->sourceLine = line.sourceLine;
    row->printedFlag = line.printedFlag;
    row->secondClaim = line.secondClaim;
    row->limits = std::move(limits);
    // The check reads code, value, unit and limits, so it follows them, and the tick follows its
    // result.
    row->_check();
    row->included = !row->warning;
    return row;
}

void linkRowsOfOneTest(const QList<EditableMatch *> &rows)
{
    QHash<QString, QList<EditableMatch *>> byCode;
    // QHash keeps no order, so this list holds the codes in the order they first appear.
    QStringList codes;
    for (EditableMatch *row : rows) {
        if (!byCode.contains(row->code))
            codes.append(row->code);
        byCode[row->code].append(row);
    }
    const auto fitsBetter = [](const EditableMatch *a, const EditableMatch *b) {
        if (a->warning.has_value() != b->warning.has_value())
            return !a->warning;
        if (a->secondClaim != b->secondClaim)
            return !a->secondClaim;
        return a->page < b->page;
    };
    for (const QString &code : std::as_const(codes)) {
        const QList<EditableMatch *> &same = byCode.value(code);
        if (same.size() < 2)
            continue;
        // min_element returns the first of equals, so list order settles what warning, claim and
        // page leave open.
        const EditableMatch *kept = *std::min_element(same.begin(), same.end(), fitsBetter);
        for (EditableMatch *row : same) {
            row->sameTest = same;
            row->sameTest.removeOne(row);
            // The kept row is not ticked here: if fromLine unticked it for a warning, the test has
            // no ticked row.
            if (row != kept)
                row->included = false;
        }
    }
}

} // namespace corvane
