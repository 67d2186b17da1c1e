/*
 * Lists the active profile's visits by month and shows the selected one beside the list, with its
 * medicines and files. CareScreen::load() rearms the alerts, reads the visits and settles the
 * selection; renderPage() then either updates the pane already open for that visit or makes a new
 * one. The pane reads its own medicines and redraws its facts, and after an edit it runs the
 * callback from refreshThenLoad(), which refreshes the shell and loads the page again. That reload
 * can come back into the same pane through setVisit() before edit() has finished.
 */
#include "features/visits/care_screen.h"

#include "data/local_store.h"
#include "features/visits/visit_editor.h"
#include "notifications/alert_rearm.h"
#include "notifications/reminder_notifications.h"
#include "text_util.h"
#include "widgets/action_row.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/clinical_attachments.h"
#include "widgets/date_text.h"
#include "widgets/layout_swap.h"
#include "widgets/page_scroll_area.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;

QString visitTitle(const VisitRecord &visit)
{
    return visit.reason && !visit.reason->isEmpty() ? *visit.reason : QStringLiteral("Visit");
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// A label over its value; "—" in the quiet colour when there is none.
QWidget *section(const QString &label, const std::optional<QString> &value)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new TextLabel(label, TextRole::TitleSmall);
    column->addWidget(caption);
    // Trimmed here, so a value of only spaces also shows the dash, although hasText() would count
    // it as text.
    const QString text = value ? trim(*value) : QString();
    auto *shown = new TextLabel(text.isEmpty() ? QStringLiteral("—") : text, TextRole::BodyMedium);
    shown->setWordWrap(true);
    shown->setTone(text.isEmpty() ? Token::InkSubtle : Token::Ink);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(shown);
    return box;
}

} // namespace

// Text that does not parse as a day is shown as it was stored, so it is not lost from view.
QString followUpDisplayText(const QString &stored)
{
    const std::optional<QDate> day = parseFollowUpDay(stored);
    return day ? dayMonthYearText(*day) : stored;
}

// The hash collects the cards, and the string list keeps the months in the order first met, which
// the hash would not. Visits of 12 May, 3 May and 20 April give five items: a May heading, two
// cards, an April heading and one card. A month that comes up again later in the list still joins
// its first heading.
QList<CardListItem> visitListItems(const QList<VisitRecord> &visits)
{
    QList<CardListItem> items;
    QStringList months;
    QHash<QString, QList<CardListItem>> byMonth;
    for (const VisitRecord &visit : visits) {
        const QString month = monthYearText(visit.visitedAt.date());
        if (!byMonth.contains(month))
            months.append(month);
        // Absent names are left out before joining, so no separator stands alone: a visit with
        // only a clinic reads as date · clinic.
        QStringList parts { dayMonthYearText(visit.visitedAt.date()) };
        if (hasText(visit.providerName))
            parts.append(*visit.providerName);
        if (hasText(visit.providerClinic))
            parts.append(*visit.providerClinic);
        byMonth[month].append({ .key = visit.id,
                                .title = visitTitle(visit),
                                .lines = { parts.join(QStringLiteral(" · ")) } });
    }
    for (const QString &month : std::as_const(months)) {
        items.append({ .kind = CardListItem::Kind::Heading, .title = month });
        items += byMonth.value(month);
    }
    return items;
}

// ---- Detail pane

VisitDetailPane::VisitDetailPane(LocalStore &store, const VisitRecord &visit, std::function<void()> onChanged,
                                 const CareServices &services, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _visit(visit)
    , _given(visit)
    , _onChanged(std::move(onChanged))
    , _services(services)
{
    _column = scrollingPaneColumn(this);
    _render();
    _loadMeds();
}

// The new record is compared with _given, the last one handed in, and not with _visit, which
// edit() may have changed since. Handing in the same record again therefore does not put back the
// text from before the edit. The medicines are read again either way, since they are not part of
// the comparison.
void VisitDetailPane::setVisit(const VisitRecord &visit)
{
    const bool same = visit.id == _given.id && visit.reason == _given.reason
        && visit.visitedAt == _given.visitedAt && visit.providerName == _given.providerName;
    _given = visit;
    if (!same) {
        _visit = visit;
        _render();
    }
    _loadMeds();
}

// The edited record is on screen before the callback starts the reload. Both the dialog and the
// callback can end with the pane gone, so each is followed by a check.
void VisitDetailPane::edit()
{
    const QPointer<VisitDetailPane> self(this);
    const std::optional<VisitRecord> updated = promptEditVisit(this, _onChanged, _store, _visit, _services);
    if (!self || !updated)
        return;
    _visit = *updated;
    _render();
    if (_onChanged)
        _onChanged();
    if (self)
        _loadMeds();
}

// Takes a number so that only the newest read is applied, and draws the facts again at the end
// even when the medicines are unchanged.
void VisitDetailPane::_loadMeds()
{
    const int load = ++_medsGeneration;
    _medsLoading = true;
    QList<MedicalItem> medicines;
    try {
        medicines = _store.listMedicationsForVisit(_visit.id);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Corvane: could not load the visit's medicines:" << error.what();
    }
    if (load != _medsGeneration)
        return;
    _medicines = medicines;
    _medsLoading = false;
    _render();
}

void VisitDetailPane::_render()
{
    // The attachments section stays: it holds its own list of files.
    static const char *const kFacts = "visitFacts";
    QWidget *previous = _content;
    _content = new QWidget;
    _content->setObjectName(QString::fromLatin1(kFacts));
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *header = new ActionRow;
    header->setSpacing(-1);
    header->setActionsAtTop(true);
    auto *title = new TextLabel(visitTitle(_visit), TextRole::TitleLarge);
    title->setWeight(QFont::Bold);
    title->setWordWrap(true);
    header->setText(title);
    auto *editButton = new IconButton(Glyph::Edit, QStringLiteral("Edit visit"), 20, Token::InkMuted);
    connect(editButton, &QToolButton::clicked, this, &VisitDetailPane::edit);
    header->addAction(editButton);
    column->addLayout(header);
    auto *date = new TextLabel(dayMonthYearText(_visit.visitedAt.date()), TextRole::BodyMedium);
    date->setTone(Token::InkSubtle);
    column->addWidget(date);

    column->addWidget(section(QStringLiteral("Doctor"), _visit.providerName));
    column->addWidget(section(QStringLiteral("Hospital / clinic"), _visit.providerClinic));
    column->addWidget(section(QStringLiteral("Diagnosis / findings"), _visit.diagnosis));
    column->addWidget(section(QStringLiteral("Remarks / notes"), _visit.notes));
    column->addWidget(section(QStringLiteral("Follow-up"),
                              _visit.followUpDate ? std::optional(followUpDisplayText(*_visit.followUpDate))
                                                  : std::nullopt));

    auto *medsHeading = new TextLabel(QStringLiteral("Prescribed medicines"), TextRole::TitleSmall);
    medsHeading->setWeight(QFont::Bold);
    column->addWidget(medsHeading);
    // Loading is tested first, so an empty list says that there are none only once a read has
    // finished.
    if (_medsLoading) {
        column->addWidget(busyIndicator(QStringLiteral("Loading medicines")));
    } else if (_medicines.isEmpty()) {
        auto *none = new TextLabel(
            QStringLiteral("None linked to this visit. Edit the visit to add one, or add from Medicines."),
            TextRole::BodyMedium);
        none->setTone(Token::InkSubtle);
        none->setWordWrap(true);
        column->addWidget(none);
    } else {
        for (const MedicalItem &medicine : _medicines) {
            auto *box = new Card(Card::Shape::Inner);
            auto *lines = new QVBoxLayout(box);
            lines->setContentsMargins(14, 10, 14, 10);
            lines->setSpacing(2);
            auto *name = new TextLabel(medicine.title, TextRole::BodyMedium);
            name->setWeight(QFont::DemiBold);
            lines->addWidget(name);
            if (hasText(medicine.subtitle)) {
                auto *subtitle = new TextLabel(*medicine.subtitle, TextRole::BodyMedium);
                subtitle->setPixelSize(13);
                subtitle->setTone(Token::InkSubtle);
                subtitle->setWordWrap(true);
                lines->addWidget(subtitle);
            }
            if (hasText(medicine.instructions)) {
                auto *instructions = new TextLabel(*medicine.instructions, TextRole::BodyMedium);
                instructions->setWordWrap(true);
                lines->addWidget(instructions);
            }
            column->addWidget(box);
        }
    }
    // Position 0 keeps the new facts block above the files section.
    swapInLayout(_column, previous, _content, 0);

    // Only the first render finds no section and adds one, with the stretch below it. The section
    // is bound to the visit id of that moment, so one pane must keep to one visit; renderPage()
    // makes a new pane for another id.
    if (!findChild<ClinicalAttachmentsSection *>()) {
        _column->addWidget(new ClinicalAttachmentsSection(
            _store, QStringLiteral("visit"), _visit.id, _onChanged, QStringLiteral("Appointment files"),
            QStringLiteral("Optional — attach the doctor’s note, findings, or prescription (PDF or photo) to "
                           "open or share from this device."),
            _services.files));
        _column->addStretch(1);
    }
}

// ---- Page

CareScreen::CareScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                       const CareServices &services, QWidget *parent)
    : CarePage(QStringLiteral("Visits"), parent)
    , _store(store)
    , _onChanged(std::move(onChanged))
    , _services(services)
    , _list(new CardListView(QStringLiteral("Visits")))
    , _empty(new TextLabel(QStringLiteral("No visits logged yet."), TextRole::BodyMedium))
{
    Q_UNUSED(desktop)
    auto *intro = new TextLabel(QStringLiteral("Date-wise visits. Select one to see full details."),
                                TextRole::BodyMedium);
    intro->setWordWrap(true);
    addList(intro, _list, _empty, Qt::AlignCenter);
    connect(_list, &CardListView::cardActivated, this, &CareScreen::select);
}

VisitDetailPane *CareScreen::pane() const
{
    return qobject_cast<VisitDetailPane *>(detail());
}

void CareScreen::addVisit()
{
    const QPointer<CareScreen> self(this);
    // The dialog runs before self is tested, because && evaluates from the left; the other way
    // round would miss a page deleted meanwhile.
    if (promptAddVisit(this, _onChanged, _store, std::nullopt, _services) && self)
        load();
}

// Draws from the visits already held, without listing them again. An id that is not among them
// leads to the hint.
void CareScreen::select(const QString &visitId)
{
    _selectedId = visitId;
    renderPage();
}

// Rearming the alerts dereferences _services.alerts, so the page must be given services that carry
// it.
void CareScreen::load()
{
    const int load = startLoad();
    const std::optional<QString> profileId = _store.activeProfileId();
    // Having no profile counts as a finished load: the former visits and selection go, and the
    // busy indicator gives way to the empty text.
    if (!profileId) {
        _visits.clear();
        _selectedId.reset();
        setLoaded();
        renderPage();
        return;
    }
    // Follow-ups and their alerts are kept in step in one place; the visits
    // are listed all the same when that fails.
    tryAlert("could not arm the follow-up alerts",
             [&] { AlertRearm::of(_store, *_services.alerts).rearmNow(); });
    QList<VisitRecord> visits;
    try {
        visits = _store.listVisits(*profileId);
    } catch (const std::exception &error) {
        loadFailed(load, QStringLiteral("Could not load visits: "), error);
        return;
    }
    if (!isNewest(load))
        return;
    _visits = visits;
    const auto listed = [this](const QString &id) {
        return std::any_of(_visits.cbegin(), _visits.cend(), [&id](const VisitRecord &v) { return v.id == id; });
    };
    // Keeps the selection while it is still listed. With visits A, B and C and B selected, a load
    // that no longer finds B selects A, the first; with no visits left there is no selection.
    if (!_selectedId || !listed(*_selectedId))
        _selectedId = _visits.isEmpty() ? std::nullopt : std::optional(_visits.constFirst().id);
    setLoaded();
    renderPage();
}

void CareScreen::renderPage()
{
    _list->setItems(visitListItems(_visits));
    _list->setSelectedKey(_selectedId);
    _list->setVisible(!_visits.isEmpty());
    _empty->setVisible(_visits.isEmpty());

    const VisitRecord *selected = nullptr;
    for (const VisitRecord &visit : _visits) {
        if (_selectedId && visit.id == *_selectedId)
            selected = &visit;
    }
    if (!selected) {
        setDetail(nullptr, QStringLiteral("Select a visit to see details and remarks."));
        return;
    }
    // The same visit keeps its pane, and with it the files section; only another id costs a new
    // pane.
    if (VisitDetailPane *current = pane(); current && current->visit().id == selected->id) {
        current->setVisit(*selected);
        return;
    }
    // The pane gets this callback, not the bare _onChanged, so a change made in it also reloads
    // the list.
    const auto paneChanged = refreshThenLoad(_onChanged);
    setDetail(new VisitDetailPane(_store, *selected, paneChanged, _services));
}

} // namespace corvane
