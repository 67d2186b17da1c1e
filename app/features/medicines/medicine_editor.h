#pragma once

#include "data/medical_models.h"
#include "features/medicines/medicine_editor_logic.h"

#include <QList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QButtonGroup;
class QVBoxLayout;

namespace corvane {

class DrugIndex;
class DrugNameField;
class LocalStore;
class SelectFieldBase;
class TextField;
class TextLabel;
class TimeField;
template<typename T> class LumenarySelectField;

// The form of the medicine editor: type, name, strength, form, how often,
// the dose times with their amounts, the course end, instructions, stock
// and the restock reminder. It is the one place where a dose schedule is
// put together; it writes nothing. When editing it reads the medicine's
// current schedule so that the dose rows and frequency show what is stored.
class MedicineEditor : public QWidget
{
    Q_OBJECT

public:
    MedicineEditor(LocalStore &store, const QList<FollowUpOption> &followUps,
                   const std::optional<MedicalItem> &initial, DrugIndex *index = nullptr,
                   QWidget *parent = nullptr);
    ~MedicineEditor() override;

    // The result when the input can be saved; otherwise none, with the
    // problem shown (under a field, or in the snack bar).
    std::optional<MedicineEditorResult> save();

    FreqMode freqMode() const { return _freq; }
    void setFreqMode(FreqMode mode);
    QString daysMask() const { return _daysMask; }
    // A preset: "Specific days" with the mask.
    void applyDayMask(const QString &mask);
    void toggleWeekday(int index, bool on);
    QString summaryText() const;
    bool summaryIsError() const;

    CourseMode courseMode() const { return _course; }
    void setCourseMode(CourseMode mode);
    RestockMode restockMode() const { return _restockMode; }
    // As a tap on the chip does, also when it is already chosen.
    void chooseRestockMode(RestockMode mode);
    bool restockModeEnabled(RestockMode mode) const;
    void chooseFollowUp(const QString &dateYmd);
    std::optional<QString> stockNote() const { return _stockNote; }
    QString kind() const { return _kind; }
    void setKind(const QString &kind);
    QString dosageForm() const { return _dosageForm; }
    void setDosageForm(const QString &form);

    // The dose rows as typed.
    QList<DoseRowText> doseRows() const;
    // The unit shown beside the row's amount.
    QString doseRowUnit(int row) const;
    void addDoseRow(const QString &hm = QStringLiteral("20:00"), const QString &amount = QStringLiteral("1"));
    void removeDoseRow(int row);
    bool canRemoveDoseRow() const { return _rows.size() > 1; }
    void setDoseRowTime(int row, const QString &hm);
    // Opens the time picker for the row.
    void pickTime(int row);

    DrugNameField *nameField() const { return _name; }
    TextField *restockField() const { return _restock; }

private:
    struct DoseRow
    {
        QWidget *widget;
        TimeField *time;
        TextField *amount;
        TextLabel *unit;
        QAbstractButton *remove;
    };

    QWidget *_buildFrequency();
    QWidget *_buildDoseTimes();
    QWidget *_buildCourse();
    QWidget *_buildRestock();
    void _insertDoseRow(const QString &hm, const QString &amount);
    void _clearDoseRows();
    // A reader hears which dose a row's controls act on ("Remove dose 2").
    void _nameDoseRows();
    void _loadSchedule(const QString &medicationId);
    void _recalcRestock();
    void _render();

    LocalStore &_store;
    QList<FollowUpOption> _followUps;
    std::optional<MedicalItem> _initial;

    QString _kind;
    QString _dosageForm = QStringLiteral("tablet");
    CourseMode _course = CourseMode::ongoing;
    FreqMode _freq = FreqMode::daily;
    QString _daysMask = kEveryDayMask;
    RestockMode _restockMode = RestockMode::none;
    std::optional<QString> _selectedFollowUp;
    std::optional<QString> _stockNote;

    LumenarySelectField<QString> *_kindField = nullptr;
    DrugNameField *_name = nullptr;
    TextField *_strength = nullptr;
    LumenarySelectField<QString> *_formField = nullptr;
    QButtonGroup *_freqGroup = nullptr;
    QWidget *_specificBox = nullptr;
    QList<QAbstractButton *> _presetChips;
    QList<QAbstractButton *> _weekdayChips;
    TextField *_intervalDays = nullptr;
    TextLabel *_intervalHelp = nullptr;
    TextLabel *_summary = nullptr;
    QVBoxLayout *_rowsLayout = nullptr;
    QList<DoseRow> _rows;
    QButtonGroup *_courseGroup = nullptr;
    TextField *_courseDays = nullptr;
    TextLabel *_courseDaysHelp = nullptr;
    TextField *_endDate = nullptr;
    TextField *_instructions = nullptr;
    TextField *_pills = nullptr;
    QList<QAbstractButton *> _restockChips; // none, fromStock, nextVisit, date
    LumenarySelectField<QString> *_followUpField = nullptr;
    TextField *_alertDays = nullptr;
    TextField *_restock = nullptr;
    TextLabel *_stockNoteLabel = nullptr;
};

// Opens the editor as a dialog over the context ("Add medicine or remedy",
// or "Edit medicine" with the medicine) and returns its result, or none
// when the user cancels or dismisses it.
std::optional<MedicineEditorResult> showMedicineEditorDialog(QWidget *context, LocalStore &store,
                                                             const QList<FollowUpOption> &followUps,
                                                             const std::optional<MedicalItem> &initial = {},
                                                             DrugIndex *index = nullptr);

} // namespace corvane
