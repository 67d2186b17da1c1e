/*
 * Shows the state of the health bridge and offers the actions that fit it. The service holds the
 * real state; _refresh copies it into fields, and _rebuild draws the labels and a fresh set of
 * controls from those fields. Button and switch handlers go through _run, which blocks overlapping
 * actions, turns exceptions into a message, refreshes and redraws. A change in what the page shows
 * therefore means changing the fields first and calling _rebuild afterwards.
 */
#include "features/settings/health_connect_screen.h"

#include "data/local_store.h"
#include "state_error.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/page_route.h"
#include "widgets/page_scroll_area.h"
#include "widgets/text_label.h"
#include "widgets/toggle_switch.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

const QString kSomethingWrong = QStringLiteral("Something went wrong. Try again.");

} // namespace

// Takes over the given service, or builds one from the preferences when the pointer is null. The
// service must be in place before the body runs, because the title is read from it.
HealthConnectScreen::HealthConnectScreen(LocalStore &store, Preferences &preferences,
                                         std::function<void()> onChanged,
                                         std::unique_ptr<HealthConnectService> service, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _onChanged(std::move(onChanged))
    , _service(service ? std::move(service) : std::make_unique<HealthConnectService>(preferences))
{
    setAccessibleName(title());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 32);
    column->setSpacing(0);

    // This text comes from the field's default status; the refresh and rebuild at the end of the
    // constructor replace it with the service's answer.
    _statusLabel = new TextLabel(statusText(_status), TextRole::BodyMedium);
    _statusLabel->setPixelSize(15);
    _statusLabel->setWordWrap(true);
    column->addWidget(_statusLabel);
    column->addSpacing(8);
    auto *privacy = new TextLabel(QStringLiteral("Corvane does not upload health data. Sync is only with the "
                                                 "health app on this device, when you choose."),
                                  TextRole::BodySmall);
    privacy->setPixelSize(13);
    privacy->setTone(LumenaryColors::Token::InkMuted);
    privacy->setWordWrap(true);
    column->addWidget(privacy);
    column->addSpacing(20);

    _messageLabel = new TextLabel(QString(), TextRole::BodyMedium);
    _messageLabel->setPixelSize(14);
    _messageLabel->setTone(LumenaryColors::Token::Danger);
    _messageLabel->setWordWrap(true);
    // The space below the message belongs to the label, so it disappears along with the label when
    // there is nothing to say.
    _messageLabel->setContentsMargins(0, 0, 0, 12);
    column->addWidget(_messageLabel);

    // A container of its own lets _rebuild empty and refill the controls without touching the
    // labels around them.
    _actions = new QWidget;
    _actionsLayout = new QVBoxLayout(_actions);
    _actionsLayout->setContentsMargins(0, 0, 0, 0);
    _actionsLayout->setSpacing(0);
    column->addWidget(_actions);

    _progress = busyIndicator(QStringLiteral("Working"));
    column->addSpacing(24);
    column->addWidget(_progress, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageScrollArea(content));

    // The refresh has to come first, as the rebuild draws from the copied fields and does not ask
    // the service for its status.
    _refresh();
    _rebuild();
}

HealthConnectScreen::~HealthConnectScreen() = default;

QString HealthConnectScreen::title() const
{
    return _service->displayName();
}

QString HealthConnectScreen::statusText(HealthBridgeStatus status)
{
    switch (status) {
    case HealthBridgeStatus::unsupported:
        return QStringLiteral("Available on Android (Health Connect) and iPhone (Apple Health).");
    case HealthBridgeStatus::missingApp:
        return QStringLiteral("Health Connect is not installed on this phone.");
    case HealthBridgeStatus::ready:
        return QStringLiteral("Not connected \u2014 vitals stay manual until you allow access.");
    case HealthBridgeStatus::needsAuth:
        return QStringLiteral("Permission expired or incomplete. Connect again.");
    case HealthBridgeStatus::connected:
        return QStringLiteral(
            "Connected. Import pulls weight, glucose, blood pressure, steps, and sleep duration.");
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new status is left out above.
    return {};
}

QString HealthConnectScreen::lastImportText(const std::optional<QDateTime> &lastSync)
{
    if (!lastSync)
        return QStringLiteral("Never");
    // Converted to local time before formatting, so the text matches the clock of the device
    // whatever time zone the value carries.
    return dateTimeText(lastSync->toLocalTime());
}

void HealthConnectScreen::open(QWidget *context, LocalStore &store, Preferences &preferences,
                               std::function<void()> onChanged)
{
    auto *page = new HealthConnectScreen(store, preferences, std::move(onChanged));
    (new PageRoute(page, page->title()))->open(context);
}

void HealthConnectScreen::_refresh()
{
    // All three answers are read before a field is changed, so an exception from the service
    // leaves the previous set whole instead of mixing old and new.
    const HealthBridgeStatus status = _service->status();
    const bool writeEnabled = _service->isWriteEnabled();
    const std::optional<QDateTime> lastSync = _service->lastSyncAt();
    _status = status;
    _writeEnabled = writeEnabled;
    _lastSync = lastSync;
}

// Runs one action from start to finish on the calling thread: mark busy, redraw, act, refresh,
// notify, redraw. The action may set _message, which the last redraw then shows.
void HealthConnectScreen::_run(const std::function<void()> &action)
{
    // A request that arrives while another action is running is dropped, not queued.
    if (_busy)
        return;
    // Goes null if the page is destroyed, for example by the change callback, so the error
    // handlers and the final redraw can tell before they touch a member.
    const QPointer<HealthConnectScreen> self(this);
    _busy = true;
    _message.reset();
    // Drops the old message and builds the controls disabled before the action starts.
    _rebuild();
    try {
        // If one of these steps throws, those after it are skipped: a failed action neither
        // refreshes the fields nor notifies, and the error text replaces a message the action has
        // already set.
        action();
        _refresh();
        if (_onChanged)
            _onChanged();
    } catch (const StateError &error) {
        // This exception's own text is shown as it stands, while other standard exceptions are
        // logged and shown as the general sentence.
        if (self)
            _message = error.message();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: health bridge action failed:") << error.what();
        if (self)
            _message = kSomethingWrong;
    }
    if (!self)
        return;
    // Must be cleared before the redraw, or the new controls would be built disabled.
    _busy = false;
    _rebuild();
}

void HealthConnectScreen::_importRecent()
{
    // The profile check sits inside the action so that its exception is caught by _run and becomes
    // the page's message.
    _run([this] {
        if (!_store.activeProfileId())
            throw StateError(QStringLiteral("Choose a profile first."));
        _message = _service->importRecent().summary;
    });
}

void HealthConnectScreen::_rebuild()
{
    _statusLabel->setText(statusText(_status));
    _messageLabel->setText(_message.value_or(QString()));
    _messageLabel->setVisible(_message.has_value());
    _progress->setVisible(_busy);

    // Taking an item out of a layout hands it to the caller, so it is deleted here. Its widget may
    // be the very button whose click is being handled, so that waits for the event loop. Spacing
    // items have no widget.
    while (QLayoutItem *item = _actionsLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QString name = _service->displayName();
    // The press handler is copied into the connection, so it outlives this call. Adding the button
    // to the layout gives it a parent.
    const auto filled = [this](const QString &text, const std::function<void()> &onPress) {
        auto *button = new LumenaryButton(ButtonKind::Filled, text);
        button->setEnabled(!_busy);
        connect(button, &QPushButton::clicked, this, [onPress] { onPress(); });
        _actionsLayout->addWidget(button, 0, Qt::AlignLeft);
        return button;
    };
    switch (_status) {
    case HealthBridgeStatus::unsupported:
        break;
    case HealthBridgeStatus::missingApp:
        filled(QStringLiteral("Install Health Connect"), [this] { _run([this] { _service->openInstallPage(); }); });
        break;
    case HealthBridgeStatus::ready:
    // Both states offer the same button, as a lapsed permission is renewed by connecting again.
    case HealthBridgeStatus::needsAuth:
        filled(QStringLiteral("Connect ") + name, [this] {
            _run([this] {
                _service->connect();
                // The refresh that follows shows what connect really did.
                _message = QStringLiteral("Connected.");
            });
        });
        break;
    case HealthBridgeStatus::connected: {
        filled(QStringLiteral("Import last 90 days"), [this] { _importRecent(); });
        _actionsLayout->addSpacing(12);
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new TextLabel(QStringLiteral("Write new readings back"), TextRole::TitleSmall));
        auto *subtitle = new TextLabel(
            QStringLiteral("When you enter weight, glucose, steps, or sleep in Corvane, also save to ") + name
                + QStringLiteral("."),
            TextRole::BodySmall);
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        auto *toggle = new ToggleSwitch(QStringLiteral("Write new readings back"));
        // Setting the state in code does not emit clicked, so rebuilding the switch never writes
        // the setting back.
        toggle->setChecked(_writeEnabled);
        toggle->setEnabled(!_busy);
        // When the write fails, _writeEnabled keeps its old value and the rebuilt switch returns
        // to that position.
        connect(toggle, &QAbstractButton::clicked, this, [this](bool on) {
            _run([this, on] { _service->setWriteEnabled(on); });
        });
        rowLayout->addWidget(toggle);
        _actionsLayout->addWidget(row);
        _actionsLayout->addSpacing(8);
        auto *last = new TextLabel(QStringLiteral("Last import: ") + lastImportText(_lastSync), TextRole::BodySmall);
        last->setPixelSize(13);
        last->setTone(LumenaryColors::Token::InkMuted);
        _actionsLayout->addWidget(last);
        _actionsLayout->addSpacing(20);
        auto *disconnectButton = new LumenaryButton(ButtonKind::Outlined, QStringLiteral("Disconnect"));
        disconnectButton->setEnabled(!_busy);
        connect(disconnectButton, &QPushButton::clicked, this, [this] {
            _run([this] {
                _service->disconnect();
                _message = QStringLiteral("Disconnected on this device.");
            });
        });
        _actionsLayout->addWidget(disconnectButton, 0, Qt::AlignLeft);
        break;
    }
    }
}

} // namespace corvane
