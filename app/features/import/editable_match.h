#pragma once

#include "data/models.h"
#include "widgets/ref_range_edit_state.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

class LocalStore;
struct LabTextCatalog;

// "Haemoglobin cannot be 99999 g/dL (possible: 1 – 25 g/dL). Check the
// value." for a value outside what the test can physically take; none for
// any other value or text.
std::optional<QString> impossibleValueWarning(const LabTextCatalog &catalog, const QString &code,
                                              const QString &value, const QString &unit);

// One matched line of a report as the review and import screens edit it.
struct EditableMatch
{
    int page = 1;
    QString code {};
    QString name {};
    QString value {};
    QString unit {};
    RefRangeEditState range {};
    QString sourceLine {};
    // The flag the report printed beside the value: saved with it while the
    // value and unit stay as read, dropped at their first edit.
    std::optional<ObservationFlag> printedFlag {};
    bool included = true;
    // Why the value needs a second look (one the test cannot take); checked
    // again at every edit of the value or unit.
    std::optional<QString> warning {};
    // The warning the user ticked the row in spite of: a value with a
    // warning is saved only while it reads as it did then (the warning names
    // the value and unit).
    std::optional<QString> keptDespite {};
    // The tables values are checked against; none leaves them unchecked.
    std::shared_ptr<const LabTextCatalog> limits {};
    // The report's other rows that give the same test. A report keeps one
    // value a test: ticking one of them unticks the others.
    QList<EditableMatch *> sameTest {};
    // The reading found another row of the test that fits it better (its
    // unit and value); this one starts unticked.
    bool secondClaim = false;

    // Counts towards what is saved: ticked, with a value, and not held back.
    bool isSaveable() const;
    // A value with a warning that the user did not keep as it stands.
    bool isHeldBack() const;

    // Ticking keeps a value with a warning as it stands, and unticks the
    // other rows of the test.
    void setIncluded(bool on);
    // The edited value or unit, read as typedValueText reads it, then
    // checked against the test's limits again.
    void setValue(const QString &typed);
    void setUnit(const QString &typed);
    // When an edit ends: a value the edit left held back by its warning
    // loses its tick. Whether it did.
    bool settleEdit();

    // Said on a row whose test other rows give too; none without them.
    std::optional<QString> sameTestNote() const;

    // A row for a parsed line, with the household's earlier ranges of the
    // test as suggestions (none without an active profile) and, where the
    // line printed no range, the most usual earlier one filled in.
    // With the catalogue's tables, a value the test cannot take comes with
    // a warning and unticked.
    static std::unique_ptr<EditableMatch> fromLine(const ParsedLabLine &line, const LocalStore &store,
                                                   std::shared_ptr<const LabTextCatalog> limits = nullptr);

private:
    void _check();
};

// Links the rows that give one test, so that one value of it is saved: the
// row that fits the test keeps its tick (one whose value the test can take
// before one it cannot; then the one on the earliest page, then the first)
// and the others are unticked, to be chosen instead.
void linkRowsOfOneTest(const QList<EditableMatch *> &rows);

} // namespace corvane
