/*
 * Runs the add, edit, delete and rename actions on a medicine, from the question put to the user
 * to the stored record and its alerts. A flow asks first, writes to the store second, and arms the
 * restock and dose alerts last, because the dose alerts are built from schedules read back from
 * the store. Adding and editing write the medicine and its schedule in one transaction. A dialog
 * can outlast the page, so a flow checks that its own object still exists before touching a member
 * again. Alert errors are caught apart from store errors, so a failed alert does not undo a saved
 * medicine.
 */
#include "features/medicines/medicine_flows.h"

#include "dart_date.h"
#include "data/care_records.h"
#include "data/local_store.h"
#include "data/store_transaction.h"
#include "features/medicines/medicine_editor.h"
#include "notifications/alert_rearm.h"
#include "notifications/reminder_notifications.h"
#include "number_text.h"
#include "platform/clock.h"
#include "text_util.h"
#include "widgets/drug_name_field.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/snack_bar.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The text in what is a plain Latin-1 literal that ends with its own colon; the stream puts a
// space between it and the error text, and noquote keeps quotation marks off the QString.
void logFailure(const char *what, const std::exception &error)
{
    qDebug().noquote() << QStringLiteral("Corvane: ") + QLatin1String(what) << error.what();
}

// Name and kind come in separately because the callers have already trimmed the one and filled in
// a default for the other; the raw values in the result must not be used for them. The pill count
// stays empty when the editor gave no pill text, which keeps "not stated" apart from zero.
MedicationInput inputOf(const MedicineEditorResult &result, const QString &name, const QString &kind)
{
    std::optional<qint64> pills;
    if (result.pills)
        pills = parseInt(*result.pills);
    return { .name = name,
             .kind = kind,
             .strength = result.strength,
             .instructions = result.instructions,
             .pillCount = pills,
             .restockOn = result.restock,
             .dosageForm = result.dosageForm,
             .endDate = result.endDate };
}

} // namespace

// The context is also the QObject parent, so deleting the page deletes this object with it. That
// is why the flows guard themselves with a QPointer around their dialogs. The store is held by
// reference and the index as a plain pointer, so both must outlive this object.
MedicineFlows::MedicineFlows(LocalStore &store, ReminderNotifications *alerts, QWidget *context,
                             std::function<void()> onChanged, std::function<void()> reload, DrugIndex *index)
    : QObject(context)
    , _store(store)
    , _alertsGiven(alerts)
    , _context(context)
    , _onChanged(std::move(onChanged))
    , _reload(std::move(reload))
{
    // This default captures this to reach the store, so a copy of the callable must not be run
    // after the object is gone. Both callables can be replaced after construction, and the flows
    // look them up at the time of the call.
    openEditor = [this, index](QWidget *at, const QList<FollowUpOption> &followUps,
                               const std::optional<MedicalItem> &initial) {
        return showMedicineEditorDialog(at, _store, followUps, initial, index);
    };
    askAlternativeName = [index](QWidget *at, const QString &prescribedAs) {
        return askAlternativeNameDialog(at, prescribedAs, index);
    };
}

// Resolved on each use rather than in the constructor, so the shared instance is not touched until
// a flow has an alert to change.
ReminderNotifications &MedicineFlows::_alerts() const
{
    return _alertsGiven ? *_alertsGiven : ReminderNotifications::instance();
}

// The QPointer turns null when the page is destroyed, which makes this test usable after a dialog.
// A page that still exists but sits in a hidden parent also counts as not shown.
bool MedicineFlows::_shown() const
{
    return _context && _context->isVisible();
}

// Either callback may be empty, and calling an empty std::function would throw. The change
// callback runs before the reload.
void MedicineFlows::_finish()
{
    if (_onChanged)
        _onChanged();
    if (_reload)
        _reload();
}

QList<FollowUpOption> MedicineFlows::followUpsFor(const QString &profileId)
{
    try {
        // Today comes from the store's clock, not the system's, so that a substituted clock
        // governs which visits count as upcoming.
        return upcomingFollowUps(_store.listVisits(profileId), _store.clock().now().date());
    } catch (const std::exception &error) {
        logFailure("could not read follow-up visits:", error);
        // An empty list lets the editor open without follow-ups instead of blocking the whole
        // flow.
        return {};
    }
}

void MedicineFlows::addMedicine()
{
    const std::optional<QString> profileId = _store.activeProfileId();
    if (!profileId)
        return;
    const QPointer<MedicineFlows> self(this);
    const QList<FollowUpOption> options = followUpsFor(*profileId);
    if (!_shown())
        return;
    const std::optional<MedicineEditorResult> result = openEditor(_context, options, std::nullopt);
    // The order of the tests matters: self must be checked before _shown, which reads a member of
    // an object that may have been deleted while the editor was open. An empty result means there
    // is nothing to save.
    if (!self || !result || !_shown())
        return;
    const QString name = trim(result->name);
    if (name.isEmpty()) {
        SnackBar::show(_context, QStringLiteral("Enter a medicine name to save."));
        return;
    }
    const QString kind = result->kind.isEmpty() ? QStringLiteral("other") : result->kind;

    QString id;
    try {
        // One transaction: a failed schedule must not leave a medicine that a retry duplicates.
        inStoreTransaction(_store, [&] {
            id = _store.addMedication(*profileId, inputOf(*result, name, kind));
            _storeSchedule(id, *result);
        });
    } catch (const std::exception &error) {
        logFailure("could not save a medicine:", error);
        // The id is assigned before the schedule is written, so it can be set even though the
        // transaction failed. Clearing it makes a non-empty id mean "saved" in the code below.
        id.clear();
    }
    if (!id.isEmpty()) {
        _armRestock(id, *profileId, name, result->restock);
        _rearmDoses(id);
        if (_shown()) {
            QString message = QStringLiteral("Saved ") + name + QStringLiteral(".");
            if (result->stockNote && !result->stockNote->isEmpty())
                message += QStringLiteral(" ") + *result->stockNote;
            SnackBar::show(_context, message);
        }
    } else if (_shown()) {
        SnackBar::show(_context, QStringLiteral("Could not save this medicine. Try again."));
    }
    _finish();
}

void MedicineFlows::editMedicine(const MedicalItem &item)
{
    const std::optional<QString> profileId = _store.activeProfileId();
    if (!profileId)
        return;
    const QPointer<MedicineFlows> self(this);
    const QList<FollowUpOption> options = followUpsFor(*profileId);
    if (!_shown())
        return;
    const std::optional<MedicineEditorResult> result = openEditor(_context, options, item);
    if (!self || !result || !_shown())
        return;
    const QString name = trim(result->name);
    if (name.isEmpty())
        return;
    // The kind chosen in the editor wins, then the one the medicine already had, then "other". A
    // result that leaves the kind blank thus does not reset a stored one.
    const QString kind = !result->kind.isEmpty() ? result->kind : item.kind.value_or(QStringLiteral("other"));
    // Without a prescribed name in the result the item's own is passed on, so an ordinary edit
    // keeps the record of what was prescribed.
    const std::optional<QString> prescribedAs
        = result->prescribedAs ? result->prescribedAs : item.prescribedAs;

    bool saved = false;
    try {
        inStoreTransaction(_store, [&] {
            _store.updateMedication(item.id, inputOf(*result, name, kind), prescribedAs);
            _storeSchedule(item.id, *result);
        });
        saved = true;
    } catch (const std::exception &error) {
        logFailure("could not update a medicine:", error);
    }
    // Alerts are changed after a successful write alone; following a failure the stored schedule
    // is the old one, and the alerts already armed still belong to it.
    if (saved) {
        _armRestock(item.id, *profileId, name, result->restock);
        _rearmDoses(item.id);
    }
    if (_shown()) {
        SnackBar::show(_context,
                       saved ? QString(QStringLiteral("Updated ") + name + QStringLiteral("."))
                             : QStringLiteral("Could not update this medicine."));
    }
    _finish();
}

void MedicineFlows::deleteMedicine(const MedicalItem &item)
{
    const QPointer<MedicineFlows> self(this);
    const bool confirmed = confirmLumenaryDialog(
        _context, QStringLiteral("Delete medicine?"),
        QStringLiteral("Remove “") + item.title
            + QStringLiteral(
                "” from your current list? Dose history on this device stays; daily alerts for it stop."),
        QStringLiteral("Delete"), ButtonKind::Danger);
    if (!self || !confirmed)
        return;
    try {
        _store.softDeleteMedication(item.id);
    } catch (const std::exception &error) {
        logFailure("could not delete a medicine:", error);
        if (_shown())
            SnackBar::show(_context, QStringLiteral("Could not delete this medicine."));
        return;
    }
    // Without a day _armRestock takes its cancelling branch, which needs just the medicine's id,
    // so the empty profile id is not used.
    _armRestock(item.id, QString(), item.title, std::nullopt);
    _rearmDoses(item.id);
    if (!_shown())
        return;
    SnackBar::show(_context, QStringLiteral("Deleted ") + item.title + QStringLiteral("."));
    _finish();
}

void MedicineFlows::markAlternative(const MedicalItem &item)
{
    // A medicine renamed before keeps its first prescribed name in the question. With title B and
    // prescribed name A the dialog says A; with no prescribed name, or an empty one, it says B.
    const QString prescribed
        = item.prescribedAs && !item.prescribedAs->isEmpty() ? *item.prescribedAs : item.title;
    const QPointer<MedicineFlows> self(this);
    const std::optional<QString> typed = askAlternativeName(_context, prescribed);
    if (!self || !typed)
        return;
    const QString name = trim(*typed);
    if (name.isEmpty())
        return;
    try {
        _store.setMedicationAlternative(item.id, item.title, name);
    } catch (const std::exception &error) {
        logFailure("could not rename a medicine:", error);
        if (_shown())
            SnackBar::show(_context, QStringLiteral("Could not update this medicine."));
        return;
    }
    // The alerts carry the medicine's name.
    if (const std::optional<QString> profileId = _store.activeProfileId())
        _armRestock(item.id, *profileId, name, item.restockOn);
    _rearmDoses(item.id);
    if (!_shown())
        return;
    SnackBar::show(_context, QStringLiteral("Now listed as ") + name + QStringLiteral("."));
    _finish();
}

// Meant to run inside the caller's transaction: it catches nothing, so an error here also rolls
// back the medicine written just before. When no usable time is left, the old schedules are
// retired and no new one is added.
void MedicineFlows::_storeSchedule(const QString &medicationId, const MedicineEditorResult &result)
{
    QList<MedTimeSlot> slots;
    for (const MedTimeSlot &slot : result.slots) {
        const QString hm = trim(slot.hm);
        // A time without a colon is dropped: " 08:00 " is kept as "08:00", while "8" or an empty
        // text is skipped.
        if (!hm.contains(QLatin1Char(':')))
            continue;
        // An amount that is not a number, infinite, zero or negative is stored as 1, so the dose
        // time itself is not lost.
        const bool readable = std::isfinite(slot.amount) && slot.amount > 0;
        slots.append({ readable ? slot.amount : 1.0, hm });
    }
    // Must come before the new schedule is added, since it works by medicine and would otherwise
    // retire the new one too.
    _store.softDeleteMedicationSchedules(medicationId);
    if (slots.isEmpty())
        return;
    QStringList times;
    for (const MedTimeSlot &slot : slots)
        times.append(slot.hm);
    std::optional<qint64> interval;
    // An interval below 2 is raised to 2, so 1 becomes 2 and 3 stays 3. An absent interval stays
    // absent and leaves the day mask to decide.
    if (result.intervalDays)
        interval = std::clamp<qint64>(*result.intervalDays, 2, kMaxEditorCount);
    _store.addMedicationSchedule(
        medicationId, times,
        { .slots = slots,
          .daysMask = result.daysMask.isEmpty() ? kEveryDayMask : result.daysMask,
          .intervalDays = interval,
          .doseUnit = result.doseUnit.isEmpty() ? std::nullopt : std::optional(result.doseUnit) });
}

// Call this after the store has been written, since it reads the schedules afresh. An error ends
// the step with a log entry, and the flow carries on.
void MedicineFlows::_rearmDoses(const QString &medicationId)
{
    try {
        _alerts().ensurePermission();
        const QList<MedicationScheduleInfo> schedules = _store.listAllMedicationSchedules();
        _alerts().replaceMedicationDoses(medicationId, schedules);
        QList<MedicationScheduleInfo> others = schedules;
        // This medicine was handled by the replace call above, so it is taken out of the copy to
        // keep its doses from being passed on twice.
        others.removeIf([&](const MedicationScheduleInfo &s) { return s.medicationId == medicationId; });
        _alerts().rescheduleAllDoses(others);
    } catch (const std::exception &error) {
        logFailure("could not re-arm dose alerts:", error);
    }
}

void MedicineFlows::_armRestock(const QString &medicationId, const QString &profileId, const QString &name,
                                const std::optional<QString> &restockOn)
{
    try {
        const std::optional<QDate> day = restockOn ? parseDayKey(trim(*restockOn)) : std::nullopt;
        if (!day) {
            // Scheduling and cancelling derive the same alert id from the medicine's id, which is
            // how clearing the restock day removes the alert set earlier. A day that cannot be
            // parsed is treated like a cleared one.
            _alerts().cancelReminder(AlertRearm::restockAlertId(medicationId));
            return;
        }
        _alerts().scheduleReminder({ .id = AlertRearm::restockAlertId(medicationId),
                                     .profileId = profileId,
                                     .kind = QStringLiteral("restock"),
                                     .title = QStringLiteral("Restock ") + name,
                                     .dueAt = QDateTime(*day, QTime(9, 0)) });
    } catch (const std::exception &error) {
        logFailure("could not arm the restock alert:", error);
    }
}

std::optional<QString> askAlternativeNameDialog(QWidget *context, const QString &prescribedAs,
                                                DrugIndex *index)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new TextLabel(QStringLiteral("Prescribed: ") + prescribedAs, TextRole::BodyMedium));
    auto *explain
        = new TextLabel(QStringLiteral("What are you taking instead? Same salt / generic is fine — we keep "
                                       "the prescribed name for your records."),
                        TextRole::BodySmall);
    explain->setWordWrap(true);
    column->addWidget(explain);
    auto *field = new DrugNameField(QStringLiteral("Bottle / brand name"), QStringLiteral("e.g. Thyroxin"),
                                    QStringLiteral("Suggestions are offline names only — not advice"), true,
                                    nullptr, index);
    column->addWidget(field);

    // Filled in by submit through a reference, so this function must not return before the dialog
    // has closed. Cancelling leaves it empty, and that is what the caller receives.
    std::optional<QString> name;
    showLumenaryDialog(
        context, QStringLiteral("Taking alternative / generic"), std::nullopt, content,
        [&name, field](LumenaryDialog &dialog) -> QList<QWidget *> {
            const auto submit = [&name, &dialog, field] {
                const QString text = trim(field->text());
                // Blank text keeps the dialog open. Picking a suggestion, submitting the field and
                // pressing Update all lead here, so a second signal after the dialog has finished
                // must not change the name.
                if (text.isEmpty() || dialog.isFinished())
                    return;
                name = text;
                dialog.finish(true);
            };
            // The dialog is the receiver of these connections, so they end with it and the
            // captured reference to it is not used afterwards.
            QObject::connect(field, &DrugNameField::selected, &dialog, submit);
            QObject::connect(field, &DrugNameField::submitted, &dialog, submit);
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *update = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Update"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.dismiss(); });
            QObject::connect(update, &QPushButton::clicked, &dialog, submit);
            return { cancel, update };
        },
        400, false);
    return name;
}

} // namespace corvane
