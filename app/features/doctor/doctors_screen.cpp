/*
 * Merges the saved doctors with the active profile's visits into one row per doctor, lists the
 * rows as cards and shows the selected one in a detail pane. DoctorsScreen holds the rows and the
 * selected key: load() refills them and renderPage() draws from them. The pane works on its own
 * copy of a row, writes edits to the store and then reports through its callback; a later render
 * of the page hands it the fresh row, or replaces it when the name differs. Dialogs can outlast
 * the widget that opened them, so its pointer is checked after each one.
 */
#include "features/doctor/doctors_screen.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "features/visits/visit_editor.h"
#include "ordered_map.h"
#include "text_util.h"
#include "widgets/action_row.h"
#include "widgets/buttons.h"
#include "widgets/clinical_attachments.h"
#include "widgets/date_text.h"
#include "widgets/fit_scroll_area.h"
#include "widgets/layout_swap.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_scroll_area.h"
#include "widgets/snack_bar.h"
#include "widgets/text_area.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;

constexpr int kAddDialogWidth = 400;
// The most height, in pixels, that the rows of the visit list may take before the list scrolls.
constexpr int kVisitListMaxHeight = 360;
const QString kNameRequired = QStringLiteral("Doctor name is required");

// None, an empty string and blanks alone all count as no text.
bool hasText(const std::optional<QString> &text)
{
    return text && !trim(*text).isEmpty();
}

// Keeps a blank field from being stored as an empty string: it becomes none, which addDoctor()
// relies on to tell what was left out.
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = trim(text);
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// Takes the list by value, so the row's own order stays as it was. Visits with equal times keep
// their order.
QList<VisitRecord> newestFirst(QList<VisitRecord> visits)
{
    std::stable_sort(visits.begin(), visits.end(),
                     [](const VisitRecord &a, const VisitRecord &b) { return a.visitedAt > b.visitedAt; });
    return visits;
}

QWidget *readField(const QString &label, const std::optional<QString> &value)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new TextLabel(label, TextRole::BodySmall);
    caption->setWeight(QFont::DemiBold);
    caption->setTone(Token::InkSubtle);
    column->addWidget(caption);
    // The dash marks a missing value, so that the label never stands above an empty line.
    auto *text = new TextLabel(hasText(value) ? trim(*value) : QStringLiteral("—"), TextRole::BodyMedium);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    return box;
}

// The "Add doctor" dialog's values; none when cancelled.
std::optional<ProviderInput> promptNewDoctor(QWidget *context)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *name = new TextField(QStringLiteral("Name"));
    auto *specialty = new TextField(QStringLiteral("Specialty (optional)"));
    auto *clinic = new TextField(QStringLiteral("Hospital / clinic (optional)"));
    auto *phone = new TextField(QStringLiteral("Phone (optional)"));
    phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto *notes = new TextArea(QStringLiteral("Notes (optional)"), 1, 2);
    for (QWidget *field : std::initializer_list<QWidget *> { name, specialty, clinic, phone, notes })
        column->addWidget(field);
    // textEdited comes only from the user's typing, so the error stays until the name is really
    // being changed.
    QObject::connect(name->lineEdit(), &QLineEdit::textEdited, name, [name] { name->setError({}); });
    // Queued, because the field is not in a shown dialog yet and could not take the focus now.
    QMetaObject::invokeMethod(name->lineEdit(), qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    auto *scroll = new FitScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    // The save handler below fills this local through a reference, so it counts on
    // showLumenaryDialog() returning only when the dialog has ended. Cancelling leaves it none.
    std::optional<ProviderInput> input;
    showLumenaryDialog(
        context, QStringLiteral("Add doctor"), std::nullopt, scroll,
        [&](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
                // A blank name keeps the dialog and what was typed.
                if (trim(name->text()).isEmpty()) {
                    name->setError(kNameRequired);
                    name->lineEdit()->setFocus(Qt::OtherFocusReason);
                    return;
                }
                input = ProviderInput { .name = trim(name->text()),
                                        .specialty = trimmedOrNone(specialty->text()),
                                        .clinic = trimmedOrNone(clinic->text()),
                                        .phone = trimmedOrNone(phone->text()),
                                        .notes = trimmedOrNone(notes->text()) };
                dialog.finish(true);
            });
            return { cancel, save };
        },
        kAddDialogWidth, false);
    return input;
}

} // namespace

// Works in two passes: the records make the rows first, then each visit joins one of them or makes
// a row without an id. The link by id goes before the name, so a visit stays with its doctor even
// when it carries an older spelling of the name. The result is sorted by key.
QList<DoctorRow> doctorRows(const QList<ProviderRecord> &providers, const QList<VisitRecord> &visits)
{
    OrderedMap<QString, DoctorRow> byName;
    QHash<QString, QString> keyOfId;
    for (const ProviderRecord &provider : providers) {
        const DoctorRow row { .id = provider.id,
                              .name = provider.name,
                              .specialty = provider.specialty,
                              .clinic = provider.clinic,
                              .phone = provider.phone,
                              .notes = provider.notes };
        byName.insert(row.key(), row);
        // Two records with the same key share one row; both ids are noted, so visits linked to
        // either one land there.
        keyOfId.insert(provider.id, row.key());
    }
    for (const VisitRecord &visit : visits) {
        std::optional<QString> key;
        // An id that is not among the given providers is passed over, and the visit is then placed
        // by its name.
        if (visit.providerId && !visit.providerId->isEmpty() && keyOfId.contains(*visit.providerId))
            key = keyOfId.value(*visit.providerId);
        const QString name = visit.providerName ? trim(*visit.providerName) : QString();
        if (!key) {
            // With neither a known id nor a name there is no doctor to show the visit under, so it
            // is left out.
            if (name.isEmpty())
                continue;
            // Trimmed and in lower case, so visits to " Dr Lee " and "dr lee" share one row. The
            // first visit's spelling becomes the row's name.
            key = name.toLower();
            if (!byName.find(*key))
                byName.insert(*key, DoctorRow { .name = name });
        }
        // The key is in the map by now, from a record or from the insert above, so the result of
        // find() can be read. The row is copied, extended and put back under the same key.
        DoctorRow row = *byName.find(*key);
        row.visits.append(visit);
        byName.insert(*key, row);
    }
    QList<DoctorRow> rows;
    for (const auto &entry : byName)
        rows.append(entry.second);
    std::stable_sort(rows.begin(), rows.end(), [](const DoctorRow &a, const DoctorRow &b) { return a.key() < b.key(); });
    return rows;
}

// Parts without a value are skipped: a specialty of "Cardiology", no clinic and two visits give
// "Cardiology · 2 visits · Last" and the date. A row with none of them gives an empty text, which
// renderPage() turns into a card without a line.
QString doctorCardLine(const DoctorRow &row)
{
    QStringList parts;
    if (hasText(row.specialty))
        parts.append(*row.specialty);
    if (hasText(row.clinic))
        parts.append(*row.clinic);
    if (!row.visits.isEmpty()) {
        parts.append(QString::number(row.visits.size()) + (row.visits.size() == 1 ? QStringLiteral(" visit")
                                                                                   : QStringLiteral(" visits")));
        // Searched for, since the visits are in no promised order here. The check above keeps the
        // list from being empty, where there would be no element to read.
        const QDateTime last
            = std::max_element(row.visits.cbegin(), row.visits.cend(), [](const auto &a, const auto &b) {
                  return a.visitedAt < b.visitedAt;
              })->visitedAt;
        parts.append(QStringLiteral("Last ") + dayMonthYearText(last.date()));
    }
    return parts.join(QStringLiteral(" · "));
}

// ---- Detail pane

DoctorDetailPane::DoctorDetailPane(LocalStore &store, const DoctorRow &row, std::function<void()> onChanged,
                                   const CareServices &services, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _row(row)
    , _onChanged(std::move(onChanged))
    , _services(services)
    , _name(new TextField(QStringLiteral("Doctor name")))
    , _specialty(new TextField(QStringLiteral("Specialty")))
    , _clinic(new TextField(QStringLiteral("Hospital / clinic")))
    , _phone(new TextField(QStringLiteral("Phone")))
    , _notes(new TextArea(QStringLiteral("Notes"), 1, 4, QStringLiteral("Preferences, clinic, reminders…")))
{
    _phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Clears the error that saveDetails() sets for a blank name as soon as the user types.
    connect(_name->lineEdit(), &QLineEdit::textEdited, _name, [this] { _name->setError({}); });
    // The column must exist before _render(), which swaps the pane's content into it.
    _column = scrollingPaneColumn(this);
    _fieldsFromRow();
    _render();
}

// Takes over a reloaded row without building a new pane. When the new row has no id the known one
// is kept, so the next save still updates that record instead of asking for a new one.
void DoctorDetailPane::setRow(const DoctorRow &row)
{
    const std::optional<QString> id = _row.id;
    _row = row;
    if (!_row.id)
        _row.id = id;
    // While editing, a reload leaves the user's text alone.
    if (!_editing)
        _fieldsFromRow();
    _render();
}

// Overwrites whatever was typed, so it must not run in the middle of an edit unless the edit is
// being dropped. The error is cleared by hand because setting the text from code does not count as
// typing.
void DoctorDetailPane::_fieldsFromRow()
{
    _name->setText(_row.name);
    _specialty->setText(_row.specialty.value_or(QString()));
    _clinic->setText(_row.clinic.value_or(QString()));
    _phone->setText(_row.phone.value_or(QString()));
    _notes->setText(_row.notes.value_or(QString()));
    _name->setError({});
}

// The fields are filled from the row first, so each edit begins with the current values and not
// with text left from before.
void DoctorDetailPane::startEdit()
{
    _fieldsFromRow();
    _editing = true;
    _render();
}

void DoctorDetailPane::cancelEdit()
{
    // Puts the row's values back over the typed text; nothing was written to the store yet, so
    // there is nothing else to undo.
    _fieldsFromRow();
    _editing = false;
    _render();
}

// Writes the typed values to the store, then brings the pane's row in line with them. A blank name
// or a store failure returns while `_editing` is still set, so the form stays open with the user's
// text.
void DoctorDetailPane::saveDetails()
{
    const std::optional<QString> profileId = _store.activeProfileId();
    if (!profileId)
        return;
    const QString name = trim(_name->text());
    if (name.isEmpty()) {
        _name->setError(kNameRequired);
        SnackBar::show(this, kNameRequired);
        return;
    }
    const ProviderInput input { .name = name,
                                .specialty = trimmedOrNone(_specialty->text()),
                                .clinic = trimmedOrNone(_clinic->text()),
                                .phone = trimmedOrNone(_phone->text()),
                                .notes = trimmedOrNone(_notes->text()) };
    QString id;
    try {
        // Without an id, as for a doctor known only from visits, this makes the record. The id
        // that comes back is kept below, so the next save goes to the same one.
        id = _store.upsertProvider(*profileId, input, _row.id);
    } catch (const std::exception &error) {
        reportStoreFailure(this, QStringLiteral("Could not save the doctor: "), error);
        return;
    }
    // Copied by hand so that the render below already shows the saved values, before any reload.
    // The visits in the row are left alone.
    _row.id = id;
    _row.name = name;
    _row.specialty = input.specialty;
    _row.clinic = input.clinic;
    _row.phone = input.phone;
    _row.notes = input.notes;
    _editing = false;
    const QPointer<DoctorDetailPane> self(this);
    SnackBar::show(this, QStringLiteral("Doctor details saved"));
    _render();
    // Comes after the render: a page that reloads here and finds another name builds a new pane in
    // place of this one.
    if (_onChanged)
        _onChanged();
    Q_UNUSED(self)
}

// Asks first, then marks the provider as deleted in the store and reports the change. The pane
// leaves its own row as it is and relies on the callback to bring the page up to date.
void DoctorDetailPane::deleteDoctor()
{
    if (!_store.activeProfileId())
        return;
    // A row made from visits alone has no record behind it, so the store has nothing to delete.
    if (!_row.id) {
        SnackBar::show(this, QStringLiteral("Nothing to delete yet"));
        return;
    }
    const QPointer<DoctorDetailPane> self(this);
    const bool confirmed = confirmLumenaryDialog(
        this, QStringLiteral("Delete doctor?"),
        QStringLiteral("Remove ") + _row.name
            + QStringLiteral(
                " from your doctors list? Past visits stay; they will no longer be linked to this "
                "doctor card."),
        QStringLiteral("Delete"), ButtonKind::Danger);
    // The pane can be destroyed while the question is open, so `self` is tested before anything of
    // the pane is used again.
    if (!self || !confirmed)
        return;
    try {
        _store.softDeleteProvider(*_row.id);
    } catch (const std::exception &error) {
        reportStoreFailure(this, QStringLiteral("Could not delete the doctor: "), error);
        return;
    }
    // The pane pushed no route of its own, so there is nothing to close.
    SnackBar::show(this, QStringLiteral("Doctor deleted"));
    if (_onChanged)
        _onChanged();
}

void DoctorDetailPane::addVisit()
{
    const QPointer<DoctorDetailPane> self(this);
    // The dialog gets the callback for changes made while it is open; the pane calls it once more
    // when the dialog reports success. `self` has to be tested before `_onChanged`, which is a
    // member of the pane.
    if (promptAddVisit(this, _onChanged, _store, _row.name, _services) && self && _onChanged)
        _onChanged();
}

void DoctorDetailPane::editVisit(const VisitRecord &visit)
{
    const QPointer<DoctorDetailPane> self(this);
    if (promptEditVisit(this, _onChanged, _store, visit, _services) && self && _onChanged)
        _onChanged();
}

// The order here is the order of the fields in the edit form.
QList<QWidget *> DoctorDetailPane::_fields() const
{
    return { _name, _specialty, _clinic, _phone, _notes };
}

// Builds the whole content anew from `_row` and `_editing`, so both must be set before the call.
// The old content is replaced only at the end, once the new one is complete.
void DoctorDetailPane::_render()
{
    // The text fields outlive a render: they hold what the user is typing.
    for (QWidget *field : _fields())
        field->setParent(this);
    // Back on the pane itself and in no layout, the fields would lie over the content if they
    // stayed visible. The edit form below shows them again.
    for (QWidget *field : _fields())
        field->hide();
    QWidget *previous = _content;
    _content = new QWidget;
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *header = new ActionRow;
    header->setSpacing(-1);
    header->setActionsAtTop(true);
    auto *title = new TextLabel(_row.name, TextRole::TitleLarge);
    title->setWeight(QFont::Bold);
    title->setWordWrap(true);
    header->setText(title);
    // While editing, these actions give way to the save and cancel buttons, so a deletion cannot
    // start from a half-edited form.
    if (!_editing) {
        auto *edit = new IconButton(Glyph::Edit, QStringLiteral("Edit details"), 20, Token::InkMuted);
        auto *remove = new IconButton(Glyph::DeleteOutline, QStringLiteral("Delete doctor"), 20, Token::InkMuted);
        connect(edit, &QToolButton::clicked, this, &DoctorDetailPane::startEdit);
        connect(remove, &QToolButton::clicked, this, &DoctorDetailPane::deleteDoctor);
        header->addAction(edit);
        header->addAction(remove);
    }
    column->addLayout(header);

    if (_editing) {
        for (QWidget *field : _fields()) {
            column->addWidget(field);
            field->show();
        }
        auto *buttons = new QHBoxLayout;
        auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save details"));
        auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
        connect(save, &QPushButton::clicked, this, &DoctorDetailPane::saveDetails);
        connect(cancel, &QPushButton::clicked, this, &DoctorDetailPane::cancelEdit);
        buttons->addWidget(save);
        buttons->addWidget(cancel);
        buttons->addStretch(1);
        column->addLayout(buttons);
    } else {
        column->addWidget(readField(QStringLiteral("Specialty"), _row.specialty));
        column->addWidget(readField(QStringLiteral("Hospital / clinic"), _row.clinic));
        column->addWidget(readField(QStringLiteral("Phone"), _row.phone));
        column->addWidget(readField(QStringLiteral("Notes"), _row.notes));
    }

    auto *visitsHeader = new ActionRow;
    visitsHeader->setSpacing(-1);
    visitsHeader->setText(careHeading(QStringLiteral("Visits")));
    auto *add = new IconButton(Glyph::Add, QStringLiteral("Add visit (past or upcoming)"), 20, Token::Teal);
    connect(add, &QToolButton::clicked, this, &DoctorDetailPane::addVisit);
    visitsHeader->addAction(add);
    column->addLayout(visitsHeader);
    column->addWidget(careSmallText(QStringLiteral("Past visits and upcoming appointments with this doctor.")));
    if (_row.visits.isEmpty()) {
        column->addWidget(careSmallText(QStringLiteral("No visits linked yet. Click + to add one.")));
    } else {
        // This sorted copy is shared with the click handler further down, which looks up the visit
        // there by its id.
        const QList<VisitRecord> visits = newestFirst(_row.visits);
        QList<CardListItem> items;
        for (const VisitRecord &visit : visits) {
            QStringList parts;
            // A visit with the reason "Checkup", no diagnosis and the note "Stable" gives "Checkup
            // · Stable"; one without any of the three shows its date alone.
            for (const auto &part : { visit.reason, visit.diagnosis, visit.notes }) {
                if (part && !part->isEmpty())
                    parts.append(*part);
            }
            items.append({ .key = visit.id,
                           .title = dayMonthYearText(visit.visitedAt.date()),
                           .lines = parts.isEmpty() ? QStringList()
                                                    : QStringList { parts.join(QStringLiteral(" · ")) } });
        }
        auto *list = new CardListView(QStringLiteral("Visits with ") + _row.name);
        list->setToolTip(QStringLiteral("Edit visit"));
        list->setItems(items);
        int height = 0;
        // Needs the items set before it. Rows of 80 px show the effect: three give 240 and a list
        // 242 high, while six stop the loop at 400, which is capped to 360 and gives 362.
        for (int row = 0; row < items.size() && height < kVisitListMaxHeight; ++row)
            height += list->sizeHintForRow(row);
        list->setFixedHeight(std::min(height, kVisitListMaxHeight) + 2);
        // The visits are captured by value, because the local list ends with this render while the
        // handler lives as long as the list widget.
        connect(list, &CardListView::cardActivated, this, [this, visits](const QString &id) {
            for (const VisitRecord &visit : visits) {
                if (visit.id == id) {
                    editVisit(visit);
                    return;
                }
            }
        });
        column->addWidget(list);
    }

    column->addWidget(careHeading(QStringLiteral("Prescriptions & files")));
    column->addWidget(
        careSmallText(QStringLiteral("Attach PDFs or photos for this doctor. Files stay encrypted on device.")));
    // Attachments are tied to a provider's id, so the section can only be made for a row that has
    // one.
    if (_row.id) {
        column->addWidget(new ClinicalAttachmentsSection(
            _store, QStringLiteral("provider"), *_row.id, _onChanged, QStringLiteral("Attached files"),
            QStringLiteral("Optional — add a PDF or photo so you can open it from this device later."),
            _services.files));
    } else {
        // Viewing writes nothing: a doctor known only from a visit gets a record when its details are saved.
        column->addWidget(careSmallText(QStringLiteral("Save this doctor's details to attach files.")));
    }
    column->addStretch(1);
    swapInLayout(_column, previous, _content, 0);
    // The stretch belongs to the widget in the layout, so it is set again for each new content.
    _column->setStretchFactor(_content, 1);
}

// ---- Page

DoctorsScreen::DoctorsScreen(LocalStore &store, std::function<void()> onChanged, const CareServices &services,
                             QWidget *parent)
    : CarePage(QStringLiteral("Doctors"), parent)
    , _store(store)
    , _onChanged(std::move(onChanged))
    , _services(services)
    , _list(new CardListView(QStringLiteral("Doctors")))
    , _empty(new TextLabel(QStringLiteral("No doctors yet."), TextRole::BodyMedium))
{
    auto *intro = new TextLabel(QStringLiteral("Shared across your family on this device."), TextRole::BodyMedium);
    addList(intro, _list, _empty, Qt::AlignCenter);
    // The card's key is the row's key, which is just what select() expects.
    connect(_list, &CardListView::cardActivated, this, &DoctorsScreen::select);
}

// Null while the detail side holds no doctor pane, such as when the hint to select a doctor is
// shown.
DoctorDetailPane *DoctorsScreen::pane() const
{
    return qobject_cast<DoctorDetailPane *>(detail());
}

// Reads the doctors and visits and draws the page from them. The number from startLoad() marks
// this run, so that one overtaken by a newer load can be told apart and dropped.
void DoctorsScreen::load()
{
    const int load = startLoad();
    const std::optional<QString> profileId = _store.activeProfileId();
    // Without an active profile the rows and the selection are cleared, so nothing of the profile
    // shown before stays on the page.
    if (!profileId) {
        _rows.clear();
        _selectedKey.reset();
        setLoaded();
        renderPage();
        return;
    }
    // Filled apart from `_rows`, so a failed read leaves the rows already held as they were.
    QList<DoctorRow> rows;
    try {
        rows = doctorRows(_store.listProviders(), _store.listVisits(*profileId));
    } catch (const std::exception &error) {
        loadFailed(load, QStringLiteral("Could not load doctors: "), error);
        return;
    }
    if (!isNewest(load))
        return;
    _rows = rows;
    const auto listed = [this](const QString &key) {
        return std::any_of(_rows.cbegin(), _rows.cend(), [&key](const DoctorRow &r) { return r.key() == key; });
    };
    // The selection survives a reload as long as its key is still listed. Otherwise, as after a
    // deletion, the first row is taken, or none when the list is empty.
    if (!_selectedKey || !listed(*_selectedKey))
        _selectedKey = _rows.isEmpty() ? std::nullopt : std::optional(_rows.constFirst().key());
    setLoaded();
    renderPage();
}

void DoctorsScreen::addDoctor()
{
    const std::optional<QString> profileId = _store.activeProfileId();
    if (!profileId)
        return;
    const QPointer<DoctorsScreen> self(this);
    std::optional<ProviderInput> input = promptNewDoctor(this);
    // `self` comes first: the page may be gone when the dialog returns, and the store is reached
    // through it.
    if (!self || !input)
        return;
    try {
        // A doctor of that name exists: what the dialog left blank keeps its value.
        for (const ProviderRecord &existing : _store.listProviders()) {
            // Only letter case is ignored here: "dr lee" matches "Dr Lee".
            if (existing.name.toLower() != input->name.toLower())
                continue;
            for (auto [field, kept] : { std::pair { &input->specialty, existing.specialty },
                                        std::pair { &input->clinic, existing.clinic },
                                        std::pair { &input->phone, existing.phone },
                                        std::pair { &input->notes, existing.notes } }) {
                // Fills only what is still none, so typed values win, and with several doctors of
                // that name the first one holding a value supplies it.
                if (!*field)
                    *field = kept;
            }
        }
        _store.upsertProvider(*profileId, *input);
    } catch (const std::exception &error) {
        reportStoreFailure(this, QStringLiteral("Could not save the doctor: "), error);
        return;
    }
    // Runs before the selection, because renderPage() can only show a doctor that is among the
    // loaded rows. The page is checked again afterwards, since the callback runs code from outside
    // it.
    refreshThenLoad(_onChanged)();
    if (self)
        select(input->name.toLower());
}

// The key is not checked here: one that matches no row makes renderPage() show the hint in place
// of a pane.
void DoctorsScreen::select(const QString &key)
{
    _selectedKey = key;
    renderPage();
}

// Draws the cards and the detail side from `_rows` and `_selectedKey`, reading nothing from the
// store, so it can run after any change to either of them.
void DoctorsScreen::renderPage()
{
    QList<CardListItem> items;
    for (const DoctorRow &row : _rows) {
        const QString line = doctorCardLine(row);
        items.append({ .key = row.key(),
                       .title = row.name,
                       .lines = line.isEmpty() ? QStringList() : QStringList { line },
                       .initial = row.name.isEmpty() ? QStringLiteral("?") : row.name.left(1).toUpper() });
    }
    _list->setItems(items);
    _list->setSelectedKey(_selectedKey);
    _list->setVisible(!_rows.isEmpty());
    _empty->setVisible(_rows.isEmpty());

    // Points into `_rows`, so it holds only until the rows are next replaced; the pane gets a
    // copy.
    const DoctorRow *selected = nullptr;
    for (const DoctorRow &row : _rows) {
        if (_selectedKey && row.key() == *_selectedKey) {
            selected = &row;
            break;
        }
    }
    if (!selected) {
        setDetail(nullptr, QStringLiteral("Select a doctor to see details and visits."));
        return;
    }
    // The same name keeps the pane and only hands it the new row, so an edit under way survives a
    // reload. Another name means another doctor or a renamed one, and gets a new pane.
    if (DoctorDetailPane *current = pane(); current && current->row().name == selected->name) {
        current->setRow(*selected);
        return;
    }
    const auto paneChanged = refreshThenLoad(_onChanged);
    setDetail(new DoctorDetailPane(_store, *selected, paneChanged, _services));
}

} // namespace corvane
