/*
 * Lets the user choose what a presentation shows and starts it. The choices live in the members,
 * and the page is drawn from them: a change is stored first, then _render throws the old page away
 * and builds a new one. buildFilter reads the same members, both to enable the start button and to
 * start the session. Because a rebuild discards the very widget that was pressed, chips and
 * switches queue it until their signal has finished.
 */
#include "features/presenter/presenter_setup_screen.h"

#include "data/local_store.h"
#include "features/presenter/presenter_session_screen.h"
#include "platform/clock.h"
#include "widgets/action_row.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/flow_layout.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/page_scroll_area.h"
#include "widgets/snack_bar.h"
#include "widgets/switch_row.h"
#include "widgets/text_label.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;

TextLabel *heading(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::TitleMedium);
    label->setWeight(QFont::Bold);
    return label;
}

// Day, month, year without padding: 5 March 2024 reads "5/3/2024".
QString dayText(const QDate &day)
{
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

} // namespace

// The outer layout holds the current content and nothing else. _load comes last because it already
// renders into that layout.
PresenterSetupScreen::PresenterSetupScreen(LocalStore &store, AppLockController *lock, FileServices files,
                                           QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _lock(lock)
    , _files(std::move(files))
    , _column(new QVBoxLayout(this))
{
    setAccessibleName(QStringLiteral("Present to doctor"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", QStringLiteral("paper"));
    _column->setContentsMargins(0, 0, 0, 0);
    _load();
}

void PresenterSetupScreen::_load()
{
    try {
        _systems = _store.bodySystems();
    } catch (const std::exception &error) {
        // Without a catalogue there is nothing to choose, and nothing to start.
        qDebug().noquote() << "Corvane: body systems unavailable:" << error.what();
        _systems.clear();
    }
    // Every listed system starts out chosen, so the page opens ready for a full presentation.
    _selection.clear();
    for (const BodySystem &system : _systems)
        _selection.insert(system.code);
    // Must be lowered before rendering, or the page would show the busy sign and stay there.
    _loading = false;
    _render();
}

// Falls back to "Profile" when no profile is active or the active id matches none.
QString PresenterSetupScreen::_profileName() const
{
    const auto active = _store.activeProfileId();
    for (const ProfileRecord &profile : _store.profiles()) {
        if (active && profile.id == *active)
            return profile.name;
    }
    return QStringLiteral("Profile");
}

// Gives none while no profile is active. The active profile is read afresh on each call, so a
// change of profile counts from the next one.
std::optional<PresenterFilter> PresenterSetupScreen::buildFilter() const
{
    const auto active = _store.activeProfileId();
    if (!active)
        return std::nullopt;
    // allSystems compares counts: with 8 systems listed, 8 chosen gives true and 7 gives false.
    // That holds as long as the listed codes differ and the selection contains no others. An empty
    // catalogue gives false, though 0 equals 0.
    return PresenterFilter { .profileId = *active,
                             .systems = _selection,
                             .labs = _labs,
                             .visits = _visits,
                             .treatments = _treatments,
                             .attachments = _attachments,
                             .from = _from,
                             .to = _to,
                             .allSystems = !_systems.isEmpty() && _selection.size() == _systems.size() };
}

// Shares buildFilter and isValid with start(), so the button and the action follow the same rule.
bool PresenterSetupScreen::canStart() const
{
    const auto filter = buildFilter();
    return filter && filter->isValid();
}

// Rebuilds the page at once, so a chip must not call it directly from its own signal; see the
// queued call in _render. The code is taken as given and not checked against the listed systems.
void PresenterSetupScreen::setSelected(const QString &code, bool on)
{
    if (on)
        _selection.insert(code);
    else
        _selection.remove(code);
    _render();
}

void PresenterSetupScreen::selectAll()
{
    for (const BodySystem &system : _systems)
        _selection.insert(system.code);
    _render();
}

void PresenterSetupScreen::selectNone()
{
    _selection.clear();
    _render();
}

// Sets all four kinds together, with a single rebuild.
void PresenterSetupScreen::setIncluded(bool labs, bool visits, bool treatments, bool attachments)
{
    _labs = labs;
    _visits = visits;
    _treatments = treatments;
    _attachments = attachments;
    _render();
}

// None leaves that side of the range open; "Clear" passes none for both.
void PresenterSetupScreen::setRange(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    _from = from;
    _to = to;
    _render();
}

void PresenterSetupScreen::_pickFrom()
{
    const QDate today = _store.clock().now().date();
    const QPointer<PresenterSetupScreen> self(this);
    // On 15 June 2024 the picker runs from 1 January 1984 to that day and, with no start set yet,
    // opens on 1 January 2022.
    const auto picked = pickLumenaryDate(this, QDate(today.year() - 40, 1, 1),
                                         _from.value_or(QDate(today.year() - 2, 1, 1)), today);
    // The page may be gone by the time the picker returns. Without a picked day the range stays as
    // it was; with one, only the start changes.
    if (self && picked)
        setRange(*picked, _to);
}

void PresenterSetupScreen::_pickTo()
{
    const QDate today = _store.clock().now().date();
    const QPointer<PresenterSetupScreen> self(this);
    // Same limits as for the start, but it opens on today when no end is set.
    const auto picked = pickLumenaryDate(this, QDate(today.year() - 40, 1, 1), _to.value_or(today), today);
    if (self && picked)
        setRange(_from, *picked);
}

// The session copies the filter, so changes made on this page later do not reach a running
// presentation.
void PresenterSetupScreen::start()
{
    const auto filter = buildFilter();
    // Checked again here, so starting does not rely on the button having been disabled.
    if (!filter || !filter->isValid())
        return;
    (new PresenterSessionScreen(_store, *filter, _lock, _files))->open(this);
}

void PresenterSetupScreen::_render()
{
    // "All", "None" and "Clear" rebuild straight from their click, so the old page still holds the
    // button whose signal is running. It is deleted later for that reason, and hidden now so that
    // it takes no room beside the new one.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    if (_loading) {
        _content = busyIndicator(accessibleName());
        _column->addWidget(_content, 1, Qt::AlignCenter);
        return;
    }
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 8, 24, 32);
    column->setSpacing(10);
    auto *intro = new TextLabel(QStringLiteral("Show a filtered view of ") + _profileName()
                                    + QStringLiteral(" on this device. Nothing is sent. Only hand the device in clinic."),
                                TextRole::BodyMedium);
    // The profile's name is part of this text, so it must not be read as markup.
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *systemsHead = new ActionRow;
    systemsHead->setSpacing(-1);
    systemsHead->setText(heading(QStringLiteral("Body systems")));
    auto *all = new LumenaryButton(ButtonKind::Text, QStringLiteral("All"));
    connect(all, &QPushButton::clicked, this, [this] { selectAll(); });
    auto *none = new LumenaryButton(ButtonKind::Text, QStringLiteral("None"));
    connect(none, &QPushButton::clicked, this, [this] { selectNone(); });
    systemsHead->addAction(all);
    systemsHead->addAction(none);
    column->addLayout(systemsHead);
    // With no systems listed the selection is empty too, which keeps the start button disabled.
    if (_systems.isEmpty()) {
        auto *empty = new TextLabel(QStringLiteral("No body systems available"), TextRole::BodyMedium);
        empty->setTone(Token::InkSubtle);
        column->addWidget(empty);
    } else {
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 8);
        for (const BodySystem &system : _systems) {
            // A button reads "&" as a shortcut mark; the name shows as written.
            auto *chip = new Chip(QString(system.name).replace(QLatin1Char('&'), QStringLiteral("&&")));
            chip->setAccessibleName(system.name);
            // Set before the signal is connected. The other way round, each rebuild would report
            // its checked chips as changes and bring on the next rebuild.
            chip->setChecked(_selection.contains(system.code));
            // A copy for the lambda, which outlives this turn of the loop.
            const QString code = system.code;
            connect(chip, &QPushButton::toggled, this, [this, code](bool on) {
                // The page is rebuilt after the click has finished.
                QMetaObject::invokeMethod(this, [this, code, on] { setSelected(code, on); }, Qt::QueuedConnection);
            });
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }

    column->addSpacing(8);
    column->addWidget(heading(QStringLiteral("Include")));
    // The flag points at a member of this page, which is also the connection's context, so the
    // pointer is valid whenever the lambda runs.
    const auto addSwitch = [this, column](const QString &title, const QString &subtitle, bool on, bool *flag) {
        auto *row = new SwitchRow(title, subtitle, on);
        connect(row, &SwitchRow::toggled, this, [this, flag](bool value) {
            *flag = value;
            // The flag is stored at once, but the rebuild waits until the row has finished its
            // signal. The rebuild is needed because the start button's state depends on these
            // flags.
            QMetaObject::invokeMethod(this, [this] { _render(); }, Qt::QueuedConnection);
        });
        column->addWidget(row);
    };
    addSwitch(QStringLiteral("Lab reports"), QString(), _labs, &_labs);
    addSwitch(QStringLiteral("Doctor visits"), QString(), _visits, &_visits);
    addSwitch(QStringLiteral("Treatments / procedures"), QString(), _treatments, &_treatments);
    addSwitch(QStringLiteral("Attached files"), QStringLiteral("Names only \u2014 open stays on this device"),
              _attachments, &_attachments);

    column->addSpacing(8);
    auto *rangeHead = new ActionRow;
    rangeHead->setSpacing(-1);
    rangeHead->setText(heading(QStringLiteral("Date range")));
    // Offered only when there is something to clear.
    if (_from || _to) {
        auto *clear = new LumenaryButton(ButtonKind::Text, QStringLiteral("Clear"));
        connect(clear, &QPushButton::clicked, this, [this] { setRange(std::nullopt, std::nullopt); });
        rangeHead->addAction(clear);
    }
    column->addLayout(rangeHead);
    // Builds the row for either end of the range: "From 5/3/2024" when a day is set, "From — any
    // time" when not. `pick` is the method its button runs.
    const auto rangeRow = [this, column](const QString &lead, const std::optional<QDate> &day, void (PresenterSetupScreen::*pick)()) {
        auto *row = new ActionRow;
        row->setSpacing(-1);
        auto *text = new TextLabel(day ? QString(lead + QLatin1Char(' ') + dayText(*day)) : QString(lead + QStringLiteral(" \u2014 any time")),
                                   TextRole::BodyMedium);
        row->setText(text);
        auto *set = new LumenaryButton(ButtonKind::Text, QStringLiteral("Set"));
        // Both buttons read "Set"; the accessible name, such as "From: Set", tells them apart.
        set->setAccessibleName(lead + QStringLiteral(": Set"));
        connect(set, &QPushButton::clicked, this, [this, pick] { (this->*pick)(); });
        row->addAction(set);
        column->addLayout(row);
    };
    rangeRow(QStringLiteral("From"), _from, &PresenterSetupScreen::_pickFrom);
    rangeRow(QStringLiteral("To"), _to, &PresenterSetupScreen::_pickTo);

    column->addSpacing(12);
    auto *startButton = new LumenaryButton(ButtonKind::FilledInk, QStringLiteral("Start presentation"));
    startButton->setMinimumHeight(48);
    // Worked out only while rendering, so a change to the choices must end in _render or the
    // button goes stale.
    startButton->setEnabled(canStart());
    connect(startButton, &QPushButton::clicked, this, [this] { start(); });
    column->addWidget(startButton);
    column->addStretch(1);
    // Remembered so that the next render can find this page and remove it.
    _content = pageScrollArea(page);
    _column->addWidget(_content, 1);
}

} // namespace corvane
