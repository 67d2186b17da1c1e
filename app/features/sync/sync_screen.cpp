/*
 * Shows device pairing and sync as one page whose content is thrown away and rebuilt from
 * LanSyncService when something changes. Only the three text fields survive: _rebuild takes them
 * out of the old content and the card builders put them back. Work on the service passes through
 * _start, which sets _busy, rebuilds with the action buttons disabled, and frees the page when the
 * action calls its Finish, at once or from a later network answer. A Finish that is never called
 * therefore leaves the page busy.
 */
#include "features/sync/sync_screen.h"

#include "data/local_store.h"
#include "state_error.h"
#include "sync/lan_sync_service.h"
#include "sync/pair_deep_links.h"
#include "text_util.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/date_text.h"
#include "widgets/glyph_view.h"
#include "widgets/kit_accessibility.h"
#include "widgets/layout_swap.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_scroll_area.h"
#include "widgets/qr_code_view.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/snack_bar.h"
#include "widgets/switch_row.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Icons of the icon font that the shared glyph list does not name.
constexpr char16_t kComputer = 0xe30a;
constexpr char16_t kPhone = 0xe32c;
constexpr char16_t kLinkOff = 0xe16f;
constexpr char16_t kCopy = 0xe14d;
constexpr char16_t kPhoneLinkLock = 0xe0dc;

// Shown when a failure brings no wording meant for the user; the generic catch blocks below fall
// back to it.
const QString &kSyncFailed = LanSyncService::kSyncFailed;

// Unscoped, so its values convert to the int that _button and _startButton take. An int outside
// this list comes out as a Text button.
enum ButtonStyle { TextButton, FilledTeal, FilledInk, OutlinedButton };

// Enough of an id to compare by eye: abcdef0123 becomes abcdef01 and an ellipsis. A shorter id is
// kept whole but still gets the ellipsis.
QString idPrefix(const QString &id)
{
    return id.left(8) + QStringLiteral("…");
}

// Plain text, because names and messages can come from other devices: one that contains markup has
// to show its characters and not be rendered.
TextLabel *plainLabel(const QString &text, TextRole role)
{
    auto *label = new TextLabel(text, role);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Hands the button back so that the call can stand inside a row's list of widgets. Several rows
// carry a Forget or Sync button, and the row's name is what tells them apart.
QWidget *forRow(QWidget *button, const QString &rowName)
{
    nameForRow(button, rowName);
    return button;
}

// What a control is to a reader: its kind and its name. A rebuilt page
// finds the control that had focus again by it.
QString controlKey(const QWidget *widget)
{
    // A button without an accessible name is known by its text, and the newline keeps class and
    // name apart. Two controls of one class with the same name share a key, and _rebuild then
    // takes the first it finds.
    QString name = widget->accessibleName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && name.isEmpty())
        name = button->text();
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('\n') + name;
}

} // namespace

SyncScreen::SyncScreen(LanSyncService &sync, const std::optional<QString> &initialHost, QWidget *parent)
    : QWidget(parent)
    , _sync(sync)
    , _initialHost(initialHost)
    , _hostField(new TextField(QStringLiteral("Host address"), QStringLiteral("From host QR / copy · 192.168.1.20:17843"), this))
    , _pinField(new TextField(QStringLiteral("PIN"), QString(), this))
    , _nameField(new TextField(QStringLiteral("Display name"), QString(), this))
{
    setAccessibleName(QStringLiteral("Devices & sync"));
    _pinField->lineEdit()->setMaxLength(6);
    _pinField->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _hostField->lineEdit()->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    // Filled once. Rebuilds do not write the stored name back into the field, so a name being
    // typed survives them.
    _nameField->setText(_sync.deviceName());
    // _confirmAndPair asks its question through this member. A false answer ends the pairing
    // without a message.
    confirmHost = [](QWidget *context, const QString &message) {
        return confirmLumenaryDialog(context, QStringLiteral("Connect to this host?"), message,
                                     QStringLiteral("Continue"), ButtonKind::FilledInk);
    };

    auto *holder = new QWidget;
    // The holder and _column last as long as the page; _rebuild only swaps what is inside _column.
    _column = new QVBoxLayout(holder);
    _column->setContentsMargins(32, 12, 32, 32);
    _column->setSpacing(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = pageScrollArea(holder);
    showSlimScrollBar(scroll);
    layout->addWidget(scroll);

    connect(&_sync, &LanSyncService::changed, this, &SyncScreen::_onSync);
    connect(&_sync, &LanSyncService::pinTickChanged, this, &SyncScreen::_updateCountdown);
    connect(&PairDeepLinks::pendingHost(), &PendingPairHost::changed, this, &SyncScreen::_onPendingHost);
    _rebuild();
    // The signals are connected before this call, so a change it brings about is already answered
    // with a rebuild.
    _sync.refreshLocalIp();
    // A host given to the constructor goes before one left by a link. Unless it is blank,
    // _applyHost then clears the pending one as well, so that is not applied later.
    _applyHost(initialHost ? initialHost : PairDeepLinks::pendingHost().value());
}

SyncScreen::~SyncScreen() = default;

QString SyncScreen::hostFieldText() const
{
    return _hostField->text();
}

// Counts whole minutes, rounded down: 59 seconds give 0 and Just now, 90 seconds give 1 min ago,
// and from 60 minutes on the local time of day is shown. A sync dated later than now gives zero or
// a negative count and also reads Just now.
QString SyncScreen::freshnessText(const std::optional<QDateTime> &lastSync, const QDateTime &now)
{
    if (!lastSync)
        return QStringLiteral("Not synced yet");
    const qint64 minutes = lastSync->msecsTo(now) / 60'000;
    if (minutes < 1)
        return QStringLiteral("Just now");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min ago");
    return timeOfDayText(lastSync->toLocalTime().time());
}

void SyncScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds when the width crosses the breakpoint; on one side of it the layouts stretch by
    // themselves.
    if ((width() >= kWideBreakpoint) != _wide)
        _rebuild();
}

// The page does not ask what has changed: it is rebuilt as a whole from the service's present
// values. The PIN countdown has its own, cheaper path in _updateCountdown.
void SyncScreen::_onSync()
{
    _rebuild();
}

void SyncScreen::_onPendingHost()
{
    _applyHost(PairDeepLinks::pendingHost().value());
}

// Takes over a host from the constructor or from a link. Text that parseHost cannot read still
// goes into the field, trimmed, where the user can see and correct it. Missing or blank text
// leaves both the field and the pending value alone.
void SyncScreen::_applyHost(const std::optional<QString> &text)
{
    if (!text || trim(*text).isEmpty())
        return;
    _hostField->setText(PairDeepLinks::parseHost(*text).value_or(trim(*text)));
    // Makes a link count once. If this emits changed, _onPendingHost comes back with no value and
    // the first check ends that call. The text has to be in the field by now, since it may have
    // come from this very value.
    PairDeepLinks::pendingHost().setValue(std::nullopt);
    _rebuild();
}

// The gate for work on the service: one action runs at a time, and a second start while _busy is
// dropped without a message. The action gets a Finish to call when its result is known, before it
// returns or from a later callback. The text given to Finish appears as a snack; an empty text
// ends the action silently.
void SyncScreen::_start(const std::function<void(const Finish &finish)> &action)
{
    if (_busy)
        return;
    _busy = true;
    // Shows the busy indicator and disables the action buttons before the action gets to run.
    _rebuild();
    const QPointer<SyncScreen> self(this);
    // Shared because Finish is copied into callbacks: the first call through any copy sets the
    // flag, and later calls do nothing. An action that calls finish and then throws is thus ended
    // once.
    auto finished = std::make_shared<bool>(false);
    const Finish finish = [self, finished](const QString &snack) {
        // A page closed meanwhile shows nothing; the service keeps the result.
        if (*finished || !self)
            return;
        *finished = true;
        // Cleared before _rebuild, because the new buttons take their enabled state from it.
        self->_busy = false;
        self->_rebuild();
        if (!snack.isEmpty())
            SnackBar::show(self, snack);
    };
    // Covers what the action throws before it returns. Callbacks run after this block has been
    // left and have to bring their own failures to finish.
    try {
        action(finish);
    } catch (const StateError &error) {
        // The text of a StateError is shown to the user as it is. That of other exceptions goes to
        // the debug log, and the user sees kSyncFailed.
        finish(error.message());
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: sync action failed:") << error.what();
        finish(kSyncFailed);
    } catch (...) {
        finish(kSyncFailed);
    }
}

// For actions that are complete when they return. If one throws, the finish call here is skipped
// and a catch block in _start makes it instead.
void SyncScreen::_run(const std::function<void()> &action)
{
    _start([action](const Finish &finish) {
        action();
        finish(QString());
    });
}

// First half of pairing: asks the host who it is and hands the answer to _confirmAndPair. Host and
// PIN are read here and carried along, so the later steps use the values from the moment of the
// click even if the fields change. Each way out has to reach finish, or _busy stays set.
void SyncScreen::_pairFlow(const Finish &finish)
{
    const QString typed = trim(_hostField->text());
    // Text that does not parse as a host is tried as typed, so it is the probe that reports it as
    // unreachable.
    const QString host = PairDeepLinks::parseHost(typed).value_or(typed);
    const QString pin = trim(_pinField->text());
    _sync.probeHub(host, this, [this, host, pin, finish](SyncOutcome<HubHello> hello) {
        if (!hello.ok()) {
            finish(hello.failure);
            return;
        }
        // Asked from the event loop, not inside the network answer.
        QTimer::singleShot(0, this, [this, hello = *hello.value, host, pin, finish] {
            // The try block in _start has been left by the time this timer fires, so an exception
            // has to be caught here to reach finish.
            try {
                _confirmAndPair(hello, host, pin, finish);
            } catch (const std::exception &error) {
                qDebug().noquote() << QStringLiteral("Corvane: pairing failed:") << error.what();
                finish(kSyncFailed);
            }
        });
    });
}

void SyncScreen::_confirmAndPair(const HubHello &hello, const QString &host, const QString &pin,
                                 const Finish &finish)
{
    const QPointer<SyncScreen> self(this);
    const QString message
        = QStringLiteral("“") + hello.name + QStringLiteral("” (") + hello.platform + QStringLiteral(")\nID ")
        + idPrefix(hello.deviceId)
        + QStringLiteral(
              "\n\nOnly continue if this is your device — not a neighbour on the same Wi\u2011Fi.");
    // The question stays open as long as the user likes, and the page can go away meanwhile. self
    // is therefore tested after confirmHost returns and before a member is used again. Calling
    // finish is still allowed then, as it checks its own pointer to the page.
    if (!confirmHost(this, message) || !self) {
        finish(QString());
        return;
    }
    _sync.pairWithHub(host, pin, this, [this, finish](SyncOutcome<PairedHub> hub) {
        if (!hub.ok()) {
            finish(hub.failure);
            return;
        }
        // Cleared on success only: after a failure the PIN stays in the field and can be
        // corrected.
        _pinField->setText(QString());
        finish(QStringLiteral("Paired with ") + hub.value->name);
    });
}

// A tick of the PIN changes this one label and leaves the rest of the page standing. _countdown is
// null while hosting is off, because the host card then has no PIN row.
void SyncScreen::_updateCountdown()
{
    if (_countdown)
        _countdown->setText(QStringLiteral("Refreshes in ") + QString::number(_sync.pairingPinSecondsLeft())
                            + QStringLiteral("s · trusted devices stay paired"));
}

// ---- Building

QWidget *SyncScreen::_button(int kind, const QString &text, const std::function<void()> &action)
{
    // Wraps an action that is complete when it returns, as _run does, but for a button. Work that
    // goes on after the click needs _startButton, or the page would be freed too early.
    return _startButton(kind, text, [action](const Finish &finish) {
        action();
        finish(QString());
    });
}

QWidget *SyncScreen::_startButton(int kind, const QString &text,
                                  const std::function<void(const Finish &)> &action)
{
    const ButtonKind buttonKind = kind == FilledTeal ? ButtonKind::Filled
        : kind == FilledInk                          ? ButtonKind::FilledInk
        : kind == OutlinedButton                     ? ButtonKind::Outlined
                                                     : ButtonKind::Text;
    auto *button = new LumenaryButton(buttonKind, text);
    // Buttons are not enabled again in place: when _busy is cleared, _rebuild makes new ones.
    button->setEnabled(!_busy);
    connect(button, &QPushButton::clicked, this, [this, action] { _start(action); });
    return button;
}

QWidget *SyncScreen::_waitingForKeyring(const QString &action)
{
    // In the action's place while the keyring's prompt waits for the user;
    // a reader hears what waits and why.
    auto *waiting = new LumenaryButton(ButtonKind::Text, QStringLiteral("Waiting for the keyring\u2026"));
    waiting->setObjectName(QStringLiteral("keyringWaiting"));
    // Being disabled, it is also passed over by the focus search in _rebuild. That keeps _refocus,
    // so focus can return once the real button is back.
    waiting->setEnabled(false);
    waiting->setAccessibleDescription(action + QStringLiteral(": answer the keyring's unlock prompt to go on"));
    return waiting;
}

// The rows set their own side margins, so the card adds just 4 px above and below. Adding the
// children to its layout makes the card their parent, and they are deleted with it.
QWidget *SyncScreen::_card(const QList<QWidget *> &children)
{
    auto *card = new Card(Card::Shape::Inner);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    for (QWidget *child : children)
        column->addWidget(child);
    return card;
}

// An empty title gives the card without a heading, as used for the sync switch and for this
// device.
QWidget *SyncScreen::_section(const QString &title, QWidget *card)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (!title.isEmpty()) {
        auto *heading = new TextLabel(title, TextRole::TitleMedium);
        heading->setWeight(QFont::Bold);
        column->addWidget(heading);
    }
    column->addWidget(card);
    return section;
}

// Places icon, texts and trailing widgets from left to right. The texts have the stretch, so they
// take the spare width and hold the trailing widgets at the right edge. An empty subtitle makes no
// label and leaves no gap.
QWidget *SyncScreen::_listRow(const QString &title, const QString &subtitle, const QList<QWidget *> &trailing,
                              std::optional<char16_t> glyph)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 12, 10);
    line->setSpacing(12);
    if (glyph)
        line->addWidget(new GlyphView(Glyph(*glyph), 22, LumenaryColors::Token::InkMuted), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(title, TextRole::BodyMedium));
    if (!subtitle.isEmpty()) {
        TextLabel *sub = plainLabel(subtitle, TextRole::BodySmall);
        sub->setTone(LumenaryColors::Token::InkMuted);
        texts->addWidget(sub);
    }
    line->addLayout(texts, 1);
    for (QWidget *widget : trailing)
        line->addWidget(widget, 0, Qt::AlignVCenter);
    return row;
}

QWidget *SyncScreen::_syncSwitchCard()
{
    const bool on = !_sync.hubSyncPaused();
    auto *toggle = new SwitchRow(
        on ? QStringLiteral("Sync is on") : QStringLiteral("Sync is paused"),
        on ? QStringLiteral("Paired devices exchange records with this one")
           : QStringLiteral(
               "Paused after all data was deleted: nothing is sent or received until you turn it on"),
        on);
    toggle->setObjectName(QStringLiteral("syncSwitch"));
    // The title changes between on and paused, but this name does not. Where the row itself has
    // focus, controlKey thus stays the same and the rebuild can give the focus back.
    toggle->setAccessibleName(QStringLiteral("Sync with paired devices"));
    toggle->setContentsMargins(16, 6, 12, 6);
    toggle->setEnabled(!_busy);
    // The switch has already moved when this runs. _run ends in a rebuild, after an exception too,
    // and the new switch shows what the service then reports.
    connect(toggle, &SwitchRow::toggled, this, [this](bool turnOn) {
        _run([this, turnOn] {
            if (turnOn)
                _sync.resumeHubSync();
            else
                _sync.pauseHubSync();
        });
    });
    return _card({ toggle });
}

QWidget *SyncScreen::_thisDeviceCard()
{
    QWidget *row = _listRow(QStringLiteral("This device"),
                            _sync.deviceName() + QStringLiteral(" · ") + _sync.platform() + QStringLiteral("\nID ")
                                + idPrefix(_sync.deviceId()));
    auto *nameRow = new QWidget;
    auto *line = new QHBoxLayout(nameRow);
    line->setContentsMargins(16, 0, 12, 12);
    line->setSpacing(8);
    _nameField->setEnabled(!_busy);
    // _rebuild hid the field when it took it out of the old content, so it has to be shown again
    // here.
    _nameField->show();
    line->addWidget(_nameField, 1);
    line->addWidget(
        _button(TextButton, QStringLiteral("Save"), [this] { _sync.setDeviceName(_nameField->text()); }));
    return _card({ row, nameRow });
}

// While hosting is off, the card is just the switch. While it is on, the address, the QR code, the
// PIN and the waiting requests follow in that order. The QR code needs a local address; the PIN
// row is there without one.
QWidget *SyncScreen::_hostCoreCard()
{
    const bool hosting = _sync.isHosting();
    auto *toggle = new SwitchRow(hosting ? QStringLiteral("Hosting") : QStringLiteral("Start as host"),
                                 hosting ? QStringLiteral("Channel stays on; approve new devices once")
                                         : QStringLiteral("Desktop or phone can host — channel restarts next launch"),
                                 hosting);
    toggle->setContentsMargins(16, 6, 12, 6);
    toggle->setEnabled(!_busy);
    connect(toggle, &SwitchRow::toggled, this, [this](bool on) {
        _run([this, on] {
            if (on)
                _sync.startHub();
            else
                _sync.stopHub();
        });
    });
    QList<QWidget *> children { toggle };
    if (!hosting)
        return _card(children);

    const std::optional<QString> ip = _sync.localIp();
    children.append(new Divider);
    auto *copy = new IconButton(Glyph(kCopy), QStringLiteral("Copy"), 20, LumenaryColors::Token::InkMuted);
    copy->setEnabled(ip.has_value());
    connect(copy, &QToolButton::clicked, this, [this] {
        // The address is asked for again at the click, as it may have changed or gone since the
        // card was built; with none, the clipboard stays as it is.
        if (_sync.localIp())
            QGuiApplication::clipboard()->setText(*_sync.localIp() + QLatin1Char(':')
                                                  + QString::number(_sync.hubPort()));
    });
    const QString port = QLatin1Char(':') + QString::number(_sync.hubPort());
    children.append(
        ip ? _listRow(QStringLiteral("Address"), *ip + port, { copy })
           : _listRow(QStringLiteral("Address"),
                      QStringLiteral("Joining needs a private network (home Wi\u2011Fi or LAN); this "
                                     "device has no private address right now.")));

    if (ip) {
        auto *qrRow = new QWidget;
        auto *line = new QHBoxLayout(qrRow);
        line->setContentsMargins(16, 4, 16, 8);
        line->setSpacing(16);
        line->addWidget(new QrCodeView(PairDeepLinks::encodeHostQr(*ip), 220), 0, Qt::AlignTop);
        line->addWidget(
            plainLabel(QStringLiteral("Scan with Corvane (or the phone camera) to open Join with this "
                                      "address. PIN is not in the QR — enter it on the other device."),
                       TextRole::BodySmall),
            1, Qt::AlignVCenter);
        children.append(qrRow);
    }

    auto *pinRow = new QWidget;
    auto *pinLine = new QHBoxLayout(pinRow);
    pinLine->setContentsMargins(16, 8, 12, 12);
    auto *pinColumn = new QVBoxLayout;
    pinColumn->setSpacing(0);
    auto *pinTitle = new TextLabel(QStringLiteral("Join PIN"), TextRole::BodyMedium);
    pinTitle->setWeight(QFont::DemiBold);
    pinColumn->addWidget(pinTitle);
    pinColumn->addSpacing(6);
    auto *pin = new TextLabel(_sync.pairingPin(), TextRole::DisplaySmall);
    pin->setTextFormat(Qt::PlainText);
    pin->setPixelSize(36);
    pin->setWeight(QFont::ExtraBold);
    pin->setLetterSpacing(8);
    // Digits alone would not tell a reader's user what they are, so the name puts Join PIN in
    // front.
    pin->setAccessibleName(QStringLiteral("Join PIN ") + _sync.pairingPin());
    pinColumn->addWidget(pin);
    pinColumn->addSpacing(4);
    // Assigned before _updateCountdown, which writes through _countdown and does nothing while it
    // is null.
    _countdown = new TextLabel(QString(), TextRole::BodySmall);
    _updateCountdown();
    pinColumn->addWidget(_countdown);
    pinLine->addLayout(pinColumn, 1);
    pinLine->addWidget(_sync.waitsForKeyring(LanSyncService::KeyringTask::newPin)
                           ? _waitingForKeyring(QStringLiteral("New PIN"))
                           : _button(TextButton, QStringLiteral("New PIN"), [this] { _sync.rotatePin(); }),
                       0, Qt::AlignVCenter);
    children.append(pinRow);

    if (!_sync.pendingRequests().isEmpty()) {
        children.append(new Divider);
        auto *heading = new TextLabel(QStringLiteral("Waiting for your approval"), TextRole::BodyMedium);
        heading->setWeight(QFont::Bold);
        heading->setTone(LumenaryColors::Token::Orange);
        heading->setContentsMargins(16, 10, 16, 0);
        children.append(heading);
        for (const PendingPairRequest &request : _sync.pendingRequests()) {
            // Copied by value, because the buttons' lambdas run long after the loop and its
            // request reference are gone.
            const QString id = request.requestId;
            const QString about = request.platform + QStringLiteral(" · ") + idPrefix(request.deviceId)
                + QStringLiteral(" · ") + request.clientKey;
            // An approval still waiting for the keyring takes the place of both buttons, so this
            // row can neither approve a second time nor deny meanwhile.
            if (_sync.waitsForKeyring(LanSyncService::KeyringTask::approve, id)) {
                children.append(_listRow(request.name, about,
                                         { forRow(_waitingForKeyring(QStringLiteral("Approve")), request.name) },
                                         kPhoneLinkLock));
                continue;
            }
            children.append(_listRow(
                request.name, about,
                { forRow(_button(TextButton, QStringLiteral("Deny"), [this, id] { _sync.denyPending(id); }),
                         request.name),
                  forRow(_button(FilledTeal, QStringLiteral("Approve"),
                                 [this, id] {
                                     // At once, even while a sync runs; it takes effect
                                     // once the keyring has stored it.
                                     try {
                                         _sync.approvePending(id);
                                     } catch (const StateError &error) {
                                         SnackBar::show(this, error.message());
                                     } catch (...) {
                                         SnackBar::show(this, kSyncFailed);
                                     }
                                 }),
                         request.name) },
                kPhoneLinkLock));
        }
    }
    return _card(children);
}

QWidget *SyncScreen::_trustedCard()
{
    // Devices are listed only while this one hosts; otherwise a single row says what to do first.
    if (!_sync.isHosting())
        return _card({ _listRow(QStringLiteral("Start hosting to see trusted devices"),
                                QStringLiteral("Approve join requests once — they stay paired.")) });
    QList<QWidget *> children;
    for (const SyncPeer &peer : _sync.peers()) {
        const QString deviceId = peer.deviceId;
        QWidget *forget = nullptr;
        if (_sync.waitsForKeyring(LanSyncService::KeyringTask::remove, deviceId)) {
            forget = _waitingForKeyring(QStringLiteral("Forget"));
        } else {
            // An IconButton does not come from _startButton, so its enabled state and the way
            // through _run are set up by hand.
            auto *icon = new IconButton(Glyph(kLinkOff), QStringLiteral("Forget"), 20, LumenaryColors::Token::InkMuted);
            icon->setEnabled(!_busy);
            connect(icon, &QToolButton::clicked, this, [this, deviceId] { _run([this, deviceId] { _sync.revokePeer(deviceId); }); });
            forget = icon;
        }
        // Done for both variants, so the waiting button also says which device it belongs to.
        forRow(forget, peer.name);
        // A case-sensitive search inside the platform text: android 14 counts as a phone, while
        // text with neither word, or no text, gets the computer icon.
        const bool phone = peer.platform.contains(QLatin1String("android")) || peer.platform.contains(QLatin1String("ios"));
        children.append(_listRow(peer.name, peer.platform + QStringLiteral(" · ") + idPrefix(peer.deviceId), { forget },
                                 phone ? kPhone : kComputer));
    }
    if (_sync.peers().isEmpty())
        children.append(_listRow(QStringLiteral("None yet — wait for a join request"), QString()));
    return _card(children);
}

QWidget *SyncScreen::_joinCard()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    // The fields belong to the page and are only lent to this card: the next _rebuild takes them
    // back before the card is deleted. They were hidden for the move and need show again.
    for (TextField *field : { _hostField, _pinField }) {
        field->setEnabled(!_busy);
        field->show();
        column->addWidget(field);
    }
    // Pairing goes on after the click handler has returned, so this button passes the Finish on to
    // _pairFlow and the page stays busy until the last step calls it.
    column->addWidget(_sync.waitsForKeyring(LanSyncService::KeyringTask::pair)
                          ? _waitingForKeyring(QStringLiteral("Pair"))
                          : _startButton(FilledInk, QStringLiteral("Pair"),
                                         [this](const Finish &finish) { _pairFlow(finish); }));
    return _card({ body });
}

QWidget *SyncScreen::_pairedCard()
{
    QList<QWidget *> children;
    // Works on a local list, and the lambdas below hold their own copy of the hub, so they do not
    // depend on the service's list at the time of the click.
    const QList<PairedHub> hubs = _sync.pairedHubs();
    for (const PairedHub &hub : hubs) {
        QWidget *forget = nullptr;
        if (_sync.waitsForKeyring(LanSyncService::KeyringTask::forget, hub.deviceId)) {
            forget = _waitingForKeyring(QStringLiteral("Forget"));
        } else {
            auto *icon
                = new IconButton(Glyph(kLinkOff), QStringLiteral("Forget"), 20, LumenaryColors::Token::InkMuted);
            icon->setEnabled(!_busy);
            connect(icon, &QToolButton::clicked, this, [this, hub] { _run([this, hub] { _sync.forgetHub(hub); }); });
            forget = icon;
        }
        forRow(forget, hub.name);
        // Success and failure both end in a line of text, which finish shows as a snack.
        QWidget *sync = _startButton(TextButton, QStringLiteral("Sync"), [this, hub](const Finish &finish) {
            _sync.syncWithHub(hub, this, [finish](SyncOutcome<QString> line) {
                finish(line.ok() ? *line.value : line.failure);
            });
        });
        forRow(sync, hub.name);
        children.append(_listRow(hub.name, hub.host + QLatin1Char(':') + QString::number(hub.port),
                                 { sync, forget }, kComputer));
        // Follows the last host too, where it separates the list from the button that syncs them
        // all.
        children.append(new Divider);
    }
    if (hubs.isEmpty()) {
        children.append(
            _listRow(QStringLiteral("None yet"),
                     QStringLiteral("Pair with each desktop you use — one phone can keep several.")));
    } else {
        auto *all = new QWidget;
        auto *line = new QVBoxLayout(all);
        line->setContentsMargins(12, 12, 12, 12);
        // Here finish itself is the callback: the text that syncAllHubs passes to it becomes the
        // snack.
        line->addWidget(_startButton(OutlinedButton, QStringLiteral("Sync all paired hosts"),
                                     [this](const Finish &finish) { _sync.syncAllHubs(this, finish); }));
        children.append(all);
    }
    return _card(children);
}

QWidget *SyncScreen::_familyScopeCard()
{
    LocalStore &store = _sync.store();
    QList<LumenarySelectOption<QString>> options;
    QString chosenLabel;
    // The member chosen for syncing, else the active profile, else an empty id. If no profile has
    // that id, chosenLabel stays empty.
    const QString current = _sync.syncAsProfileId().value_or(store.activeProfileId().value_or(QString()));
    for (const ProfileRecord &profile : store.profiles()) {
        options.append({ profile.id, profile.name });
        if (profile.id == current)
            chosenLabel = profile.name;
    }
    auto *syncAs = new LumenarySelectField<QString>(
        QStringLiteral("Sync as"), chosenLabel, current, options, [this](const QString &id) {
            _run([this, id] { _sync.setFamilySyncPrefs(_sync.syncProfileIds(), _sync.syncScope(), id); });
        });
    syncAs->setEnabled(!_busy);

    auto *segments = new QWidget;
    auto *line = new QHBoxLayout(segments);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // A scope other than partial is treated as full.
    const bool partial = _sync.syncScope() == QLatin1String("partial");
    // One of the two is chosen: a reader hears them as a pair of radio buttons.
    auto *scope = new QButtonGroup(segments);
    for (const auto &[label, value] : { std::pair { QStringLiteral("Full"), QStringLiteral("full") },
                                        std::pair { QStringLiteral("Partial"), QStringLiteral("partial") } }) {
        auto *chip = new Chip(label);
        chip->setCheckable(true);
        // True for exactly one of the two chips. With the scope full, partial is false: the Full
        // chip compares false with false and is checked, the Partial chip compares true with false
        // and is not.
        chip->setChecked((value == QLatin1String("partial")) == partial);
        chip->setEnabled(!_busy);
        scope->addButton(chip);
        // Written as value = value because C++17 does not let a lambda capture a structured
        // binding by its plain name. The copy also outlives the loop.
        connect(chip, &QPushButton::clicked, this, [this, value = value] {
            _run([this, value] {
                const std::optional<QString> as = _sync.syncAsProfileId() ? _sync.syncAsProfileId()
                                                                          : _sync.store().activeProfileId();
                // Partial covers just the member synced as: if that is p1, the list holds p1
                // alone. Full gives an empty list, and so does Partial when there is neither a
                // chosen nor an active profile.
                const QStringList ids = value == QLatin1String("partial") && as ? QStringList { *as } : QStringList {};
                _sync.setFamilySyncPrefs(ids, value, as);
            });
        });
        line->addWidget(chip);
    }
    line->addStretch(1);

    auto *controls = new QWidget;
    auto *column = new QVBoxLayout(controls);
    column->setContentsMargins(16, 0, 16, 12);
    column->setSpacing(10);
    column->addWidget(syncAs);
    column->addWidget(segments);
    return _card({ _listRow(QStringLiteral("Family sync scope"),
                            QStringLiteral("Sync as a member · full vault or selected profiles")),
                   controls });
}

// Collects what stands below the sections, in display order. The scope card is always there; the
// other blocks appear when the service has something to show for them, so the list varies in
// length between rebuilds.
QList<QWidget *> SyncScreen::_extras()
{
    QList<QWidget *> items { _familyScopeCard() };
    if (_sync.isHosting() && !_sync.peers().isEmpty()) {
        QList<QWidget *> rows { _listRow(QStringLiteral("Device freshness"),
                                         QStringLiteral("Last successful sync per trusted device")) };
        for (const SyncPeer &peer : _sync.peers()) {
            const auto found = _sync.lastSyncByDevice().constFind(peer.deviceId);
            // A device with no recorded sync becomes an empty optional, which freshnessText turns
            // into Not synced yet.
            rows.append(_listRow(peer.name, freshnessText(found == _sync.lastSyncByDevice().cend()
                                                              ? std::nullopt
                                                              : std::optional<QDateTime>(*found),
                                                          _sync.now())));
        }
        items.append(_card(rows));
    }
    if (!_sync.pairedHubs().isEmpty()) {
        const QPointer<SyncScreen> self(this);
        auto *refresh = new QWidget;
        auto *line = new QHBoxLayout(refresh);
        line->setContentsMargins(0, 8, 0, 8);
        line->addWidget(_startButton(TextButton, QStringLiteral("Refresh peers on first host"),
                                     [this](const Finish &finish) {
                                         _sync.fetchPeers(_sync.pairedHubs().first(), this,
                                                          [this, finish](SyncOutcome<QList<SyncPeer>> peers) {
                                                              // Stored before finish is called, because finish
                                                              // rebuilds the page and this method then reads
                                                              // _hostPeers. After a failure the previous list
                                                              // stays.
                                                              if (peers.ok())
                                                                  _hostPeers = std::move(*peers.value);
                                                              finish(peers.failure);
                                                          });
                                     }));
        line->addStretch(1);
        items.append(refresh);
        // The list is kept by the page across rebuilds and changes only through the button above.
        // It is shown while at least one host is paired.
        if (!_hostPeers.isEmpty()) {
            QList<QWidget *> rows;
            for (const SyncPeer &peer : std::as_const(_hostPeers))
                rows.append(_listRow(peer.name, peer.platform));
            items.append(_card(rows));
        }
    }
    if (_sync.keyringWaiting()) {
        TextLabel *waiting = plainLabel(LanSyncService::kKeyringWaiting, TextRole::BodySmall);
        waiting->setObjectName(QStringLiteral("syncKeyringLine"));
        waiting->setTone(LumenaryColors::Token::Danger);
        waiting->setContentsMargins(0, 12, 0, 0);
        items.append(waiting);
        // If the resumed work is itself waiting for the keyring, the disabled button stands here,
        // so it cannot be started twice.
        items.append(_sync.waitsForKeyring(LanSyncService::KeyringTask::resume)
                         ? _waitingForKeyring(QStringLiteral("Continue sync"))
                         : _button(OutlinedButton, QStringLiteral("Continue sync"), [this] { _sync.resumeAfterKeyring(); }));
    }
    // A device whose clock runs far ahead dates what it saves wrongly: the
    // user can set it right.
    for (const QString &note : _sync.clockNotes()) {
        TextLabel *clock = plainLabel(note, TextRole::BodySmall);
        clock->setObjectName(QStringLiteral("syncClockLine"));
        clock->setTone(LumenaryColors::Token::Danger);
        clock->setContentsMargins(0, 12, 0, 0);
        items.append(clock);
    }
    // Status and error do not exclude each other: both lines can be present, with the error last.
    if (_sync.statusMessage()) {
        TextLabel *status = plainLabel(*_sync.statusMessage(), TextRole::BodySmall);
        status->setObjectName(QStringLiteral("syncStatusLine"));
        status->setContentsMargins(0, 12, 0, 0);
        items.append(status);
    }
    if (_sync.lastError()) {
        TextLabel *error = plainLabel(*_sync.lastError(), TextRole::BodySmall);
        error->setObjectName(QStringLiteral("syncErrorLine"));
        error->setTone(LumenaryColors::Token::Danger);
        error->setContentsMargins(0, 8, 0, 0);
        items.append(error);
    }
    return items;
}

// Replaces the content in a fixed order: note where the focus is, take the fields out, delete the
// old widgets, build the sections, place them for the current width and give the focus back.
// Pointers into the old content are dead after clearLayoutAtOnce, so callbacks should hold ids or
// copies and not widgets.
void SyncScreen::_rebuild()
{
    // Focus stays where it was: on a field, or on the control of the new
    // content that is the old one's counterpart, as soon as it can take it.
    QWidget *focused = QApplication::focusWidget();
    // The line edits outlive the rebuild, so focus on one can go back to the same widget. Other
    // controls are deleted and have to be found again by their key.
    const bool onField = focused
        && (focused == _hostField->lineEdit() || focused == _pinField->lineEdit()
            || focused == _nameField->lineEdit());
    const bool inContent = _content && focused && !onField && _content->isAncestorOf(focused);
    if (inContent)
        _refocus = controlKey(focused);
    else if (focused)
        _refocus.clear(); // the user has gone on elsewhere
    // Cleared, not moved on: a reader would announce every control it passed.
    if (onField || inContent)
        focused->clearFocus();
    // The three fields live with the page; they step out of the old content
    // before it goes, keeping their text.
    for (TextField *field : { _hostField, _pinField, _nameField }) {
        releaseFocusWithin(field);
        field->setParent(this);
        field->hide();
    }
    clearLayoutAtOnce(_column);
    // The label went with the old content. Null keeps a PIN tick from writing to it until
    // _hostCoreCard makes a new one.
    _countdown = nullptr;
    // A page with no width yet counts as wide; resizeEvent rebuilds it if the real width turns out
    // to be below the breakpoint.
    _wide = width() >= kWideBreakpoint || width() <= 0;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (_busy)
        column->addWidget(busyIndicator(QStringLiteral("Working")));
    TextLabel *intro = plainLabel(
        QStringLiteral(
            "Same Wi\u2011Fi only. Turn hosting on once — it restarts with this app. Join PIN refreshes "
            "every minute; trusted devices stay paired. Vault sync uses a separate key — Corvane never "
            "stores your data."),
        TextRole::BodyMedium);
    column->addWidget(intro);

    // The six sections are built first and only placed below. Each has to appear exactly once in
    // either arrangement, hosting or not: a section missing from the lists would get no parent and
    // would neither show nor be deleted with the page.
    QWidget *syncSwitch = _section(QString(), _syncSwitchCard());
    QWidget *device = _section(QString(), _thisDeviceCard());
    QWidget *host = _section(QStringLiteral("Host on this network"), _hostCoreCard());
    QWidget *trusted
        = _section(_sync.isHosting() ? QStringLiteral("Trusted devices (%1)").arg(_sync.peers().size())
                                     : QStringLiteral("Trusted devices"),
                   _trustedCard());
    QWidget *join = _section(QStringLiteral("Join a host"), _joinCard());
    QWidget *paired = _section(QStringLiteral("Paired hosts (%1)").arg(_sync.pairedHubs().size()), _pairedCard());
    const QList<QWidget *> extras = _extras();

    if (_wide) {
        column->addSpacing(16);
        auto *row = new QHBoxLayout;
        row->setSpacing(20);
        // The wide column holds what is in use: hosting, or joining a host.
        const bool hosting = _sync.isHosting();
        auto *left = new QVBoxLayout;
        left->setSpacing(20);
        for (QWidget *section : hosting ? QList<QWidget *> { host } : QList<QWidget *> { join, paired })
            left->addWidget(section);
        left->addStretch(1);
        auto *right = new QVBoxLayout;
        right->setSpacing(20);
        for (QWidget *section : hosting ? QList<QWidget *> { syncSwitch, device, trusted, join, paired }
                                        : QList<QWidget *> { syncSwitch, device, host, trusted })
            right->addWidget(section);
        right->addStretch(1);
        // The columns share the width 5 to 4: of 900 px left after the gap, the left one gets 500
        // and the right one 400, as far as their minimum sizes allow.
        row->addLayout(left, 5);
        row->addLayout(right, 4);
        column->addLayout(row);
        column->addSpacing(20);
        for (QWidget *item : extras)
            column->addWidget(item);
    } else {
        // The narrow page stacks the same sections and the extras in one column, with 20 px above
        // each.
        for (QWidget *item : QList<QWidget *> { syncSwitch, device, host, trusted, join, paired } + extras) {
            column->addSpacing(20);
            column->addWidget(item);
        }
    }
    column->addStretch(1);
    _column->addWidget(content);
    // A layout shows a widget added to a visible page only later, from the event loop. Shown right
    // away, the new controls can be found visible and take focus below.
    content->show();
    _content = content;
    if (onField) {
        focused->setFocus();
    } else if (!_refocus.isEmpty() && !QApplication::focusWidget()) {
        for (QWidget *control : content->findChildren<QWidget *>()) {
            // A control that is disabled, hidden or takes no focus is no match, and _refocus is
            // then kept for the next rebuild. After a click on Save, the busy rebuild finds the
            // new Save button disabled; the rebuild from finish finds it enabled and gives it the
            // focus.
            if (controlKey(control) == _refocus && control->isEnabled() && control->isVisibleTo(this)
                && control->focusPolicy() != Qt::NoFocus) {
                control->setFocus(Qt::OtherFocusReason);
                _refocus.clear();
                break;
            }
        }
    }
}

} // namespace corvane
