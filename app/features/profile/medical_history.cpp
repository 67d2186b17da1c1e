/*
 * Lists, adds, edits and deletes the medical-history items of the active profile, one section at a
 * time. The section value is passed through every step: it picks the form's labels, the columns
 * that prefill it, the store call and the text of a row. SectionListView runs a change in a fixed
 * order: form or confirmation, store step, change callback, reload. The view may be destroyed
 * while a dialog is open or inside the callback, so it checks a guarded pointer to itself before
 * going on. Surgeries go further, with an offer to attach files after adding and a page of their
 * own.
 */
#include "features/profile/medical_history.h"

#include "data/local_store.h"
#include "error_report.h"
#include "text_util.h"
#include "widgets/action_row.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/clinical_attachments.h"
#include "widgets/date_text.h"
#include "widgets/fit_scroll_area.h"
#include "widgets/kit_accessibility.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_route.h"
#include "widgets/page_scroll_area.h"
#include "widgets/rounded_box.h"
#include "widgets/snack_bar.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;

constexpr auto kMoreVert = static_cast<Glyph>(0xe5d4);
constexpr int kListDialogMaxWidth = 520;
constexpr int kListDialogMaxHeight = 640;

// Blank text becomes none, so "  mild " is kept as "mild" while "   " reaches the store as no
// value rather than as an empty string.
std::optional<QString> optionalTrimmed(const QString &text)
{
    const QString trimmed = trim(text);
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// Reads one stored column of an item as form text. A null column inside details gives empty text
// and does not fall back to the subtitle; only an item whose details are too short does, and only
// for index 0. With no details and the subtitle "2021-04-03", index 0 gives that day and index 1
// gives empty text.
QString detailAt(const MedicalItem &item, int index)
{
    if (index < item.details.size())
        return item.details.at(index).value_or(QString());
    // An item made without its columns apart: the joined subtitle is all there is.
    return index == 0 ? item.subtitle.value_or(QString()) : QString();
}

} // namespace

// Runs the step at once, on the caller's stack, so a lambda may capture locals by reference.
// Callers stop on false, before the change callback and the reload. Only exceptions derived from
// std::exception are turned into a message; others pass through.
bool stepOrShowFailure(QWidget *context, const QString &what, const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &error) {
        SnackBar::showFailure(context, what, error);
        return false;
    }
}

// The one table of which fields a section has. promptMedicalItem() builds its inputs from it and
// historyEntryFrom() uses it to decide which extras to keep, so the two agree. historyPrefill()
// has its own switch and must be changed along with this one.
HistoryFields historyFields(HistorySection section)
{
    switch (section) {
    case HistorySection::Conditions:
        return { QStringLiteral("Condition name"), std::nullopt, std::nullopt };
    case HistorySection::Medications:
        return { QStringLiteral("Medicine"), std::nullopt, std::nullopt };
    case HistorySection::Allergies:
        return { QStringLiteral("Substance"), QStringLiteral("Reaction"), QStringLiteral("Severity") };
    case HistorySection::Vaccinations:
        return { QStringLiteral("Vaccine"), QStringLiteral("Given on (YYYY-MM-DD)"), std::nullopt };
    case HistorySection::Surgeries:
        return { QStringLiteral("Procedure"), QStringLiteral("Performed on (YYYY-MM-DD)"), std::nullopt };
    case HistorySection::FamilyHistory:
        return { QStringLiteral("Condition"), QStringLiteral("Relation"), std::nullopt };
    case HistorySection::Emergency:
        return { QStringLiteral("Name"), QStringLiteral("Relation"), QStringLiteral("Phone") };
    }
    // Reached only by a value outside the enumerators. The switch has no default on purpose of its
    // cases: compilers can then warn when a new section is added without one.
    return {};
}

MedicalEntry historyPrefill(HistorySection section, const std::optional<MedicalItem> &item)
{
    if (!item)
        return {};
    // The item's title is the name column in every section; only the extras differ.
    MedicalEntry entry { .name = item->title };
    switch (section) {
    case HistorySection::Conditions:
    case HistorySection::Medications:
        break;
    case HistorySection::Vaccinations:
    case HistorySection::Surgeries:
    case HistorySection::FamilyHistory:
        // detailAt() returns plain text, so a null column makes extra1 an empty string here, not
        // none. The form reads both the same way through value_or().
        entry.extra1 = detailAt(*item, 0);
        break;
    case HistorySection::Allergies:
    case HistorySection::Emergency:
        // These two sections have two extra columns, and their order in details must match the
        // order of the labels in historyFields().
        entry.extra1 = detailAt(*item, 0);
        entry.extra2 = detailAt(*item, 1);
        break;
    }
    return entry;
}

// Checks and cleans what was typed. "Peanuts" with a blank reaction is a valid allergy whose
// extra1 is none, while "Diabetes" with a blank relation is refused for family history. None means
// the form should stay open.
std::optional<MedicalEntry> historyEntryFrom(HistorySection section, const QString &name, const QString &extra1,
                                             const QString &extra2)
{
    const HistoryFields fields = historyFields(section);
    MedicalEntry entry { .name = trim(name) };
    if (entry.name.isEmpty())
        return std::nullopt;
    // Text for a field the section does not have is dropped, even if a caller passes some.
    if (fields.extra1)
        entry.extra1 = optionalTrimmed(extra1);
    if (fields.extra2)
        entry.extra2 = optionalTrimmed(extra2);
    // The relation is the one required extra: the store calls for family history are given it as
    // plain text, not as an optional.
    if (section == HistorySection::FamilyHistory && !entry.extra1)
        return std::nullopt;
    return entry;
}

// With a missing or empty relation the condition stands alone, so the line never starts with a
// bare separator. _row() uses this text both as the title and as the row's accessible name.
QString historyLineTitle(HistorySection section, const MedicalItem &item)
{
    if (section == HistorySection::FamilyHistory && item.subtitle && !item.subtitle->isEmpty())
        return *item.subtitle + kDot + item.title;
    return item.title;
}

// Store exceptions pass straight through; load() catches them with stepOrShowFailure().
QList<MedicalItem> listHistory(LocalStore &store, HistorySection section, const QString &profileId)
{
    switch (section) {
    case HistorySection::Conditions:
        return store.listConditions(profileId);
    case HistorySection::Medications:
        return store.listAllMedications(profileId);
    case HistorySection::Allergies:
        return store.listAllergies(profileId);
    case HistorySection::Vaccinations:
        return store.listImmunizations(profileId);
    case HistorySection::Surgeries:
        return store.listProcedures(profileId);
    case HistorySection::FamilyHistory:
        return store.listFamilyHistory(profileId);
    case HistorySection::Emergency:
        return store.listEmergencyContacts(profileId);
    }
    return {};
}

// Only the procedure branch returns an id, because add() needs one to attach files to the new row.
// For the other sections an empty result is normal and does not mean failure.
QString addHistory(LocalStore &store, HistorySection section, const QString &profileId, const MedicalEntry &entry)
{
    switch (section) {
    case HistorySection::Medications:
        // Medicines are added on the medicines page, with their schedules.
        break;
    case HistorySection::Conditions:
        store.addCondition(profileId, entry.name);
        break;
    case HistorySection::Allergies:
        store.addAllergy(profileId, entry.name, entry.extra1, entry.extra2);
        break;
    case HistorySection::Vaccinations:
        store.addImmunization(profileId, entry.name, entry.extra1);
        break;
    case HistorySection::Surgeries:
        return store.addProcedure(profileId, entry.name, entry.extra1);
    case HistorySection::FamilyHistory:
        // historyEntryFrom() never returns a family entry without a relation, so the empty
        // fallback matters only for entries built elsewhere.
        store.addFamilyHistory(profileId, entry.name, entry.extra1.value_or(QString()));
        break;
    case HistorySection::Emergency:
        store.addEmergencyContact(profileId, entry.name, entry.extra1, entry.extra2);
        break;
    }
    return {};
}

// Writes the whole entry, not just what changed: an optional extra that the user cleared is passed
// on as none. The row is found by its id alone, so no profile is needed.
void updateHistory(LocalStore &store, HistorySection section, const QString &id, const MedicalEntry &entry)
{
    switch (section) {
    case HistorySection::Medications:
        break;
    case HistorySection::Conditions:
        store.updateCondition(id, entry.name);
        break;
    case HistorySection::Allergies:
        store.updateAllergy(id, entry.name, entry.extra1, entry.extra2);
        break;
    case HistorySection::Vaccinations:
        store.updateImmunization(id, entry.name, entry.extra1);
        break;
    case HistorySection::Surgeries:
        store.updateProcedure(id, entry.name, entry.extra1);
        break;
    case HistorySection::FamilyHistory:
        store.updateFamilyHistory(id, entry.name, entry.extra1.value_or(QString()));
        break;
    case HistorySection::Emergency:
        store.updateEmergencyContact(id, entry.name, entry.extra1, entry.extra2);
        break;
    }
}

// Calls the soft delete of the section's own kind of record. Medicines are left as they are,
// without an error.
void deleteHistory(LocalStore &store, HistorySection section, const QString &id)
{
    switch (section) {
    case HistorySection::Medications:
        break;
    case HistorySection::Conditions:
        store.softDeleteCondition(id);
        break;
    case HistorySection::Allergies:
        store.softDeleteAllergy(id);
        break;
    case HistorySection::Vaccinations:
        store.softDeleteImmunization(id);
        break;
    case HistorySection::Surgeries:
        store.softDeleteProcedure(id);
        break;
    case HistorySection::FamilyHistory:
        store.softDeleteFamilyHistory(id);
        break;
    case HistorySection::Emergency:
        store.softDeleteEmergencyContact(id);
        break;
    }
}

// Builds the form and returns only when its dialog has closed. That is what allows the button
// handlers to capture the local result and the field pointers by reference.
std::optional<MedicalEntry> promptMedicalItem(QWidget *context, HistorySection section,
                                              const std::optional<MedicalItem> &item)
{
    const HistoryFields labels = historyFields(section);
    const MedicalEntry prefill = historyPrefill(section, item);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Adding the field to the column makes content its parent, so the fields live and die with the
    // form. They appear in the order of the calls below.
    const auto makeField = [column](const QString &label, const QString &text) {
        auto *field = new TextField(label);
        field->setText(text);
        field->lineEdit()->setInputMethodHints(Qt::ImhNoAutoUppercase);
        column->addWidget(field);
        return field;
    };
    TextField *name = makeField(labels.name, prefill.name);
    // A section without this label gets no field at all. The null pointer is read as empty text
    // when saving.
    TextField *extra1 = labels.extra1 ? makeField(*labels.extra1, prefill.extra1.value_or(QString())) : nullptr;
    TextField *extra2 = labels.extra2 ? makeField(*labels.extra2, prefill.extra2.value_or(QString())) : nullptr;
    // The field is not yet inside a window here. A queued call waits until events are processed
    // again, by which time the form has been put into the dialog.
    QMetaObject::invokeMethod(name->lineEdit(), qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    auto *scroll = new FitScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    // Stays none unless Save succeeds, so cancelling gives none without further work.
    std::optional<MedicalEntry> result;
    showLumenaryDialog(
        context, item ? QStringLiteral("Edit") : QStringLiteral("Add"), std::nullopt, scroll,
        [&](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.dismiss(); });
            // Each press overwrites result, and the dialog finishes only on a complete entry. Save
            // with a blank name followed by Cancel therefore still returns none.
            QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
                // A blank required field keeps the dialog open.
                result = historyEntryFrom(section, name->text(), extra1 ? extra1->text() : QString(),
                                          extra2 ? extra2->text() : QString());
                if (result)
                    dialog.finish(true);
            });
            return { cancel, save };
        },
        LumenaryDialog::defaultMaxWidth, false);
    return result;
}

// ---- Section list

SectionListView::SectionListView(LocalStore &store, HistorySection section, const QString &title,
                                 std::function<void()> onChanged, std::function<void()> onClose,
                                 FileServices files, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _section(section)
    , _onChanged(std::move(onChanged))
    , _onClose(std::move(onClose))
    , _files(std::move(files))
    , _body(new QVBoxLayout)
{
    // Set before load(), and also read by SectionListDialog, which takes its own accessible name
    // from its content.
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new ActionRow;
    header->setContentsMargins(20, 14, 12, 10);
    header->setSpacing(-1);
    auto *heading = new TextLabel(title, TextRole::TitleLarge);
    heading->setWeight(QFont::Bold);
    header->setText(heading);
    auto *addButton = new IconButton(Glyph::Add, QStringLiteral("Add"), 22, Token::Ink);
    connect(addButton, &QToolButton::clicked, this, [this] { add(); });
    header->addAction(addButton);
    auto *close = new IconButton(Glyph::Close, QStringLiteral("Close"), 22, Token::Ink);
    // The view does not close itself; its holder does that through the callback, which may be
    // empty.
    connect(close, &QToolButton::clicked, this, [this] {
        if (_onClose)
            _onClose();
    });
    header->addAction(close);
    column->addLayout(header);
    column->addWidget(new Divider);
    _body->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the body all the height left under the header. From here on this view's
    // layout owns _body, which was created without a parent.
    column->addLayout(_body, 1);
    // Comes last because rendering needs _body in place. The load is synchronous, so the view
    // already has its content when the constructor returns.
    load();
}

// Reads the section anew and rebuilds the rows. Without an active profile the store's list is not
// asked for and the view shows as empty.
void SectionListView::load()
{
    const auto profileId = _store.activeProfileId();
    QList<MedicalItem> items;
    // items is assigned only if the whole read succeeds, so a failure cannot leave half a list.
    // After an earlier load, a failure returns here and the rows on screen stay.
    if (profileId && !stepOrShowFailure(this, QStringLiteral("load this list"),
                            [&] { items = listHistory(_store, _section, *profileId); })) {
        // The list keeps what it showed.
        if (!_loading)
            return;
    }
    // A failed first load also comes through here, with items still empty, so the view leaves its
    // loading state.
    _items = items;
    _loading = false;
    _render();
}

// Replaces the whole content widget instead of patching rows; _body holds one live content widget
// at a time.
void SectionListView::_render()
{
    // Hidden at once so that old and new content are not seen together, but deleted later: the
    // rebuild may have been started by a menu action that belongs to a row inside this very
    // widget.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    if (_loading) {
        _content = busyIndicator(accessibleName());
        _body->addWidget(_content, 1, Qt::AlignCenter);
        return;
    }
    if (_items.isEmpty()) {
        auto *empty = new TextLabel(QStringLiteral("Nothing here yet. Click Add to record one."),
                                    TextRole::BodyMedium);
        empty->setTone(Token::InkSubtle);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        _content = empty;
        _body->addWidget(_content, 1);
        return;
    }
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(20, 8, 20, 100);
    rows->setSpacing(8);
    for (const MedicalItem &item : _items)
        rows->addWidget(_row(item));
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rows->addStretch(1);
    _content = pageScrollArea(list);
    _body->addWidget(_content, 1);
}

// Builds one item's box with its texts and its menu. The caller's layout becomes the owner.
QWidget *SectionListView::_row(const MedicalItem &item)
{
    auto *box = new RoundedBox(14, tokenColor(Token::Surface), tokenColor(Token::Border));
    box->setAccessibleName(historyLineTitle(_section, item));
    auto *row = new ActionRow(box);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(-1);
    row->setActionsAtTop(true);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new TextLabel(historyLineTitle(_section, item), TextRole::BodyMedium);
    // Stored text is shown as typed; a name holding something like "<b>" must not be read as
    // markup.
    title->setTextFormat(Qt::PlainText);
    title->setPixelSize(15);
    title->setWeight(QFont::DemiBold);
    title->setWordWrap(true);
    texts->addWidget(title);
    // Family history already has its subtitle, the relation, in the title line, so a second line
    // would repeat it.
    if (_section != HistorySection::FamilyHistory && item.subtitle && !item.subtitle->isEmpty()) {
        auto *sub = new TextLabel(storedDayText(*item.subtitle), TextRole::BodySmall);
        sub->setTextFormat(Qt::PlainText);
        sub->setTone(Token::InkSubtle);
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    row->setText(texts);
    auto *more = new IconButton(kMoreVert, QStringLiteral("More"), 20, Token::InkSubtle);
    nameForRow(more, box->accessibleName());
    // The button is the menu's parent, so both go away with the row.
    auto *menu = new QMenu(more);
    if (_section == HistorySection::Surgeries)
        connect(menu->addAction(QStringLiteral("Open")), &QAction::triggered, this, [this, item] { openItem(item); });
    // The item is captured by value. A reload replaces _items, and a reference into that list
    // would then dangle.
    connect(menu->addAction(QStringLiteral("Edit")), &QAction::triggered, this, [this, item] { editItem(item); });
    connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this,
            [this, item] { deleteItem(item); });
    // Opens the menu at the button's lower left corner: for a button 36 high, the point (0, 36)
    // mapped to the screen. popup() returns at once, without waiting for a choice.
    connect(more, &QToolButton::clicked, this, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    row->addAction(more);
    return box;
}

// Reads the profile id before the form opens, so the entry goes to the profile that was active
// when adding began. Without one nothing happens, not even the form.
void SectionListView::add()
{
    const auto profileId = _store.activeProfileId();
    if (!profileId)
        return;
    // The form keeps events running, and the view may be destroyed meanwhile. The guarded pointer
    // then turns null, and no member may be touched after that.
    const QPointer<SectionListView> self(this);
    const auto entry = promptMedicalItem(this, _section, std::nullopt);
    if (!self || !entry)
        return;
    QString newId;
    // On failure the change callback and the reload are skipped, as nothing new was stored.
    if (!stepOrShowFailure(this, QStringLiteral("save this item"),
                           [&] { newId = addHistory(_store, _section, *profileId, *entry); }))
        return;
    // The procedure is already saved here, so skipping the files does not undo it. The order is
    // needed because a file is attached to the new row's id.
    if (_section == HistorySection::Surgeries) {
        const QVariant attach = showLumenaryDialog(
            this, QStringLiteral("Attach treatment file?"),
            QStringLiteral("Optional \u2014 add a discharge note, operative summary, or photo (PDF or image) to "
                           "open from this device later."),
            nullptr,
            [](LumenaryDialog &dialog) -> QList<QWidget *> {
                auto *skip = new LumenaryButton(ButtonKind::Text, QStringLiteral("Skip"));
                auto *attachButton = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Attach"));
                QObject::connect(skip, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
                QObject::connect(attachButton, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(true); });
                return { skip, attachButton };
            },
            LumenaryDialog::defaultMaxWidth, false);
        if (!self)
            return;
        // An empty QVariant converts to false, so only a clear yes leads to the picker. Without an
        // id there is no record to attach to.
        if (attach.toBool() && !newId.isEmpty())
            attachPickedFiles(this, *_files.picker, _store, QStringLiteral("procedure"), newId);
        if (!self)
            return;
    }
    // The callback belongs to the holder and may destroy this view, hence one more check before
    // the reload.
    if (_onChanged)
        _onChanged();
    if (self)
        load();
}

// Follows the order of add(), with the form filled from the item. The item's id, not its place in
// the list, says which row is updated.
void SectionListView::editItem(const MedicalItem &item)
{
    const QPointer<SectionListView> self(this);
    const auto entry = promptMedicalItem(this, _section, item);
    if (!self || !entry)
        return;
    if (!stepOrShowFailure(this, QStringLiteral("save this item"),
                           [&] { updateHistory(_store, _section, item.id, *entry); }))
        return;
    if (_onChanged)
        _onChanged();
    if (self)
        load();
}

// Nothing is written until the user confirms. The prompt names the item by its bare title, without
// the relation that a family-history row shows in front.
void SectionListView::deleteItem(const MedicalItem &item)
{
    const QPointer<SectionListView> self(this);
    const bool confirmed = confirmLumenaryDialog(this, QStringLiteral("Delete?"),
                                                 QStringLiteral("Remove \"") + item.title
                                                     + QStringLiteral("\" from this profile?"),
                                                 QStringLiteral("Delete"), ButtonKind::Danger);
    if (!self || !confirmed)
        return;
    if (!stepOrShowFailure(this, QStringLiteral("delete this item"),
                           [&] { deleteHistory(_store, _section, item.id); }))
        return;
    if (_onChanged)
        _onChanged();
    if (self)
        load();
}

void SectionListView::openItem(const MedicalItem &item)
{
    const QPointer<SectionListView> self(this);
    // Captures the guarded pointer rather than this, since the detail page may report a change
    // when the list is gone. The pointer is checked again after _onChanged(), which may itself
    // destroy the view.
    const auto changed = [self] {
        if (!self)
            return;
        if (self->_onChanged)
            self->_onChanged();
        if (self)
            self->load();
    };
    auto *route = new PageRoute(new ProcedureDetailScreen(_store, item, changed, _files), item.title);
    route->exec(this);
    // Reloads after the page closes, whether or not it reported a change.
    if (self)
        load();
}

// The layout on the panel makes the panel the content's parent, so the content is destroyed with
// the dialog.
SectionListDialog::SectionListDialog(QWidget *content)
    : Route(Kind::Dialog)
{
    auto *column = new QVBoxLayout(panel());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    setAccessibleName(content->accessibleName());
}

// Keeps at least 40 pixels free at the left and right and 28 above and below. A window of 1000 by
// 600 gives a panel of 520 by 544, and one of 400 by 900 gives 320 by 640. Windows smaller than
// the margins give 0, not a negative size.
QRect SectionListDialog::panelGeometry() const
{
    const int width = qMin(kListDialogMaxWidth, qMax(0, this->width() - 80));
    const int height = qMin(kListDialogMaxHeight, qMax(0, this->height() - 56));
    QRect box(0, 0, width, height);
    box.moveCenter(rect().center());
    return box;
}

// ---- Procedure

ProcedureDetailScreen::ProcedureDetailScreen(LocalStore &store, const MedicalItem &item,
                                             std::function<void()> onChanged, FileServices files, QWidget *parent)
    : QWidget(parent)
{
    // The page keeps no members: the item's id, the callback and the file services all go to the
    // attachments section.
    setAccessibleName(item.title);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 32);
    column->setSpacing(0);
    if (item.subtitle && !item.subtitle->isEmpty()) {
        auto *when = new TextLabel(storedDayText(*item.subtitle), TextRole::BodyMedium);
        when->setTextFormat(Qt::PlainText);
        column->addWidget(when);
    }
    column->addSpacing(16);
    // The kind "procedure" must be the same text that SectionListView::add() passes to
    // attachPickedFiles(), or files attached right after adding would not be listed here.
    column->addWidget(new ClinicalAttachmentsSection(
        store, QStringLiteral("procedure"), item.id, std::move(onChanged), QStringLiteral("Treatment files"),
        QStringLiteral("Optional \u2014 attach discharge notes, operative summary, or a photo to open or share "
                       "from this device."),
        std::move(files)));
    column->addStretch(1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pageScrollArea(content));
}

} // namespace corvane
