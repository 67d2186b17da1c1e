/*
 * Builds the form that adds or edits one medicine and turns its fields into a
 * MedicineEditorResult. The constructor lays out the sections, then reads the schedule of a stored
 * medicine. After that the modes, the day mask and the dose rows are held in members: a setter
 * changes them, _recalcRestock() works out the alert day from stock, doses and visit, and
 * _render() brings the widgets in line. save() checks the input and gives a result or shows what
 * is wrong, writing nothing to the store itself; the dialog function at the end passes that result
 * to its caller.
 */
#include "features/medicines/medicine_editor.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "number_text.h"
#include "platform/clock.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/drug_name_field.h"
#include "widgets/fit_scroll_area.h"
#include "widgets/flow_layout.h"
#include "widgets/kit_accessibility.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/snack_bar.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"
#include "widgets/time_field.h"

#include <QButtonGroup>
#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <functional>

namespace corvane {

namespace {

const QString kNameError = QStringLiteral("Enter the name as on the bottle or prescription.");
const QString kDateError = QStringLiteral("Enter the date as yyyy-MM-dd.");
const QString kNoDayMessage = QStringLiteral("Pick at least one day for this medicine.");

// A named day pattern. The mask has one character per day, Monday first, and "1" marks a day with
// a dose: "0100100" is Tuesday and Friday.
struct Preset
{
    const char *label;
    const char *mask;
};
// _render() compares chip i with entry i, so the chips must be made in this order.
constexpr Preset kPresets[] = {
    { "Mon–Fri", "1111100" },   { "Weekends", "0000011" },        { "Once weekly (Mon)", "1000000" },
    { "Tue & Fri", "0100100" }, { "Mon · Wed · Fri", "1010100" },
};
const QStringList kWeekdays { QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                              QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                              QStringLiteral("Sun") };

TextLabel *heading(const QString &text)
{
    return new TextLabel(text, TextRole::TitleSmall);
}

TextLabel *muted(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::BodySmall);
    label->setPixelSize(12);
    label->setTone(LumenaryColors::Token::InkSubtle);
    label->setWordWrap(true);
    return label;
}

// Exclusive chips in a row: the segmented choice of a mode.
QButtonGroup *segmented(QWidget *owner, QHBoxLayout *row, const QStringList &labels,
                        const std::function<void(int)> &onChosen)
{
    // The group id of a chip is the index of its label, and callers cast that id to their mode
    // enum, so labels must stand in the order of the enum's values. The row reports through
    // clicked, which setChecked() does not emit; _render() can therefore check a chip without
    // setting the mode again.
    auto *group = new QButtonGroup(owner);
    group->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto *chip = new Chip(labels.at(i));
        group->addButton(chip, i);
        row->addWidget(chip);
        QObject::connect(chip, &QAbstractButton::clicked, owner, [onChosen, i] { onChosen(i); });
    }
    row->addStretch(1);
    return group;
}

// "2" for 2.0, "0.5" for 0.5.
QString amountText(double amount)
{
    return wholeOrShortestText(amount);
}

QString optionalText(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// Gives the trimmed text, or nothing when the field is blank, so that an optional field left empty
// is saved as absent.
std::optional<QString> nonBlank(const QString &text)
{
    const QString trimmed = trim(text);
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

MedicineEditor::MedicineEditor(LocalStore &store, const QList<FollowUpOption> &followUps,
                               const std::optional<MedicalItem> &initial, DrugIndex *index, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _followUps(followUps)
    , _initial(initial)
{
    const QString initialKind = initial ? initial->kind.value_or(QString()) : QString();
    // A missing or unknown kind falls back to "allopathic"; _kind goes into the result as it
    // stands.
    _kind = medicineKinds().contains(initialKind) ? initialKind : QStringLiteral("allopathic");
    if (initial && initial->dosageForm && !initial->dosageForm->isEmpty())
        _dosageForm = *initial->dosageForm;
    // A stored restock day opens as a picked date, so _recalcRestock() leaves it alone until a
    // computed mode is chosen.
    if (initial && initial->restockOn && !initial->restockOn->isEmpty())
        _restockMode = RestockMode::date;
    // A stored end opens as a date even if it was entered as a number of days: 7 days saved on 1
    // March come back as "Until" 8 March.
    if (initial && initial->endDate && !trim(*initial->endDate).isEmpty())
        _course = CourseMode::until;
    if (!followUps.isEmpty())
        _selectedFollowUp = followUps.constFirst().dateYmd;

    QList<LumenarySelectOption<QString>> kindOptions;
    for (const QString &kind : medicineKinds())
        kindOptions.append({ kind, medicationKindLabel(kind) });
    _kindField
        = new LumenarySelectField<QString>(QStringLiteral("Type"), medicationKindLabel(_kind), _kind,
                                           kindOptions, [this](const QString &kind) { setKind(kind); });

    _name = new DrugNameField(QStringLiteral("Name"), QStringLiteral("As on the bottle or prescription"),
                              QStringLiteral("Suggestions are offline names only — not advice"), true,
                              nullptr, index);
    _name->setKind(_kind);
    _name->setText(initial ? initial->title : QString());
    // A suggestion may bring a kind the editor has no option for; the kind chosen before then
    // stays.
    connect(_name, &DrugNameField::selected, this, [this](const DrugSuggestion &suggestion) {
        if (medicineKinds().contains(suggestion.kind))
            setKind(suggestion.kind);
        _name->setError({});
    });
    connect(_name->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!trim(text).isEmpty())
            _name->setError({});
    });

    _strength = new TextField(QStringLiteral("Strength (optional)"), QStringLiteral("500 mg, 100 mcg…"));
    _strength->setText(initial ? optionalText(initial->strength) : QString());

    QList<LumenarySelectOption<QString>> formOptions;
    for (const DosageFormOption &form : dosageFormOptions())
        formOptions.append({ form.value, form.label });
    _formField
        = new LumenarySelectField<QString>(QStringLiteral("Form"), dosageFormLabel(_dosageForm), _dosageForm,
                                           formOptions, [this](const QString &form) { setDosageForm(form); });

    _instructions = new TextField(QStringLiteral("Instructions (optional)"),
                                  QStringLiteral("empty stomach, with food…"));
    _instructions->setText(initial ? optionalText(initial->instructions) : QString());
    _pills = new TextField(stockFieldLabel(_dosageForm), QStringLiteral("30"));
    _pills->setText(initial && initial->pillCount ? QString::number(*initial->pillCount) : QString());
    connect(_pills->lineEdit(), &QLineEdit::textChanged, this, [this] { _recalcRestock(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(12);
    column->addWidget(_kindField);
    column->addWidget(_name);
    column->addWidget(_strength);
    column->addWidget(_formField);
    column->addWidget(_buildFrequency());
    column->addWidget(_buildDoseTimes());
    column->addWidget(_buildCourse());
    column->addWidget(_instructions);
    column->addWidget(_pills);
    column->addWidget(_buildRestock());
    column->addStretch(1);

    // The rows go into _rowsLayout, which _buildDoseTimes() makes, and the interval goes into the
    // field from _buildFrequency(), so the schedule is loaded after the sections are built.
    if (initial)
        _loadSchedule(initial->id);
    else
        _insertDoseRow(QStringLiteral("08:00"), QStringLiteral("1"));
    _render();
}

MedicineEditor::~MedicineEditor() = default;

QWidget *MedicineEditor::_buildFrequency()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(QStringLiteral("How often")));
    column->addWidget(muted(QStringLiteral("Sets which calendar days need a dose — off days show ×.")));
    auto *modes = new QHBoxLayout;
    modes->setSpacing(6);
    _freqGroup = segmented(
        this, modes,
        { QStringLiteral("Every day"), QStringLiteral("Specific days"), QStringLiteral("Every N days") },
        [this](int mode) { setFreqMode(FreqMode(mode)); });
    column->addLayout(modes);

    _specificBox = new QWidget;
    auto *specific = new QVBoxLayout(_specificBox);
    specific->setContentsMargins(0, 0, 0, 0);
    specific->setSpacing(6);
    specific->addWidget(muted(QStringLiteral("Quick patterns")));
    auto *presetBox = new QWidget;
    auto *presets = new FlowLayout(presetBox, 6);
    for (const Preset &preset : kPresets) {
        // The labels hold dashes and middle dots, so they are read as UTF-8; the masks are plain
        // digits.
        auto *chip = new Chip(QString::fromUtf8(preset.label));
        const QString mask = QLatin1String(preset.mask);
        connect(chip, &QAbstractButton::clicked, this, [this, mask] { applyDayMask(mask); });
        presets->addWidget(chip);
        _presetChips.append(chip);
    }
    specific->addWidget(presetBox);
    specific->addWidget(muted(QStringLiteral("Or pick days (once a week = one day; twice = two days…)")));
    auto *dayBox = new QWidget;
    auto *days = new FlowLayout(dayBox, 6);
    for (int i = 0; i < kWeekdays.size(); ++i) {
        auto *chip = new Chip(kWeekdays.at(i));
        connect(chip, &QAbstractButton::clicked, this, [this, i](bool on) { toggleWeekday(i, on); });
        days->addWidget(chip);
        _weekdayChips.append(chip);
    }
    specific->addWidget(dayBox);
    column->addWidget(_specificBox);

    _intervalDays = new TextField(QStringLiteral("Every how many days?"), QStringLiteral("2"));
    _intervalDays->setText(QStringLiteral("2"));
    _intervalDays->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression("\\d*"), this));
    connect(_intervalDays->lineEdit(), &QLineEdit::textChanged, this, [this] { _render(); });
    column->addWidget(_intervalDays);
    _intervalHelp = muted(QStringLiteral("2 = every other day, 3 = every third day, from course start"));
    column->addWidget(_intervalHelp);
    _summary = muted(QString());
    column->addWidget(_summary);
    return box;
}

QWidget *MedicineEditor::_buildDoseTimes()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(QStringLiteral("Dose times")));
    column->addWidget(
        muted(QStringLiteral("Clock time and how much each time (e.g. 1 tablet morning, 2 at night).")));
    _rowsLayout = new QVBoxLayout;
    _rowsLayout->setSpacing(8);
    column->addLayout(_rowsLayout);
    auto *add = new LumenaryButton(ButtonKind::Text, QStringLiteral("Add dose time"), Glyph::Add);
    connect(add, &QPushButton::clicked, this, [this] { addDoseRow(); });
    column->addWidget(add, 0, Qt::AlignLeft);
    return box;
}

QWidget *MedicineEditor::_buildCourse()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(QStringLiteral("Course end")));
    auto *modes = new QHBoxLayout;
    modes->setSpacing(6);
    _courseGroup
        = segmented(this, modes,
                    { QStringLiteral("Ongoing"), QStringLiteral("For N days"), QStringLiteral("Until date") },
                    [this](int mode) { setCourseMode(CourseMode(mode)); });
    column->addLayout(modes);
    _courseDays = new TextField(QStringLiteral("Number of days"), QStringLiteral("7"));
    column->addWidget(_courseDays);
    _courseDaysHelp = muted(QStringLiteral("Ends that many days from today"));
    column->addWidget(_courseDaysHelp);
    _endDate = new TextField(QStringLiteral("Until"), QStringLiteral("yyyy-MM-dd"));
    _endDate->setText(_initial ? trim(optionalText(_initial->endDate)) : QString());
    column->addWidget(_endDate);
    return box;
}

QWidget *MedicineEditor::_buildRestock()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(QStringLiteral("Restock reminder")));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // _render() finds these chips by position: its own list of modes must keep this order. They
    // are in no button group, so checking one and clearing the rest is also left to _render().
    const QList<std::pair<QString, RestockMode>> modes {
        { QStringLiteral("None"), RestockMode::none },
        { QStringLiteral("From stock"), RestockMode::fromStock },
        { QStringLiteral("Next visit"), RestockMode::nextVisit },
        { QStringLiteral("Pick date"), RestockMode::date },
    };
    for (const auto &[label, mode] : modes) {
        auto *chip = new Chip(label);
        connect(chip, &QAbstractButton::clicked, this, [this, mode] { chooseRestockMode(mode); });
        chips->addWidget(chip);
        _restockChips.append(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    QList<LumenarySelectOption<QString>> options;
    for (const FollowUpOption &option : _followUps)
        options.append({ option.dateYmd, option.label });
    QString currentLabel;
    for (const FollowUpOption &option : _followUps) {
        if (_selectedFollowUp && option.dateYmd == *_selectedFollowUp)
            currentLabel = option.label;
    }
    _followUpField = new LumenarySelectField<QString>(QStringLiteral("Follow-up visit"), currentLabel,
                                                      _selectedFollowUp.value_or(QString()), options,
                                                      [this](const QString &ymd) { chooseFollowUp(ymd); });
    column->addWidget(_followUpField);
    _alertDays = new TextField(QStringLiteral("Alert days before"), QStringLiteral("3"));
    _alertDays->setText(QStringLiteral("3"));
    connect(_alertDays->lineEdit(), &QLineEdit::textChanged, this, [this] { _recalcRestock(); });
    column->addWidget(_alertDays);
    _restock = new TextField(QStringLiteral("Restock by"), QStringLiteral("yyyy-MM-dd"));
    _restock->setText(_initial ? optionalText(_initial->restockOn) : QString());
    column->addWidget(_restock);
    _stockNoteLabel = muted(QString());
    column->addWidget(_stockNoteLabel);
    return box;
}

void MedicineEditor::setKind(const QString &kind)
{
    _kind = kind;
    _kindField->setValue(kind, medicationKindLabel(kind));
    _name->setKind(kind);
}

void MedicineEditor::setDosageForm(const QString &form)
{
    // An empty form counts as a tablet, so the unit, the stock label and the result have a form to
    // go by.
    _dosageForm = form.isEmpty() ? QStringLiteral("tablet") : form;
    _formField->setValue(_dosageForm, dosageFormLabel(_dosageForm));
    _pills->setLabel(stockFieldLabel(_dosageForm));
    _recalcRestock();
    // The recalculation repaints only when the restock depends on the form.
    _render();
}

void MedicineEditor::setFreqMode(FreqMode mode)
{
    // Specific days with all of them set would say the same as every day, so the choice starts on
    // Monday to Friday. A narrower mask is kept: "0100100" survives a switch to daily and back,
    // because daily mode leaves _daysMask as it is.
    if (mode == FreqMode::specific && _daysMask == kEveryDayMask)
        _daysMask = QStringLiteral("1111100");
    _freq = mode;
    _render();
}

void MedicineEditor::applyDayMask(const QString &mask)
{
    _freq = FreqMode::specific;
    _daysMask = paddedDayMask(mask);
    _render();
}

void MedicineEditor::toggleWeekday(int index, bool on)
{
    // The mask is brought to full length first, since index 6 needs a seventh character. With
    // "1000000", turning on index 4 gives "1000100", Monday and Friday. Turning off the last day
    // is allowed here; the summary then takes the error tone and save() refuses.
    QString mask = paddedDayMask(_daysMask);
    if (index >= 0 && index < 7)
        mask[index] = on ? QLatin1Char('1') : QLatin1Char('0');
    _daysMask = mask;
    _freq = FreqMode::specific;
    _render();
}

QString MedicineEditor::summaryText() const
{
    return _summary->text();
}

// An empty day selection is an error in specific mode alone; the other modes save the every-day
// mask whatever _daysMask holds.
bool MedicineEditor::summaryIsError() const
{
    return _freq == FreqMode::specific && selectedDayCount(_daysMask) == 0;
}

void MedicineEditor::setCourseMode(CourseMode mode)
{
    _course = mode;
    _render();
}

bool MedicineEditor::restockModeEnabled(RestockMode mode) const
{
    // A next-visit alert needs a visit to go by, so without follow-ups that mode is refused and
    // its chip is disabled.
    return mode != RestockMode::nextVisit || !_followUps.isEmpty();
}

void MedicineEditor::chooseRestockMode(RestockMode mode)
{
    if (!restockModeEnabled(mode))
        return;
    _restockMode = mode;
    switch (mode) {
    // Dropping the reminder also clears the day, whereas a switch to a picked date keeps the day
    // worked out before, as a start for editing.
    case RestockMode::none:
        _restock->setText({});
        _stockNote.reset();
        break;
    case RestockMode::date:
        _stockNote.reset();
        break;
    case RestockMode::nextVisit:
        if (!_selectedFollowUp && !_followUps.isEmpty())
            _selectedFollowUp = _followUps.constFirst().dateYmd;
        [[fallthrough]];
    case RestockMode::fromStock:
        _recalcRestock();
        break;
    }
    _restock->setError({});
    // _recalcRestock() has painted already for the computed modes; the none and date cases depend
    // on this call.
    _render();
}

void MedicineEditor::chooseFollowUp(const QString &dateYmd)
{
    _selectedFollowUp = dateYmd;
    for (const FollowUpOption &option : _followUps) {
        if (option.dateYmd == dateYmd)
            _followUpField->setValue(dateYmd, option.label);
    }
    _recalcRestock();
}

// Gives the rows as typed: amounts stay text, which planRestock() and doseSlotsOf() receive
// unparsed.
QList<DoseRowText> MedicineEditor::doseRows() const
{
    QList<DoseRowText> rows;
    for (const DoseRow &row : _rows)
        rows.append({ row.time->hm(), row.amount->text() });
    return rows;
}

QString MedicineEditor::doseRowUnit(int row) const
{
    return _rows.at(row).unit->text();
}

void MedicineEditor::addDoseRow(const QString &hm, const QString &amount)
{
    _insertDoseRow(hm, amount);
    // The recalculation can return early in the none and date modes, so the repaint below is
    // needed to set the units and remove buttons for the new number of rows.
    _recalcRestock();
    _render();
}

void MedicineEditor::removeDoseRow(int row)
{
    if (!canRemoveDoseRow() || row < 0 || row >= _rows.size())
        return;
    const DoseRow removed = _rows.takeAt(row);
    // The call can come from a click on this row's own button, so the widget must outlive the
    // signal; deleteLater() waits for the event loop. Hiding it closes the gap in the layout at
    // once.
    removed.widget->deleteLater();
    removed.widget->hide();
    // The rows after the removed one move up, so their numbers change.
    _nameDoseRows();
    _recalcRestock();
    _render();
}

void MedicineEditor::setDoseRowTime(int row, const QString &hm)
{
    if (row < 0 || row >= _rows.size())
        return;
    _rows[row].time->setHm(hm);
    _recalcRestock();
}

void MedicineEditor::pickTime(int row)
{
    if (row >= 0 && row < _rows.size())
        _rows.at(row).time->pick();
}

// Adds a row without recalculating or painting, so that several can be loaded in a run; callers do
// what is needed afterwards. Needs _rowsLayout.
void MedicineEditor::_insertDoseRow(const QString &hm, const QString &amount)
{
    auto *widget = new QWidget;
    auto *line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    DoseRow row { widget, nullptr, new TextField(QStringLiteral("Amount"), QString()),
                  new TextLabel(doseUnitForForm(_dosageForm), TextRole::BodySmall), nullptr };
    row.time = new TimeField(QStringLiteral("Time"), QStringLiteral("Dose time"), hm);
    connect(row.time, &TimeField::picked, this, [this] { _recalcRestock(); });
    // The amount is set before its signal is connected, so filling the row does not trigger a
    // recalculation with the row still missing from _rows.
    row.amount->setText(amount);
    connect(row.amount->lineEdit(), &QLineEdit::textChanged, this, [this] { _recalcRestock(); });
    auto *remove
        = new IconButton(Glyph::Close, QStringLiteral("Remove"), 18, LumenaryColors::Token::InkMuted);
    row.remove = remove;
    // Holds the widget instead of an index, because indexes shift: after the first of three rows
    // goes, the third is at 1, not 2. The return matters too, as _rows is shorter after the
    // removal.
    connect(remove, &QAbstractButton::clicked, this, [this, widget] {
        for (int i = 0; i < _rows.size(); ++i) {
            if (_rows.at(i).widget == widget) {
                removeDoseRow(i);
                return;
            }
        }
    });
    line->addWidget(row.time, 3);
    line->addWidget(row.amount, 2);
    line->addWidget(row.unit);
    line->addWidget(remove);
    _rowsLayout->addWidget(widget);
    _rows.append(row);
    _nameDoseRows();
}

// Numbers the rows from 1, as "dose 1", "dose 2", and gives the time field and the remove button
// of each row that text, to tell equal controls apart. Run it after rows are added or removed, or
// the numbers no longer fit.
void MedicineEditor::_nameDoseRows()
{
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        const QString dose = QStringLiteral("dose %1").arg(i + 1);
        nameForRow(_rows.at(i).time, dose);
        nameForRow(_rows.at(i).remove, dose);
    }
}

void MedicineEditor::_clearDoseRows()
{
    for (const DoseRow &row : std::as_const(_rows)) {
        row.widget->hide();
        row.widget->deleteLater();
    }
    _rows.clear();
}

void MedicineEditor::_loadSchedule(const QString &medicationId)
{
    std::optional<DbRow> row;
    // A failed read is logged and then treated like a medicine without a schedule: one dose at
    // 08:00 and the default days. The editor still opens.
    try {
        row = _store.primaryMedicationSchedule(medicationId);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Corvane: could not read the medicine's schedule:" << error.what();
    }
    if (!row) {
        _insertDoseRow(QStringLiteral("08:00"), QStringLiteral("1"));
        return;
    }
    const QList<MedTimeSlot> slots = parseMedTimeSlots(row->value(QStringLiteral("times_json")));
    const QVariant maskValue = row->value(QStringLiteral("days_mask"));
    const QString mask = maskValue.isNull() ? kEveryDayMask : maskValue.toString();
    const QVariant intervalValue = row->value(QStringLiteral("interval_days"));
    // ok stays false when no interval is stored or the value is not a number, so the test below
    // falls through to the mask.
    bool ok = false;
    const qint64 interval = intervalValue.isNull() ? 0 : intervalValue.toLongLong(&ok);

    _clearDoseRows();
    if (slots.isEmpty())
        _insertDoseRow(QStringLiteral("08:00"), QStringLiteral("1"));
    for (const MedTimeSlot &slot : slots)
        _insertDoseRow(slot.hm, amountText(slot.amount));
    _daysMask = mask;
    // An interval of 2 or more decides the mode ahead of the mask; 1 would mean every day and
    // leaves the choice to the mask. The text is capped at kMaxEditorCount.
    if (ok && interval >= 2) {
        _freq = FreqMode::interval;
        _intervalDays->setText(QString::number(std::min(interval, kMaxEditorCount)));
    } else {
        _freq = mask == kEveryDayMask ? FreqMode::daily : FreqMode::specific;
    }
    _recalcRestock();
}

void MedicineEditor::_recalcRestock()
{
    // Without a computed mode the day belongs to the user and is left alone; a note from an
    // earlier plan no longer applies, and a repaint is needed just when there was one.
    if (_restockMode == RestockMode::none || _restockMode == RestockMode::date) {
        if (_stockNote) {
            _stockNote.reset();
            _render();
        }
        return;
    }
    const RestockPlan plan = planRestock(_restockMode, _pills->text(), _alertDays->text(), _selectedFollowUp,
                                         doseRows(), _store.clock().now().date());
    if (plan.alertOn)
        _restock->setText(dayKey(*plan.alertOn));
    _stockNote = plan.note;
    // _render() sets no text in the input fields, so it cannot come back here through their
    // textChanged signals.
    _render();
}

void MedicineEditor::_render()
{
    // Built in stages; the first call comes once everything exists.
    if (!_restockChips.size() || !_summary)
        return;
    _freqGroup->button(int(_freq))->setChecked(true);
    const QString mask = paddedDayMask(_daysMask);
    _specificBox->setVisible(_freq == FreqMode::specific);
    // A preset lights up on an exact match: "1010100" checks "Mon · Wed · Fri", while "1000001"
    // checks none, although its two weekday chips are lit.
    for (int i = 0; i < _presetChips.size(); ++i)
        _presetChips.at(i)->setChecked(_freq == FreqMode::specific
                                       && mask == QLatin1String(kPresets[i].mask));
    for (int i = 0; i < _weekdayChips.size(); ++i)
        _weekdayChips.at(i)->setChecked(mask.at(i) == QLatin1Char('1'));
    _intervalDays->setVisible(_freq == FreqMode::interval);
    _intervalHelp->setVisible(_freq == FreqMode::interval);
    _summary->setText(freqSummary(_freq, _daysMask, _intervalDays->text()));
    _summary->setTone(summaryIsError() ? LumenaryColors::Token::Danger : LumenaryColors::Token::InkSubtle);

    for (const DoseRow &row : std::as_const(_rows)) {
        row.remove->setEnabled(canRemoveDoseRow());
        row.unit->setText(doseUnitForForm(_dosageForm));
    }

    _courseGroup->button(int(_course))->setChecked(true);
    _courseDays->setVisible(_course == CourseMode::days);
    _courseDaysHelp->setVisible(_course == CourseMode::days);
    _endDate->setVisible(_course == CourseMode::until);

    const QList<RestockMode> chipModes { RestockMode::none, RestockMode::fromStock, RestockMode::nextVisit,
                                         RestockMode::date };
    // A click flips a chip by itself, so clicking the active one would leave it off; setting them
    // all from _restockMode turns it on again.
    for (int i = 0; i < chipModes.size(); ++i) {
        _restockChips.at(i)->setChecked(_restockMode == chipModes.at(i));
        _restockChips.at(i)->setEnabled(restockModeEnabled(chipModes.at(i)));
    }
    // A computed day is read-only, as the next recalculation would overwrite what was typed; a
    // picked date stays open to typing.
    const bool computed = _restockMode == RestockMode::fromStock || _restockMode == RestockMode::nextVisit;
    _followUpField->setVisible(_restockMode == RestockMode::nextVisit);
    _alertDays->setVisible(computed);
    _restock->setVisible(_restockMode != RestockMode::none);
    _restock->setLabel(computed ? QStringLiteral("Alert on") : QStringLiteral("Restock by"));
    _restock->lineEdit()->setReadOnly(computed);
    _stockNoteLabel->setText(_stockNote.value_or(QString()));
    _stockNoteLabel->setVisible(_stockNote.has_value());
}

// Checks the fields in turn and stops at the first problem, shown at the field or in a snack bar,
// with nothing returned. A result means that the name is not blank, the typed dates can be read,
// specific days include at least one day and no two doses share a time.
std::optional<MedicineEditorResult> MedicineEditor::save()
{
    const QString name = trim(_name->text());
    if (name.isEmpty()) {
        _name->setError(kNameError);
        return std::nullopt;
    }
    // The plan counts from today, and no signal reports that midnight has passed, so a form left
    // open is worked out again before its day is saved.
    if (_restockMode == RestockMode::fromStock || _restockMode == RestockMode::nextVisit)
        _recalcRestock();
    const QDate today = _store.clock().now().date();

    std::optional<QString> endDate;
    // An error from the last attempt goes first, since the course may have changed to one without
    // this field.
    _endDate->setError({});
    if (_course == CourseMode::days) {
        const std::optional<qint64> days = readEditorCount(_courseDays->text());
        // The count is added to today: 7 on 2025-03-01 gives 2025-03-08. A count that is missing
        // or below 1 sets no end.
        if (days && *days >= 1)
            endDate = dayKey(today.addDays(*days));
    } else if (_course == CourseMode::until) {
        endDate = nonBlank(_endDate->text());
        // A typo must not end the medicine on some other day, or at once.
        if (endDate && !parseDayKey(*endDate)) {
            _endDate->setError(kDateError);
            return std::nullopt;
        }
    }

    std::optional<QString> restock;
    _restock->setError({});
    // In mode none the day stays unset whatever the field holds; a blank day in the other modes is
    // saved as none too.
    if (_restockMode != RestockMode::none) {
        restock = nonBlank(_restock->text());
        if (restock && !parseDayKey(*restock)) {
            _restock->setError(kDateError);
            return std::nullopt;
        }
    }

    // Daily and interval modes save the full mask, even if _daysMask still holds a pattern picked
    // earlier.
    QString mask = kEveryDayMask;
    std::optional<qint64> interval;
    if (_freq == FreqMode::specific) {
        mask = paddedDayMask(_daysMask);
        if (!mask.contains(QLatin1Char('1'))) {
            SnackBar::show(this, kNoDayMessage);
            return std::nullopt;
        }
    } else if (_freq == FreqMode::interval) {
        // Blank or unreadable text counts as 2, and 0 or 1 is raised to 2: a smaller interval
        // would not open as an interval again, since _loadSchedule() asks for at least 2.
        interval = std::max<qint64>(readEditorCount(_intervalDays->text()).value_or(2), 2);
    }

    // Two doses at one time would be one alert and one entry in the log.
    if (const std::optional<QString> repeated = repeatedDoseTime(doseRows())) {
        SnackBar::show(this,
                       QStringLiteral("Two doses are at ") + storedTimeText(*repeated)
                           + QStringLiteral(". Change the time of one, or remove it."));
        return std::nullopt;
    }

    MedicineEditorResult result;
    result.name = name;
    result.kind = _kind;
    result.strength = nonBlank(_strength->text());
    result.instructions = nonBlank(_instructions->text());
    result.pills = nonBlank(_pills->text());
    result.restock = restock;
    if (_stockNote && !_stockNote->isEmpty())
        result.stockNote = _stockNote;
    // No field shows this value, so it is carried over from the stored medicine; otherwise an edit
    // would hand back a result without it.
    if (_initial && _initial->prescribedAs && !_initial->prescribedAs->isEmpty())
        result.prescribedAs = _initial->prescribedAs;
    result.dosageForm = _dosageForm;
    result.endDate = endDate;
    result.daysMask = mask;
    result.intervalDays = interval;
    result.doseUnit = doseUnitForForm(_dosageForm);
    result.slots = doseSlotsOf(doseRows());
    return result;
}

// Shows the editor in a dialog and gives its result, or nothing when it is cancelled. The Save
// button writes to the local result by reference, so showLumenaryDialog() must not return before
// the dialog is closed.
std::optional<MedicineEditorResult> showMedicineEditorDialog(QWidget *context, LocalStore &store,
                                                             const QList<FollowUpOption> &followUps,
                                                             const std::optional<MedicalItem> &initial,
                                                             DrugIndex *index)
{
    auto *editor = new MedicineEditor(store, followUps, initial, index);
    auto *scroll = new FitScrollArea;
    // The scroll area takes the editor over, so the plain pointer is valid for as long as the
    // dialog's content lives.
    scroll->setWidget(editor);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    std::optional<MedicineEditorResult> result;
    showLumenaryDialog(
        context, initial ? QStringLiteral("Edit medicine") : QStringLiteral("Add medicine or remedy"),
        std::nullopt, scroll,
        [&result, editor](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.dismiss(); });
            QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog, &result, editor] {
                result = editor->save();
                // A refused save leaves the dialog open with the input in place.
                if (result)
                    dialog.finish(true);
            });
            return { cancel, save };
        },
        480, false);
    return result;
}

} // namespace corvane
