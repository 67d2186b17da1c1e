/*
 * Lays out a list of observations as rows of labels in one grid, built once in the constructor
 * with no later update path. The form picks the set of column widths and decides whether the
 * status columns are used. Heading and divider take the first two rows, then comes either the
 * empty text or the values with dividers between them. Colours and range texts come from the
 * report value helpers.
 */
#include "features/records/value_table.h"

#include "features/records/report_values.h"
#include "widgets/card.h"
#include "widgets/status_pill.h"
#include "widgets/text_label.h"

#include <QGridLayout>

namespace corvane {

namespace {

struct Widths
{
    int value;
    int gap;
    int unit;
    int range;
};

constexpr Widths kNarrow { 72, 12, 56, 100 };
constexpr Widths kWide { 88, 16, 72, 120 };
constexpr int kStatusGap = 12;
constexpr int kStatusWidth = 76;

// The enumerators are the grid's column numbers, so their order is the order on screen;
// ColumnCount comes last and serves as the full span of the wide form.
enum Column { Name, Value, Gap, Unit, Range, StatusGap, Status, ColumnCount };

TextLabel *cell(const QString &text, TextRole role, Qt::Alignment alignment)
{
    auto *label = new TextLabel(text, role);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

ValueTable::ValueTable(const QList<ObservationRecord> &values, Form form, const QString &emptyText,
                       QWidget *parent)
    : QWidget(parent)
{
    const Widths widths = form == Form::Wide ? kWide : kNarrow;
    const bool wide = form == Form::Wide;
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // The gaps are columns of their own, so the grid must not add spacing between columns as well.
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(Name, 1);
    grid->setColumnMinimumWidth(Value, widths.value);
    grid->setColumnMinimumWidth(Gap, widths.gap);
    grid->setColumnMinimumWidth(Unit, widths.unit);
    grid->setColumnMinimumWidth(Range, widths.range);
    if (wide) {
        grid->setColumnMinimumWidth(StatusGap, kStatusGap);
        grid->setColumnMinimumWidth(Status, kStatusWidth);
    }
    // Range is column 4, so the narrow form spans 5 columns and the wide form 7.
    const int span = wide ? ColumnCount : Range + 1;

    const auto head = [&](const QString &text, Column column, Qt::Alignment alignment) {
        TextLabel *label = cell(text, TextRole::LabelMedium, alignment);
        label->setTone(LumenaryColors::Token::InkSubtle);
        grid->addWidget(label, 0, column);
    };
    head(QStringLiteral("Parameter"), Name, Qt::AlignLeft);
    head(QStringLiteral("Value"), Value, Qt::AlignRight);
    head(QStringLiteral("Unit"), Unit, Qt::AlignLeft);
    head(QStringLiteral("Lab range"), Range, Qt::AlignRight);
    grid->addWidget(new Divider, 1, 0, 1, span);

    // Rows 0 and 1 hold the heading and its divider.
    int row = 2;
    if (values.isEmpty()) {
        grid->addWidget(cell(emptyText, TextRole::BodyMedium, Qt::AlignLeft), row, 0, 1, span);
        return;
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        const ObservationRecord &value = values.at(i);
        // The divider takes the current row and moves the value one further: the first value sits
        // in row 2, the next divider in row 3 and the second value in row 4.
        if (i > 0)
            grid->addWidget(new Divider, row++, 0, 1, span);
        TextLabel *name = cell(value.parameterName, TextRole::TitleSmall, Qt::AlignLeft);
        name->setWordWrap(true);
        grid->addWidget(name, row, Name);
        TextLabel *reported = cell(value.valueReported, TextRole::LabelLarge, Qt::AlignRight);
        reported->setWeight(QFont::Bold);
        reported->setTone(valueTone(value.flag));
        grid->addWidget(reported, row, Value);
        TextLabel *unit = cell(value.unitReported, TextRole::BodySmall, Qt::AlignLeft);
        // The label covers both the gap and the unit column, so its left margin repeats the gap's
        // width to line the text up with the heading.
        unit->setContentsMargins(widths.gap, 0, 0, 0);
        grid->addWidget(unit, row, Gap, 1, 2);
        grid->addWidget(cell(labRangeText(value.refLow, value.refHigh), TextRole::BodySmall, Qt::AlignRight),
                        row, Range);
        // A value without a flag leaves its status cell empty.
        if (wide && value.flag)
            grid->addWidget(new StatusPill(*value.flag), row, Status, Qt::AlignRight | Qt::AlignVCenter);
        ++row;
    }
}

} // namespace corvane
