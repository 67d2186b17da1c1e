/*
 * Runs the add and edit dialogs of a visit, from reading the store to writing the result back.
 * promptAddVisit() and promptEditVisit() fill a shared VisitFormState, and a VisitForm in a dialog
 * writes the user's changes into it. The store is written only after Save has closed the dialog.
 * The visit itself comes first, because a new visit's id is needed by its files, medicines and
 * follow-up reminder. If that write fails the call ends there; a later failure leaves the visit
 * stored and is logged or reported. Widgets can go away while a dialog runs, so they are held
 * through QPointer and checked afterwards.
 */
#include "features/visits/visit_editor.h"

#include "dart_date.h"
#include "data/follow_up_day.h"
#include "data/local_store.h"
#include "features/visits/care_page.h"
#include "notifications/reminder_notifications.h"
#include "number_text.h"
#include "platform/clock.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/drug_name_field.h"
#include "widgets/fit_scroll_area.h"
#include "widgets/layout_swap.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/snack_bar.h"
#include "widgets/text_area.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QCheckBox>
#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;

constexpr int kFormWidth = 520;
constexpr int kLinkDialogWidth = 400;
const QString kDot = QStringLiteral(" · ");

// Blank text becomes no value: "  " gives nullopt, " 5 mg " gives "5 mg".
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = trim(text);
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// Missing and blank count as equal, and outer spaces are ignored: nullopt matches "  ", and "5 mg"
// matches "5 mg ". Upper and lower case still differ.
bool sameOptional(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return trimmedOrNone(a.value_or(QString())) == trimmedOrNone(b.value_or(QString()));
}

// "Ibuprofen" with " 200 mg " gives "Ibuprofen · 200 mg". A missing or blank strength leaves the
// title alone, with no dot trailing after it.
QString medicineLine(const QString &title, const std::optional<QString> &strength)
{
    const QString extra = strength ? trim(*strength) : QString();
    return extra.isEmpty() ? title : title + kDot + extra;
}

// The name of a medicine typed in a visit, with offline name suggestions. A
// chosen name only fills the field: the medicine is still saved as allopathic.
DrugNameField *medicineNameField(DrugIndex *drugs)
{
    return new DrugNameField(QStringLiteral("Medication name"), QString(), QString(), false, nullptr, drugs);
}

// A row of one listed item with a button at its end, the button named after
// the row (by default its text).
QWidget *itemRow(const QString &text, const QString &secondLine, const QString &buttonText,
                 const std::function<void()> &onButton, const QString &rowName = {})
{
    // Made without a parent; the box that refill() adds it to hands it to the form.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *label = new TextLabel(text, TextRole::BodyMedium);
    label->setWordWrap(true);
    texts->addWidget(label);
    if (!secondLine.isEmpty())
        texts->addWidget(careSmallText(secondLine));
    layout->addLayout(texts, 1);
    auto *button = new LumenaryButton(ButtonKind::Text, buttonText);
    // Many rows show the same button text, so the accessible name adds the row, as in "Remove
    // scan.pdf". A caller passes rowName when the text alone would not tell two rows apart.
    button->setAccessibleName(buttonText + QStringLiteral(" ") + (rowName.isEmpty() ? text : rowName));
    // The button is the context of the connection, so the handler goes away together with its row.
    QObject::connect(button, &QPushButton::clicked, button, onButton);
    layout->addWidget(button);
    return row;
}

// Shows the rows in the box in place of the ones it held, at once, so the
// next key press or click already finds them.
void refill(QVBoxLayout *box, const QList<QWidget *> &rows)
{
    clearLayout(box);
    for (QWidget *row : rows) {
        // The row has to join the box before show(): without a parent, show() would open it as a
        // window of its own. Qt by itself shows a widget added to a visible parent's layout only
        // in a later, queued call, hence the explicit show().
        box->addWidget(row);
        row->show();
    }
}

// The form of both visit dialogs. It writes every change into the shared
// state at once, so that the state holds what the user left when Save closes
// the dialog.
class VisitForm : public QWidget
{
public:
    // Builds the widgets once, with some texts left empty, then lets the _show methods fill in
    // what depends on the state. The same methods run again after later changes, so the state
    // stays the one source of what is shown.
    VisitForm(std::shared_ptr<VisitFormState> state, const Clock &clock, const CareServices &services)
        : _state(std::move(state))
        , _clock(clock)
        , _files(services.files)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);

        _reason = _textField(QStringLiteral("Reason"), _state->reason, &VisitFormState::reason);
        column->addWidget(_reason);

        // The callback uses _newDoctor, which is created further down, so it must not run before
        // the constructor has got there.
        _doctor = new LumenarySelectField<QString>(QStringLiteral("Doctor (optional)"), QString(),
                                                   _state->doctorChoice, {}, [this](const QString &choice) {
                                                       // The state changes first, then the name field is
                                                       // set from it. That setText() passes through the
                                                       // field's binding, which writes the same name back.
                                                       _state->chooseDoctor(choice);
                                                       _newDoctor->setText(_state->newDoctorName);
                                                       _showDoctor();
                                                   });
        column->addWidget(_doctor);
        _newDoctor = _textField(_state->edit ? QStringLiteral("Doctor name") : QStringLiteral("New doctor name"),
                                _state->newDoctorName, &VisitFormState::newDoctorName);
        column->addWidget(_newDoctor);
        _newDoctorNote = careSmallText(QStringLiteral("Saved to Doctors when you save this visit"));
        column->addWidget(_newDoctorNote);
        _clinic = careSmallText(QString());
        column->addWidget(_clinic);

        column->addWidget(_textArea(QStringLiteral("Diagnosis / findings (optional)"), 2, _state->diagnosis,
                                    &VisitFormState::diagnosis));
        if (!_state->edit)
            column->addWidget(
                careSmallText(QStringLiteral("What the doctor wrote or what you noted — not a Corvane diagnosis.")));
        // Both variants are bound to the same notes member; adding offers a single line, editing
        // an area of several lines.
        if (_state->edit)
            column->addWidget(_textArea(QStringLiteral("Notes / remarks (optional)"), 3, _state->notes,
                                        &VisitFormState::notes));
        else
            column->addWidget(
                _textField(QStringLiteral("Notes (optional)"), _state->notes, &VisitFormState::notes));

        // Created without text: _showDates() writes the label here and on the follow-up button.
        _date = new LumenaryButton(ButtonKind::Outline, QString(), Glyph::CalendarToday);
        connect(_date, &QPushButton::clicked, this, &VisitForm::_pickDate);
        column->addWidget(_date);
        auto *followRow = new QHBoxLayout;
        _followUp = new LumenaryButton(ButtonKind::Outline, QString(), Glyph::EventNote);
        connect(_followUp, &QPushButton::clicked, this, &VisitForm::_pickFollowUp);
        _clearFollowUp = new IconButton(Glyph::Close, QStringLiteral("Clear follow-up"), 18, Token::InkMuted);
        // Only the state is cleared here. On Save the missing day reaches
        // wireVisitFollowUpReminder(), which then cancels the alert of an earlier reminder.
        connect(_clearFollowUp, &QToolButton::clicked, this, [this] {
            _state->followUp.reset();
            _showDates();
        });
        followRow->addWidget(_followUp, 1);
        followRow->addWidget(_clearFollowUp);
        column->addLayout(followRow);

        column->addWidget(careHeading(QStringLiteral("Appointment files (optional)")));
        column->addWidget(careSmallText(QStringLiteral("Doctor note, findings, prescription — PDF or photo.")));
        // The box joins the form's layout before it gets rows, so that the rows find the form as
        // their parent.
        _fileRows = new QVBoxLayout;
        _fileRows->setSpacing(4);
        column->addLayout(_fileRows);
        _attach = new LumenaryButton(ButtonKind::Tonal, QString(), Glyph::AttachFile);
        connect(_attach, &QPushButton::clicked, this, &VisitForm::_pickFiles);
        column->addWidget(_attach, 0, Qt::AlignLeft);

        column->addWidget(careHeading(QStringLiteral("Medications from this visit (optional)")));
        column->addWidget(careSmallText(QStringLiteral("Suggestions are offline names only — not advice.")));
        _medicineRows = new QVBoxLayout;
        _medicineRows->setSpacing(4);
        column->addLayout(_medicineRows);
        auto *draft = new QHBoxLayout;
        draft->setSpacing(8);
        _draftName = medicineNameField(services.drugs);
        _draftStrength = new TextField(QStringLiteral("Strength"));
        _draftInstructions = new TextField(QStringLiteral("Instructions"));
        _bind(_draftName->textField(), &VisitFormState::draftName);
        _bind(_draftStrength, &VisitFormState::draftStrength);
        _bind(_draftInstructions, &VisitFormState::draftInstructions);
        // The name field carries its Salt/Brand switch above it: the other
        // two sit level with its text box.
        draft->addWidget(_draftName, 3);
        draft->addWidget(_draftStrength, 2, Qt::AlignBottom);
        draft->addWidget(_draftInstructions, 3, Qt::AlignBottom);
        column->addLayout(draft);
        // Holds the medicines chosen under "Link existing", apart from the linked and typed ones
        // in _medicineRows above the draft fields.
        _linkRows = new QVBoxLayout;
        _linkRows->setSpacing(4);
        column->addLayout(_linkRows);
        auto *medicineButtons = new QHBoxLayout;
        auto *addMedicine = new LumenaryButton(ButtonKind::Outlined, QStringLiteral("Add medication to list"));
        auto *linkExisting = new LumenaryButton(ButtonKind::Outlined, QStringLiteral("Link existing"));
        // addDraftMedicine() moves the draft into the list and empties it in the state, so
        // _showDraft() must come after it to empty the fields. With a blank name nothing moves and
        // the fields keep their text.
        connect(addMedicine, &QPushButton::clicked, this, [this] {
            _state->addDraftMedicine();
            _showDraft();
            _showMedicines();
        });
        connect(linkExisting, &QPushButton::clicked, this, &VisitForm::_linkExisting);
        medicineButtons->addWidget(addMedicine);
        medicineButtons->addWidget(linkExisting);
        medicineButtons->addStretch(1);
        column->addLayout(medicineButtons);

        // These calls touch nearly all the widgets above, so they have to stay after the last one
        // is created.
        _showDoctor();
        _showDates();
        _showFiles();
        _showMedicines();
        // With no doctor on file, startWithDoctor() has chosen "New doctor…", so the name field is
        // visible and is the first thing to fill in. The call is queued so that focus is set once
        // the event loop runs, not while the form is still being built.
        if (!_state->edit && _state->doctorNames.isEmpty())
            QMetaObject::invokeMethod(_newDoctor->lineEdit(), qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    }

    // Save: a typed medicine name counts without "Add medication to list".
    void flush() { _state->flushDraftMedicine(); }

private:
    // The text is set before the binding exists, so filling the field does not write back into the
    // state.
    TextField *_textField(const QString &label, const QString &text, QString VisitFormState::*member)
    {
        auto *field = new TextField(label);
        field->setText(text);
        _bind(field, member);
        return field;
    }

    TextArea *_textArea(const QString &label, int lines, const QString &text, QString VisitFormState::*member)
    {
        auto *area = new TextArea(label, lines, lines);
        area->setText(text);
        // QPlainTextEdit::textChanged carries no text, unlike the signal of a line edit, so the
        // handler reads the area itself.
        connect(area->edit(), &QPlainTextEdit::textChanged, this,
                [this, area, member] { (*_state).*member = area->text(); });
        return area;
    }

    // The pointer to member lets one connection serve all the single-line fields. textChanged also
    // fires for setText(), so text set by code reaches the state too. The text is stored as typed;
    // trimming happens when it is used, in visitInput() and addDraftMedicine().
    void _bind(TextField *field, QString VisitFormState::*member)
    {
        connect(field->lineEdit(), &QLineEdit::textChanged, this,
                [this, member](const QString &text) { (*_state).*member = text; });
    }

    // Rebuilds the options and all that hangs on the choice: the name field, its note and the
    // clinic line. Run it after each change of doctorChoice.
    void _showDoctor()
    {
        // The QString() value stands for "None"; savedDoctorName() turns it into no doctor.
        QList<LumenarySelectOption<QString>> options { { QString(), QStringLiteral("None") } };
        for (const QString &name : _state->doctorNames)
            options.append({ name, name });
        options.append({ VisitFormState::newDoctor, QStringLiteral("New doctor…") });
        // Stays "None" when the choice matches none of the options.
        QString label = QStringLiteral("None");
        for (const auto &option : options) {
            if (option.value == _state->doctorChoice)
                label = option.label;
        }
        _doctor->setOptions(options);
        _doctor->setValue(_state->doctorChoice, label);
        const bool newDoctor = _state->doctorChoice == VisitFormState::newDoctor;
        _newDoctor->setVisible(newDoctor);
        // The note is left out when editing, even while the name field shows.
        _newDoctorNote->setVisible(newDoctor && !_state->edit);
        // value() gives an empty string for "None" and for a doctor without a known clinic, which
        // hides the line below.
        const QString clinic = newDoctor ? QString() : _state->clinicByName.value(_state->doctorChoice);
        _clinic->setText(QStringLiteral("Hospital / clinic: ") + clinic);
        _clinic->setVisible(!clinic.isEmpty());
    }

    // Writes both date buttons from the state. The accessible names are set along with the texts,
    // or a screen reader would go on with the old dates.
    void _showDates()
    {
        const QString date = QStringLiteral("Date: ") + dayMonthYearText(_state->visitedAt.date());
        _date->setText(date);
        _date->setAccessibleName(date);
        const QString follow = _state->followUp
            ? QStringLiteral("Follow-up: ") + dayMonthYearText(*_state->followUp)
            : QStringLiteral("Follow-up date (optional)");
        _followUp->setText(follow);
        _followUp->setAccessibleName(follow);
        _clearFollowUp->setVisible(_state->followUp.has_value());
    }

    // Builds all file rows anew from the state, saved files first and then the waiting ones.
    void _showFiles()
    {
        // Files of one name, saved or waiting, are told apart as a visit's
        // files are in its pane.
        QList<ListedFile> listed;
        for (const AttachmentRecord &file : std::as_const(_state->existingFiles)) {
            // A missing or empty file name is shown as "Attachment".
            const QString name = file.fileName && !file.fileName->isEmpty() ? *file.fileName : QStringLiteral("Attachment");
            listed.append({ name, file.byteSize, file.createdAt.date() });
        }
        // A waiting file has no day of adding yet, and its size is read from the disk each time
        // the rows are built.
        for (const PendingClinicalFile &file : std::as_const(_state->pendingFiles))
            listed.append({ file.name, QFileInfo(file.path).size(), std::nullopt });
        const QList<ListedFileFacts> facts = listedFileFacts(listed);
        // Row i is matched with listed and facts by position alone, so the loops below must run in
        // the order in which listed was filled: with two saved files, the first waiting file is
        // row 2. The references are used only during this call; the remove handlers capture their
        // own values.
        const auto row = [&listed, &facts](qsizetype i, const std::function<void()> &remove) {
            QString told;
            if (facts.at(i).showsSize)
                told = QString::number(roundedKilobytes(listed.at(i).byteSize)) + QStringLiteral(" KB");
            if (facts.at(i).showsDay && listed.at(i).addedOn)
                told += kDot + QStringLiteral("added ") + dayMonthYearText(*listed.at(i).addedOn);
            return itemRow(listed.at(i).name, told, QStringLiteral("Remove"), remove, facts.at(i).rowName);
        };
        QList<QWidget *> rows;
        for (const AttachmentRecord &file : std::as_const(_state->existingFiles)) {
            // Passing rows.size() gives the index of the row about to be appended.
            rows.append(row(rows.size(), [this, id = file.id] {
                _state->existingFiles.removeIf([&id](const AttachmentRecord &f) { return f.id == id; });
                // The stored file is not touched yet: its id is only noted, and promptEditVisit()
                // deletes it after Save. Cancel therefore keeps the file.
                _state->filesToRemove.insert(id);
                _showFiles();
            }));
        }
        for (qsizetype i = 0; i < _state->pendingFiles.size(); ++i) {
            // A waiting file is found by position. Removing one shifts those after it, so
            // _showFiles() rebuilds the rows with fresh positions: of files 0, 1 and 2, removing 0
            // leaves rows for 0 and 1. The bounds check makes an outdated position harmless at the
            // end of the list.
            rows.append(row(rows.size(), [this, i] {
                if (i < _state->pendingFiles.size())
                    _state->pendingFiles.removeAt(i);
                _showFiles();
            }));
        }
        refill(_fileRows, rows);
        const QString text = rows.isEmpty() ? QStringLiteral("Attach PDF or image") : QStringLiteral("Add another file");
        _attach->setText(text);
        _attach->setAccessibleName(text);
    }

    // Fills two boxes: the medicines already linked and the typed ones in the first, those chosen
    // for linking in the second. Run it after a change to one of these three lists.
    void _showMedicines()
    {
        QList<QWidget *> rows;
        for (const MedicalItem &medicine : _state->linkedMedicines) {
            rows.append(itemRow(medicineLine(medicine.title, medicine.strength), QString(),
                                QStringLiteral("Unlink from visit"), [this, id = medicine.id] {
                                    _state->linkedMedicines.removeIf([&id](const MedicalItem &m) { return m.id == id; });
                                    // As with files, the id is only noted until Save. Since the
                                    // medicine has also left linkedMedicines, linkCandidates() can
                                    // offer it again.
                                    _state->medicinesToUnlink.insert(id);
                                    _showMedicines();
                                }));
        }
        for (qsizetype i = 0; i < _state->pendingMedicines.size(); ++i) {
            const PendingVisitMedicine &medicine = _state->pendingMedicines.at(i);
            rows.append(itemRow(medicineLine(medicine.name, medicine.strength), QString(), QStringLiteral("Remove"),
                                [this, i] {
                                    // Found by position like the waiting files, with the rows
                                    // rebuilt after each removal.
                                    if (i < _state->pendingMedicines.size())
                                        _state->pendingMedicines.removeAt(i);
                                    _showMedicines();
                                }));
        }
        refill(_medicineRows, rows);
        QList<QWidget *> links;
        for (const MedicalItem &medicine : _state->toLink) {
            links.append(itemRow(medicineLine(medicine.title, medicine.strength), QStringLiteral("From Medicines"),
                                 QStringLiteral("Unlink"), [this, id = medicine.id] {
                                     // Nothing was stored for this link yet, so dropping the entry
                                     // is enough and no id has to be noted for Save.
                                     _state->toLink.removeIf([&id](const MedicalItem &m) { return m.id == id; });
                                     _showMedicines();
                                 }));
        }
        refill(_linkRows, links);
    }

    // Copies the draft from the state to the fields, so the state has to be changed first. Each
    // setText() comes back through the binding with the value just set.
    void _showDraft()
    {
        _draftName->setText(_state->draftName);
        _draftStrength->setText(_state->draftStrength);
        _draftInstructions->setText(_state->draftInstructions);
    }

    void _pickDate()
    {
        // The picker runs while the form waits, and the form may be gone when it returns. No
        // member may be used before self is checked.
        const QPointer<VisitForm> self(this);
        const QDate today = _clock.now().date();
        // Allows days from 1990 up to 365 days from today.
        const auto picked = pickLumenaryDate(this, QDate(1990, 1, 1), _state->visitedAt.date(), today.addDays(365));
        if (!self || !picked)
            return;
        // A picked day is stored as local midnight, without a time of day. If the date is never
        // picked, the visit keeps the time it started with: the moment of opening for a new visit,
        // the stored time for an edited one.
        _state->visitedAt = localMidnight(*picked);
        _showDates();
    }

    void _pickFollowUp()
    {
        const QPointer<VisitForm> self(this);
        const QDate today = _clock.now().date();
        // A new visit can only get a follow-up from today on. An edited one may already have a day
        // in the past, so its range reaches back to 1990.
        const QDate first = _state->edit ? QDate(1990, 1, 1) : today;
        // Without a follow-up the picker starts 30 days ahead: on 5 January it proposes 4
        // February. The last day offered is 3650 days from today.
        const auto picked
            = pickLumenaryDate(this, first, _state->followUp.value_or(today.addDays(30)), today.addDays(3650));
        if (!self || !picked)
            return;
        _state->followUp = *picked;
        _showDates();
    }

    // Adds to the files already waiting instead of replacing them; they are stored only after
    // Save. The file services must hold a picker, as it is dereferenced here.
    void _pickFiles()
    {
        const QPointer<VisitForm> self(this);
        const QList<PendingClinicalFile> picked = pickClinicalFiles(this, *_files.picker);
        if (!self || picked.isEmpty())
            return;
        _state->pendingFiles += picked;
        _showFiles();
    }

    // Defined below promptLinkExistingMedications(), which it calls.
    void _linkExisting();

    // Shared with the prompt function, which reads it after the dialog has closed, so it must not
    // depend on the form's lifetime.
    std::shared_ptr<VisitFormState> _state;
    // Only a reference: the clock has to outlive the form. The file services are held by value.
    const Clock &_clock;
    FileServices _files;
    TextField *_reason;
    LumenarySelectField<QString> *_doctor;
    TextField *_newDoctor;
    TextLabel *_newDoctorNote;
    TextLabel *_clinic;
    LumenaryButton *_date;
    LumenaryButton *_followUp;
    IconButton *_clearFollowUp;
    QVBoxLayout *_fileRows;
    LumenaryButton *_attach;
    QVBoxLayout *_medicineRows;
    DrugNameField *_draftName;
    TextField *_draftStrength;
    TextField *_draftInstructions;
    QVBoxLayout *_linkRows;
};

// The link dialog: the ticked candidates, in list order; empty when cancelled.
QList<MedicalItem> promptLinkExistingMedications(QWidget *context, const QList<MedicalItem> &candidates)
{
    // The result is an empty list here as well, so a caller handles it just like a cancelled
    // dialog.
    if (candidates.isEmpty()) {
        SnackBar::show(context, QStringLiteral("No other medicines on this profile to link."));
        return {};
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Runs parallel to candidates: box i belongs to medicine i, and the ticked ones are picked by
    // that index at the end. A candidate left without a box would shift the rest.
    QList<QCheckBox *> boxes;
    for (const MedicalItem &medicine : candidates) {
        auto *box = new QCheckBox(medicineLine(medicine.title, medicine.strength));
        boxes.append(box);
        column->addWidget(box);
        // Linking overwrites the medicine's visit id, so it leaves the visit it belonged to; the
        // line says so before the user ticks it.
        if (medicine.visitId && !medicine.visitId->isEmpty()) {
            auto *moved = careSmallText(QStringLiteral("Linked to another visit — will move here"));
            moved->setContentsMargins(28, 0, 0, 0);
            column->addWidget(moved);
        }
    }
    auto *scroll = new FitScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    const QVariant linked = showLumenaryDialog(
        context, QStringLiteral("Link existing medicine"), std::nullopt, scroll,
        [&boxes](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *link = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Link"));
            // No box is ticked at the start, so there is nothing to link yet.
            link->setEnabled(false);
            for (QCheckBox *box : boxes) {
                // Each toggle looks at all the boxes again, so unticking the last one disables
                // Link. The list is copied because the connection lives on after this function has
                // returned.
                QObject::connect(box, &QCheckBox::toggled, link, [link, boxes] {
                    link->setEnabled(std::any_of(boxes.cbegin(), boxes.cend(),
                                                 [](const QCheckBox *b) { return b->isChecked(); }));
                });
            }
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(link, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(true); });
            return { cancel, link };
        },
        kLinkDialogWidth, false);
    QList<MedicalItem> ticked;
    if (!linked.toBool())
        return ticked;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (boxes.at(i)->isChecked())
            ticked.append(candidates.at(i));
    }
    return ticked;
}

void VisitForm::_linkExisting()
{
    const QPointer<VisitForm> self(this);
    // An empty result, from Cancel or from no candidates, needs no case of its own: link() then
    // adds nothing.
    const QList<MedicalItem> ticked = promptLinkExistingMedications(this, _state->linkCandidates());
    if (!self)
        return;
    _state->link(ticked);
    _showMedicines();
}

// Shows the form; true when Save closed it.
bool execVisitForm(QWidget *context, const QString &title, const std::shared_ptr<VisitFormState> &state,
                   const Clock &clock, const CareServices &services)
{
    auto *form = new VisitForm(state, clock, services);
    auto *scroll = new FitScrollArea;
    // The scroll area takes ownership of the form.
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    const QVariant saved = showLumenaryDialog(
        context, title, std::nullopt, scroll,
        [form](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog, form] {
                // Has to run before the dialog finishes, so that a medicine still in the draft
                // fields is in pendingMedicines when the caller writes them. Cancel skips it, as
                // its state is thrown away.
                form->flush();
                dialog.finish(true);
            });
            return { cancel, save };
        },
        kFormWidth, false);
    // A QVariant without a value converts to false, so an empty result counts as cancelled.
    return saved.toBool();
}

// The doctor names and their clinics, read when a dialog opens.
void readDoctors(LocalStore &store, VisitFormState &state)
{
    // Must run before startWithDoctor(), which matches against these names. The store may throw;
    // both callers catch it and do not open the form.
    state.doctorNames = store.listDoctorNames();
    for (const QString &name : std::as_const(state.doctorNames)) {
        const std::optional<QString> clinic = store.clinicForDoctorName(name);
        // Blank clinics are left out, so the form can hide the clinic line simply because the name
        // is not found.
        if (clinic && !trim(*clinic).isEmpty())
            state.clinicByName.insert(name, trim(*clinic));
    }
}

// Turns the raw form texts into what the store gets: trimmed, with blank ones as no value. The
// follow-up is written as a day key, and parseFollowUpDay() reads the stored text back when the
// visit is edited.
VisitInput visitInput(const VisitFormState &state)
{
    return {
        .doctorName = state.savedDoctorName(),
        .visitedAt = state.visitedAt,
        .reason = trimmedOrNone(state.reason),
        .diagnosis = trimmedOrNone(state.diagnosis),
        .notes = trimmedOrNone(state.notes),
        .followUpDate = state.followUp ? std::optional(dayKey(*state.followUp)) : std::nullopt,
    };
}

MedicationInput medicationInput(const PendingVisitMedicine &medicine)
{
    MedicationInput input;
    input.name = medicine.name;
    input.kind = QStringLiteral("allopathic");
    input.strength = medicine.strength;
    input.instructions = medicine.instructions;
    return input;
}

// Creates the typed medicines and links the chosen ones; false when any failed.
bool writeMedicines(LocalStore &store, const QString &profileId, const QString &visitId,
                    const VisitFormState &state)
{
    // Each write has its own try block, so one failure does not stop the rest: if the second of
    // three medicines fails, the first and third are still written and the result is false.
    bool ok = true;
    for (const PendingVisitMedicine &medicine : state.pendingMedicines) {
        try {
            store.addMedication(profileId, medicationInput(medicine), visitId);
        } catch (const std::exception &error) {
            qDebug().noquote() << "Corvane: could not add a visit medicine:" << error.what();
            ok = false;
        }
    }
    for (const MedicalItem &medicine : state.toLink) {
        try {
            // Replaces a link to another visit, as the link dialog announced.
            store.setMedicationVisitId(medicine.id, visitId);
        } catch (const std::exception &error) {
            qDebug().noquote() << "Corvane: could not link a visit medicine:" << error.what();
            ok = false;
        }
    }
    return ok;
}

// Stores the picked files; false when one could not be stored.
bool writeFiles(LocalStore &store, const QString &visitId, const QList<PendingClinicalFile> &files)
{
    // One try block covers the whole list, so false says that something went wrong but not with
    // which file.
    try {
        attachPendingFiles(files, visitId, QStringLiteral("visit"), store);
        return true;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Corvane: could not attach a visit file:" << error.what();
        return false;
    }
}

const QString kPartlySaved = QStringLiteral("Visit saved, but a medicine could not be added. Try Medicines → Add.");
const QString kFilesNotSaved = QStringLiteral("Visit saved, but a file could not be attached.");

// The follow-up after the visit was stored; a failure is reported, the visit stays.
void wireFollowUp(QWidget *caller, const VisitFormState &state, const QString &profileId, LocalStore &store,
                  const QString &visitId, ReminderNotifications &alerts)
{
    try {
        wireVisitFollowUpReminder(state.followUp, profileId, state.reason, store, visitId, alerts);
    } catch (const std::exception &error) {
        reportStoreFailure(caller, QStringLiteral("Visit saved, but its follow-up reminder was not: "), error);
    }
}

// Tells the caller about the change, then about a part that was not saved.
void finishSave(QWidget *caller, const std::function<void()> &onChanged, bool filesSaved, bool medicinesSaved)
{
    // onChanged may rebuild the page and delete the caller, so the pointer is checked again before
    // a message is shown on it.
    const QPointer<QWidget> context(caller);
    if (onChanged)
        onChanged();
    // One message at most: when both medicines and files failed, the one about medicines is shown.
    if (context && !medicinesSaved)
        SnackBar::show(context, kPartlySaved);
    else if (context && !filesSaved)
        SnackBar::show(context, kFilesNotSaved);
}

} // namespace

// ---- Form state

void VisitFormState::startWithDoctor(const std::optional<QString> &name)
{
    // Needs doctorNames to be filled. With "Dr. A" listed, " dr. a " selects "Dr. A", while "Dr.
    // B" becomes a new doctor with the name filled in. Without a name the choice is "None", or a
    // blank new doctor if no doctors are listed.
    const QString start = name ? trim(*name) : QString();
    if (start.isEmpty()) {
        doctorChoice = doctorNames.isEmpty() ? newDoctor : QString();
        newDoctorName.clear();
        return;
    }
    for (const QString &listed : std::as_const(doctorNames)) {
        // The match ignores case and takes over the listed spelling, so a differently typed name
        // does not become a second doctor.
        if (listed.compare(start, Qt::CaseInsensitive) == 0) {
            doctorChoice = listed;
            newDoctorName = listed;
            return;
        }
    }
    doctorChoice = newDoctor;
    newDoctorName = start;
}

// A listed doctor's name is copied into newDoctorName. "None" and "New doctor…" clear it, so the
// name field opens blank and not with the doctor chosen before.
void VisitFormState::chooseDoctor(const QString &choice)
{
    doctorChoice = choice;
    if (choice.isEmpty() || choice == newDoctor)
        newDoctorName.clear();
    else
        newDoctorName = choice;
}

std::optional<QString> VisitFormState::savedDoctorName() const
{
    if (doctorChoice.isEmpty())
        return std::nullopt;
    // "New doctor…" with a blank name saves the visit without a doctor.
    if (doctorChoice == newDoctor)
        return trimmedOrNone(newDoctorName);
    return doctorChoice;
}

void VisitFormState::addDraftMedicine()
{
    const QString name = trim(draftName);
    // A draft without a name is not added and not cleared: a strength typed first stays in its
    // field.
    if (name.isEmpty())
        return;
    pendingMedicines.append({ name, trimmedOrNone(draftStrength), trimmedOrNone(draftInstructions) });
    draftName.clear();
    draftStrength.clear();
    draftInstructions.clear();
}

// Called on Save. A draft equal to the last listed medicine is dropped instead of added: with
// "Ibuprofen", "200 mg" last in the list, the same again adds nothing, while "Ibuprofen", "400 mg"
// becomes a second entry. Earlier entries are not compared, and the name must match in case.
void VisitFormState::flushDraftMedicine()
{
    const QString name = trim(draftName);
    if (name.isEmpty())
        return;
    if (!pendingMedicines.isEmpty()) {
        const PendingVisitMedicine &last = pendingMedicines.constLast();
        if (trim(last.name) == name && sameOptional(last.strength, draftStrength)
            && sameOptional(last.instructions, draftInstructions)) {
            draftName.clear();
            draftStrength.clear();
            draftInstructions.clear();
            return;
        }
    }
    addDraftMedicine();
}

// The profile's medicines less those already chosen and, when editing, those still linked to the
// visit. One that was unlinked in the open form is no longer in linkedMedicines and so comes back
// as a candidate.
QList<MedicalItem> VisitFormState::linkCandidates() const
{
    QSet<QString> taken;
    for (const MedicalItem &medicine : toLink)
        taken.insert(medicine.id);
    if (edit) {
        for (const MedicalItem &medicine : linkedMedicines)
            taken.insert(medicine.id);
    }
    QList<MedicalItem> candidates;
    for (const MedicalItem &medicine : profileMedicines) {
        if (!taken.contains(medicine.id))
            candidates.append(medicine);
    }
    return candidates;
}

void VisitFormState::link(const QList<MedicalItem> &medicines)
{
    for (const MedicalItem &medicine : medicines) {
        // toLink grows during the loop, so this also catches an id that occurs twice in the given
        // list.
        const bool listed = std::any_of(toLink.cbegin(), toLink.cend(),
                                        [&medicine](const MedicalItem &m) { return m.id == medicine.id; });
        if (!listed)
            toLink.append(medicine);
    }
}

// ---- Follow-ups

std::optional<QDate> parseFollowUpDay(const std::optional<QString> &text)
{
    // Missing text, text without day parts and an invalid date all end as no follow-up, so the
    // edit form opens with the field empty instead of failing.
    if (!text)
        return std::nullopt;
    const std::optional<std::array<int, 3>> fields = followUpDayParts(*text);
    if (!fields)
        return std::nullopt;
    const QDate day = lenientDate((*fields)[0], (*fields)[1], (*fields)[2]);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

// Brings the stored reminder in line with the follow-up day, then the alert in line with the
// reminder. A current reminder is armed; if there is none but there was one before, its alert is
// cancelled; with neither, nothing happens. Errors of the store calls pass to the caller, and
// wireFollowUp() reports them.
void wireVisitFollowUpReminder(const std::optional<QDate> &followUp, const QString &profileId,
                               const QString &reason, LocalStore &store, const QString &visitId,
                               ReminderNotifications &alerts)
{
    const QString title = CareStoreMixin::followUpTitle(reason);
    const std::optional<QString> day = followUp ? std::optional(dayKey(*followUp)) : std::nullopt;
    // Has to be read before the sync: when the sync leaves no reminder, this is the only source of
    // the id whose alert must be cancelled.
    const std::optional<ReminderRecord> previous = store.findVisitFollowUpReminder(profileId, visitId);
    const std::optional<ReminderRecord> current = store.syncVisitFollowUpReminder(profileId, visitId, title, day);
    if (current) {
        tryAlert("could not arm the follow-up alert", [&] {
            alerts.ensurePermission();
            alerts.scheduleReminder(*current);
        });
    } else if (previous) {
        tryAlert("could not cancel the follow-up alert", [&] { alerts.cancelReminder(previous->id); });
    }
}

// ---- Dialogs

bool promptAddVisit(QWidget *context, const std::function<void()> &onChanged, LocalStore &store,
                    const std::optional<QString> &prefillDoctor, const CareServices &services)
{
    // Without an active profile no form opens and no message appears.
    const std::optional<QString> profileId = store.activeProfileId();
    if (!profileId)
        return false;
    const QPointer<QWidget> caller(context);
    auto state = std::make_shared<VisitFormState>();
    // Taken from the store's clock, the same one the form's date pickers use for today.
    state->visitedAt = store.clock().now();
    // All reads happen before the form opens, so a failing store shows a message and no
    // half-filled dialog.
    try {
        readDoctors(store, *state);
        state->profileMedicines = store.listMedications(*profileId);
    } catch (const std::exception &error) {
        reportStoreFailure(context, QStringLiteral("Could not open the visit form: "), error);
        return false;
    }
    // Comes after readDoctors(), or no listed name could match.
    state->startWithDoctor(prefillDoctor);
    if (!caller || !execVisitForm(context, QStringLiteral("Add visit"), state, store.clock(), services))
        return false;

    VisitRecord visit;
    try {
        visit = store.addVisit(*profileId, visitInput(*state));
    } catch (const std::exception &error) {
        reportStoreFailure(caller, QStringLiteral("Could not save the visit: "), error);
        return false;
    }
    // The visit exists from here on. What fails below changes the message but not the result,
    // which stays true.
    const bool filesSaved = writeFiles(store, visit.id, state->pendingFiles);
    const bool medicinesSaved = writeMedicines(store, *profileId, visit.id, *state);
    wireFollowUp(caller, *state, *profileId, store, visit.id, *services.alerts);
    finishSave(caller, onChanged, filesSaved, medicinesSaved);
    return true;
}

// Gives the record as the store returned it from the update, or nullopt when there is no active
// profile, the user cancelled, or the visit could not be read or written.
std::optional<VisitRecord> promptEditVisit(QWidget *context, const std::function<void()> &onChanged,
                                           LocalStore &store, const VisitRecord &visit,
                                           const CareServices &services)
{
    const std::optional<QString> profileId = store.activeProfileId();
    if (!profileId)
        return std::nullopt;
    const QPointer<QWidget> caller(context);
    auto state = std::make_shared<VisitFormState>();
    state->edit = true;
    // The form starts from the record passed in; only the files, medicines and doctors are read
    // from the store.
    state->visitedAt = visit.visitedAt;
    state->followUp = parseFollowUpDay(visit.followUpDate);
    state->reason = visit.reason.value_or(QString());
    state->diagnosis = visit.diagnosis.value_or(QString());
    state->notes = visit.notes.value_or(QString());
    try {
        readDoctors(store, *state);
        state->existingFiles = store.listAttachments(QStringLiteral("visit"), visit.id);
        state->linkedMedicines = store.listMedicationsForVisit(visit.id);
        state->profileMedicines = store.listMedications(*profileId);
    } catch (const std::exception &error) {
        reportStoreFailure(context, QStringLiteral("Could not open the visit: "), error);
        return std::nullopt;
    }
    // A doctor of the visit who is not in the list appears under "New doctor…" with the name
    // filled in, so saving unchanged keeps that name apart from outer spaces.
    state->startWithDoctor(visit.providerName);
    if (!caller || !execVisitForm(context, QStringLiteral("Edit visit"), state, store.clock(), services))
        return std::nullopt;

    VisitRecord updated;
    try {
        updated = store.updateVisit(visit.id, *profileId, visitInput(*state));
    } catch (const std::exception &error) {
        reportStoreFailure(caller, QStringLiteral("Could not save the visit: "), error);
        return std::nullopt;
    }
    wireFollowUp(caller, *state, *profileId, store, visit.id, *services.alerts);
    // Each removal is tried by itself. A failure is logged, and the result passed to finishSave()
    // covers only the newly added files.
    for (const QString &id : std::as_const(state->filesToRemove)) {
        try {
            store.softDeleteAttachment(id);
        } catch (const std::exception &error) {
            qDebug().noquote() << "Corvane: could not remove a visit file:" << error.what();
        }
    }
    const bool filesSaved = writeFiles(store, visit.id, state->pendingFiles);
    // Must stay before writeMedicines(). A medicine unlinked in the form and then chosen again
    // under "Link existing" is in both medicinesToUnlink and toLink; the later write wins, so it
    // ends up linked. The other way round it would lose the link.
    for (const QString &id : std::as_const(state->medicinesToUnlink)) {
        try {
            store.setMedicationVisitId(id, std::nullopt);
        } catch (const std::exception &error) {
            qDebug().noquote() << "Corvane: could not unlink a visit medicine:" << error.what();
        }
    }
    const bool medicinesSaved = writeMedicines(store, *profileId, visit.id, *state);
    finishSave(caller, onChanged, filesSaved, medicinesSaved);
    return updated;
}

} // namespace corvane
