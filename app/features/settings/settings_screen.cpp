/*
 * Draws the settings page from the screen's fields and runs the actions behind its rows. A handler
 * changes the fields first and then calls _rebuild, which replaces the scroll content as a whole,
 * so nothing worth keeping may live only in a row's widgets. The lock switches go through
 * AppLockController, whose signals redraw the page as well. Downloads and the update check run
 * through runOffThread: a busy flag goes up before the start and blocks a second one, and the
 * callback stores the result, lowers the flag and redraws.
 */
#include "features/settings/settings_screen.h"

#include "features/settings/settings_icons.h"

#include "data/drug_index.h"
#include "data/local_store.h"
#include "features/medicines/dose_wait_views.h"
#include "features/presenter/presenter_setup_screen.h"
#include "features/settings/health_connect_screen.h"
#include "features/settings/help_screen.h"
#include "features/sync/sync_screen.h"
#include "platform/off_thread.h"
#include "platform/secret_clipboard.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/glyph_view.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_route.h"
#include "widgets/page_scroll_area.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/snack_bar.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"
#include "widgets/toggle_switch.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Used both as the page's margin and in resizeEvent's width sum; the two must agree, or the column
// choice is made for a width the grid does not have.
constexpr int kSideInset = 32;
// Enforced by the field itself, in its length and its validator, while the minimum can only be
// checked once the user has finished typing, in _setupPin.
constexpr int kMaxPinLength = 8;
constexpr int kMinPinLength = 4;

const QString kCatalogFailed = QStringLiteral("Could not update the catalogue. Try again.");
const QString kMedicineFailed = QStringLiteral("Could not update the medicine library. Try again.");

// The 40 by 40 tile that carries a row's icon.
class IconTile : public QWidget
{
public:
    IconTile(Glyph glyph, bool danger, QWidget *parent = nullptr)
        : QWidget(parent)
        , _glyph(glyph)
        , _danger(danger)
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LumenaryColors::iconWell());
        painter.drawRoundedRect(rect(), 12, 12);
        // The colours are looked up on each paint instead of being kept, so a repaint after a
        // theme change picks up the new ones.
        const QColor tone = _danger ? LumenaryColors::danger() : LumenaryColors::ink();
        // The glyph is 20 wide in a tile of 40, which leaves (40 - 20) / 2 = 10 on each side,
        // hence the offset below. The device pixel ratio is passed along so that the pixmap can
        // match the screen's density.
        const QPixmap icon = renderGlyph(_glyph, tone, 20, devicePixelRatioF());
        painter.drawPixmap(QPointF(10, 10), icon);
    }

private:
    Glyph _glyph;
    bool _danger;
};

// Digits only (anything else is refused as typed), at most eight, shown as
// dots, kept from the input method's memory, and without a context menu.
QLineEdit *configurePinEdit(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kMaxPinLength);
    // The edit is the validator's parent and so deletes it. The pattern allows zero digits because
    // an empty field has to stay valid while the user clears it.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kMaxPinLength)), edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    return edit;
}

} // namespace

SettingsScreen::SettingsScreen(LocalStore &store, AppLockController &lock, ThemeController &theme,
                               LanSyncService &sync, std::function<void()> onChanged, bool desktop,
                               const SettingsServices &services, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _lock(lock)
    , _theme(theme)
    , _sync(sync)
    , _onChanged(std::move(onChanged))
    , _services(services)
    , _recovery(store.environment().secureStorage, store.clock(), store.environment().documentsDir)
    , _updateText(QStringLiteral("This copy is ") + kAppVersion + QStringLiteral("."))
    , _clipboard(new SecretClipboard(this))
{
    Q_UNUSED(desktop);
    setAccessibleName(QStringLiteral("Settings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(kSideInset, 0, kSideInset, 0);
    auto *title = new TextLabel(QStringLiteral("Settings"), TextRole::TitleLarge);
    header->addWidget(title, 1);
    header->addWidget(new DoseWaitHeaderChip([this] { DoseWaitHeaderChip::openClock(this); }, true));
    layout->addLayout(header);

    // An empty widget stands in until the _rebuild below. The scroll area has to exist before that
    // call and before the lock's signals are connected, since both lead to replaceScrollContent on
    // it.
    _scroll = pageScrollArea(new QWidget);
    showSlimScrollBar(_scroll);
    layout->addWidget(_scroll, 1);

    // Two signals, because a row depends on the stored flags and also on whether a change is in
    // progress, which disables the switches or shows the keyring row.
    connect(&_lock, &AppLockController::changed, this, &SettingsScreen::_rebuild);
    connect(&_lock, &AppLockController::changingChanged, this, &SettingsScreen::_rebuild);
    _rebuild();

    // The loads start in this order and each applies its own fields.
    QTimer::singleShot(0, this, [this] {
        // Put off to the event loop, so the page is constructed and drawn with its "Loading…"
        // texts first. With this as the timer's context, the call is dropped if the page is
        // destroyed before it fires.
        _refreshBioAvailability();
        _refreshMedicineLibraryStatus();
        _refreshCatalogStatus();
        _loadBackupMeta();
        _rebuild();
    });
    // Raises the busy flag at once, so the first row reads "Checking GitHub…" from the start, and
    // the version text set in the initialiser list gives way to the check's own message.
    _checkAppUpdate();
}

SettingsScreen::~SettingsScreen() = default;

QString SettingsScreen::themeLabel(ThemeMode mode)
{
    // There is no default label, so a compiler that warns about switches can report a new mode
    // that lacks a text here. The return after the switch covers a value outside the enumeration.
    switch (mode) {
    case ThemeMode::system:
        return QStringLiteral("System");
    case ThemeMode::light:
        return QStringLiteral("Light");
    case ThemeMode::dark:
        return QStringLiteral("Dark");
    }
    return QStringLiteral("System");
}

void SettingsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The grid gets the page's width less both insets. A page 804 wide leaves 804 - 64 = 740 and
    // takes two columns; one of 803 leaves 739 and takes one.
    const bool two = useTwoColumns(event->size().width() - 2 * kSideInset);
    // Rebuilding is costly and discards the widgets, so it happens only when the width crosses the
    // threshold and not on each step of a resize.
    if (two != _twoColumns) {
        _twoColumns = two;
        _rebuild();
    }
}

void SettingsScreen::_snack(const QString &text)
{
    SnackBar::show(this, text);
}

// ---- Drawing

void SettingsScreen::_rebuild()
{
    // Built completely before it is swapped in. Labels, subtitles and enabled states are fixed at
    // this moment, so a field changed later shows only after another call.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kSideInset, 8, kSideInset, 28);
    column->addWidget(_desktopGrid());
    column->addStretch(1);
    replaceScrollContent(_scroll, content);
}

QWidget *SettingsScreen::_desktopGrid()
{
    // The rows are created without a parent and get one when _card adds them to its layout, so
    // each row made here must end up in a section.
    QList<QWidget *> syncRows { _actionRow(
        QStringLiteral("Backup"), settings_icons::kCloud, [this] { _encryptedBackup(); },
        QStringLiteral("Save a sealed .lmbak file to a folder or drive you choose"),
        QStringLiteral("Encrypted backup")) };
    // Left out until a last backup is known; _lastBackup starts empty.
    if (_lastBackup)
        syncRows.append(_lastBackupRow());
    syncRows.append(_actionRow(QStringLiteral("Open"), settings_icons::kDevices, [this] { _openSync(); },
                               QStringLiteral("Host stays on \u00b7 phones sync automatically when paired"),
                               QStringLiteral("Devices & Wi\u2011Fi sync")));
    syncRows.append(_actionRow(QStringLiteral("Present"), settings_icons::kPresentToAll,
                               [this] {
                                   (new PageRoute(new PresenterSetupScreen(_store, &_lock),
                                                  QStringLiteral("Present to doctor")))
                                       ->open(this);
                               },
                               QStringLiteral("Filtered clinic view on this screen"),
                               QStringLiteral("Present to doctor")));
    syncRows.append(_actionRow(QStringLiteral("Export"), settings_icons::kDownload, [this] { _export(); },
                               QStringLiteral("Encrypted archive or readable CSV + JSON"),
                               QStringLiteral("Export all data")));
    syncRows.append(_actionRow(QStringLiteral("Restore"), settings_icons::kUpload, [this] { _restoreBackup(); },
                               QStringLiteral("Replaces all data on this device"),
                               QStringLiteral("Restore from .lmbak")));

    QWidget *thisCopy = _section(
        QStringLiteral("This copy"),
        { _actionRow(_downloadUri ? QStringLiteral("Download") : QStringLiteral("Check"), settings_icons::kSystemUpdate,
                     [this] {
                         // The button stays enabled during a check, so the press is ignored here.
                         // _checkAppUpdate has its own guard, but _downloadAppUpdate has none and
                         // would open the address from the previous check. The fields are read at
                         // the press, not when the row was built.
                         if (_updateBusy)
                             return;
                         if (_downloadUri)
                             _downloadAppUpdate();
                         else
                             _checkAppUpdate();
                     },
                     _updateBusy ? QStringLiteral("Checking GitHub\u2026") : _updateText,
                     QStringLiteral("Corvane ") + kAppVersion) });
    QWidget *syncBackup = _section(QStringLiteral("Sync & backup"), syncRows);

    // The first row has three forms, tested in order of precedence: a key that could not be read
    // offers a retry, a pending keyring answer shows the disabled waiting row, and only then does
    // _hasRecoveryKey choose between viewing and creating. Testing _hasRecoveryKey first would
    // offer to create a key while it is still unknown whether one exists.
    QList<QWidget *> securityRows {
        _recoveryKeyUnread
            ? _actionRow(QStringLiteral("Try again"), settings_icons::kKey, [this] { _retryRecoveryKeyState(); },
                         QStringLiteral("The recovery key could not be read from the keyring. Unlock the keyring, "
                                        "then try again."),
                         QStringLiteral("Recovery key"))
            : _recoveryKeyWaiting ? _keyringWaitRow(QStringLiteral("Recovery key"))
            : _actionRow(_hasRecoveryKey ? QStringLiteral("View / print") : QStringLiteral("Create"),
                         settings_icons::kKey,
                         [this] {
                             if (_hasRecoveryKey)
                                 _viewRecoveryKey();
                             else
                                 _createRecoveryKey();
                         },
                         _hasRecoveryKey ? QStringLiteral("Needed to restore on a new device. Keep it offline.")
                                         : QStringLiteral("Generate a one-time key \u2014 store it offline"),
                         QStringLiteral("Recovery key")),
        _lockToggleRow(
            AppLockController::Setting::lock, Glyph::Lock,
            [this](bool on) {
                // Switching on needs a PIN first, so it opens the dialog, and the lock changes
                // only after a valid entry. Switching off goes straight to the controller.
                if (on)
                    _setupPin();
                else
                    _runSetting([this](const auto &done) { _lock.disable(this, done); });
            },
            QStringLiteral("Ask for PIN or biometrics on open"), QStringLiteral("App lock"), _lock.enabled()),
    };
    if (_lock.biometricAvailable()) {
        const bool lockOn = _lock.enabled();
        // Stays empty while the app lock is off. _toggleRow reads an empty handler as "not
        // available" and disables the switch, matching the subtitle that asks for the lock first.
        std::function<void(bool)> onBio;
        if (lockOn)
            onBio = [this](bool on) {
                _runSetting([this, on](const auto &done) { _lock.setBiometric(on, this, done); });
            };
        securityRows.append(
            _lockToggleRow(AppLockController::Setting::biometric, settings_icons::kFingerprint, onBio,
                           lockOn ? QStringLiteral("Touch ID / fingerprint \u2014 PIN remains the backup")
                                  : QStringLiteral("Turn on App lock first"),
                           QStringLiteral("Biometric unlock"), _lock.biometricEnabled()));
    }
    securityRows.append(_lockToggleRow(
        AppLockController::Setting::privacyScreen, settings_icons::kVisibilityOff,
        [this](bool on) {
            _runSetting([this, on](const auto &done) { _lock.setPrivacyScreen(on, this, done); });
        },
        QStringLiteral("Hide content while the window is in the background"),
        QStringLiteral("Privacy screen"), _lock.privacyScreen()));
    QWidget *security = _section(QStringLiteral("Security"), securityRows);

    QWidget *appearance = _section(QStringLiteral("Appearance"),
                                   { _actionRow(QStringLiteral("Change"), settings_icons::kDarkMode, [this] { _pickTheme(); },
                                                themeLabel(_theme.mode()), QStringLiteral("Theme")) });

    QWidget *catalogue = _section(
        QStringLiteral("Tests catalogue"),
        {
            _actionRow(_catalogBusy ? QStringLiteral("Updating\u2026") : QStringLiteral("Update"), Glyph::ShowChart,
                       [this] { _updateCatalog(); }, _catalogStatus, QStringLiteral("Catalogue version")),
            _actionRow(_medicineBusy ? QStringLiteral("Updating\u2026") : QStringLiteral("Update"),
                       Glyph::Medication, [this] { _updateMedicineLibrary(); }, _medicineStatus,
                       QStringLiteral("Medicine library")),
            _actionRow(QStringLiteral("Open"), settings_icons::kMonitorHeart, [this] { _openHealth(); },
                       QStringLiteral("Opt-in weight, glucose, blood pressure \u2014 phone only"),
                       QStringLiteral("Health Connect / HealthKit")),
            _actionRow(QStringLiteral("Open"), settings_icons::kSupportAgent, [this] { _openHelp(); },
                       QStringLiteral("Message KELT about Corvane or closed testing"), QStringLiteral("Help")),
            _actionRow(QStringLiteral("Manage"), settings_icons::kTune,
                       [this] { _snack(QStringLiteral("Custom parameters arrive with catalogue v1.1.")); },
                       QStringLiteral("Aliases you add stay on this device"), QStringLiteral("Custom parameters")),
        });

    QWidget *danger = _section(
        QStringLiteral("Danger zone"),
        { _actionRow(QStringLiteral("Delete\u2026"), Glyph::DeleteOutline, [this] { _confirmDelete(); },
                     QStringLiteral("Removes everything from this device and your backups you choose to erase"),
                     QStringLiteral("Delete all data"), true) });

    auto *grid = new QWidget;
    // The name exposes the chosen layout to a lookup by object name.
    grid->setObjectName(_twoColumns ? QStringLiteral("twoColumns") : QStringLiteral("oneColumn"));
    const auto stack = [](const QList<QWidget *> &sections) {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(20);
        for (QWidget *section : sections)
            layout->addWidget(section);
        layout->addStretch(1);
        return column;
    };
    auto *layout = new QHBoxLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    // Both branches must place each of the six sections. One that is missing from a branch would
    // not be shown and, having no parent, would never be deleted. The danger zone comes last in
    // both, at the end of the right column or of the single one.
    if (_twoColumns) {
        layout->addWidget(stack({ thisCopy, syncBackup, catalogue }), 1, Qt::AlignTop);
        layout->addWidget(stack({ security, appearance, danger }), 1, Qt::AlignTop);
    } else {
        layout->addWidget(stack({ thisCopy, syncBackup, security, appearance, catalogue, danger }), 1);
    }
    return grid;
}

QWidget *SettingsScreen::_section(const QString &title, const QList<QWidget *> &rows)
{
    // Named after its title, as the rows are, so that a section can be found with findChild.
    auto *section = new QWidget;
    section->setObjectName(title);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *heading = new TextLabel(title, TextRole::TitleMedium);
    heading->setPixelSize(16);
    heading->setWeight(QFont::Bold);
    layout->addWidget(heading);
    layout->addWidget(_card(rows));
    return section;
}

QWidget *SettingsScreen::_card(const QList<QWidget *> &rows)
{
    auto *card = new Card(Card::Shape::Inner);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    // A divider goes before each row except the first, so three rows get two dividers and a single
    // row gets none.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            layout->addWidget(new Divider);
        layout->addWidget(rows.at(i));
    }
    return card;
}

namespace {

// What a row's button is called to a screen reader: its action on the row's
// subject ("Open help"), since the action alone ("Open") repeats on several
// rows.
QString actionButtonName(const QString &actionLabel, const QString &title)
{
    // A trailing ellipsis is dropped before the comparison: "Delete…" becomes "Delete", which
    // "Delete all data" already starts with, so the title alone is the name and the verb is not
    // spoken twice.
    QString action = actionLabel;
    if (action.endsWith(QChar(0x2026)))
        action.chop(1);
    if (title.startsWith(action, Qt::CaseInsensitive))
        return title;
    const QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A capital at the start of any word after the first marks the title as a proper name whose
    // case is kept. "Health Connect / HealthKit" gives "Open Health Connect / HealthKit", while
    // "Medicine library" has none and gives "Update medicine library". The first word proves
    // nothing, as titles start with a capital anyway; "Corvane" is therefore tested by name.
    bool properName = title.startsWith(QLatin1String("Corvane"));
    for (qsizetype i = 1; i < words.size() && !properName; ++i)
        properName = words.at(i).at(0).isUpper();
    // The empty title is tested before at(0), which must not be called on an empty string. Empty
    // parts were skipped in the split above for the same reason.
    const QString subject = properName || title.isEmpty() ? title : title.at(0).toLower() + title.mid(1);
    return action + QLatin1Char(' ') + subject;
}

// Shared by the action and toggle rows, which differ only in the trailing widget. The row's layout
// takes over that widget, so the caller must not place it elsewhere.
QWidget *rowFrame(Glyph icon, const QString &title, const QString &subtitle, bool danger, QWidget *trailing)
{
    auto *row = new QWidget;
    row->setObjectName(title);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(14);
    layout->addWidget(new IconTile(icon, danger), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new TextLabel(title, TextRole::TitleSmall);
    heading->setPixelSize(14);
    heading->setWeight(QFont::Bold);
    if (danger)
        heading->setTone(LumenaryColors::Token::Danger);
    texts->addWidget(heading);
    auto *sub = new TextLabel(subtitle, TextRole::BodySmall);
    sub->setObjectName(QStringLiteral("subtitle"));
    sub->setTone(LumenaryColors::Token::InkMuted);
    // Without wrapping, a long subtitle would set the minimum width of the row and push the
    // trailing control outwards.
    sub->setWordWrap(true);
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

QWidget *SettingsScreen::_actionRow(const QString &actionLabel, Glyph icon, const std::function<void()> &onPressed,
                                    const QString &subtitle, const QString &title, bool danger)
{
    auto *button = new LumenaryButton(danger ? ButtonKind::DangerOutline : ButtonKind::Outline, actionLabel);
    button->setAccessibleName(actionButtonName(actionLabel, title));
    // The callback is copied into the connection, so it outlives the caller's temporary. The page
    // is the context object, which ends the connection when the page is destroyed.
    connect(button, &QPushButton::clicked, this, [onPressed] { onPressed(); });
    return rowFrame(icon, title, subtitle, danger, button);
}

QWidget *SettingsScreen::_keyringWaitRow(const QString &title, Glyph icon)
{
    // In the action's place while the keyring's prompt waits for the user.
    QWidget *row = _actionRow(
        QStringLiteral("Waiting for the keyring\u2026"), icon, [] {},
        QStringLiteral("Answer the keyring's unlock prompt to go on."), title);
    // Built as an ordinary action row to keep the same shape, then disabled, so the empty callback
    // above is never reached by a click.
    for (QAbstractButton *button : row->findChildren<QAbstractButton *>())
        button->setEnabled(false);
    return row;
}

QWidget *SettingsScreen::_toggleRow(Glyph icon, const std::function<void(bool)> &onChanged,
                                    const QString &subtitle, const QString &title, bool value)
{
    // The state is set before the handler is connected, and the handler listens to clicked, which
    // setChecked does not emit. Drawing the stored value therefore never counts as a change by the
    // user.
    auto *toggle = new ToggleSwitch(title);
    toggle->setChecked(value);
    toggle->setEnabled(bool(onChanged));
    if (onChanged)
        connect(toggle, &QAbstractButton::clicked, this, [onChanged](bool on) { onChanged(on); });
    return rowFrame(icon, title, subtitle, false, toggle);
}

QWidget *SettingsScreen::_lockToggleRow(AppLockController::Setting setting, Glyph icon,
                                        const std::function<void(bool)> &onChanged, const QString &subtitle,
                                        const QString &title, bool value)
{
    // Only the setting being changed shows the waiting row. If the biometric switch waits for the
    // keyring, its row asks for the unlock, while the app lock and privacy rows keep their
    // switches but get an empty handler and are disabled. When nothing is changing, changing() is
    // empty, equals no setting, and the real handler passes through.
    if (_lock.changing() == setting && _lock.waitsForKeyring())
        return _keyringWaitRow(title, icon);
    // One lock change at a time: the others wait behind the same keyring.
    return _toggleRow(icon, _lock.changing() ? std::function<void(bool)>() : onChanged, subtitle, title,
                      value);
}

// ---- Settings

void SettingsScreen::_runSetting(const std::function<void(const AppLockController::SettingDone &done)> &start)
{
    // The controller's notices redraw the switches; only a failure is told.
    start([this](const std::optional<QString> &failure) {
        if (failure)
            _snack(*failure);
    });
    // A switch the user moved shows the controller's flag again.
    _rebuild();
}

void SettingsScreen::_setupPin()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *pinField = new TextField(QStringLiteral("PIN (4\u20138 digits)"));
    auto *confirmField = new TextField(QStringLiteral("Confirm PIN"));
    QLineEdit *pin = configurePinEdit(pinField->lineEdit());
    QLineEdit *confirm = configurePinEdit(confirmField->lineEdit());
    column->addWidget(pinField);
    column->addWidget(confirmField);

    // The dialog call returns only with an answer, and events run in the meantime, so the page may
    // be gone by then. The guard is checked before any member is touched.
    const QPointer<SettingsScreen> self(this);
    const QPointer<QLineEdit> pinEdit(pin);
    const QPointer<QLineEdit> confirmEdit(confirm);
    // Filled by the Enable button through a reference, which holds because these locals outlive
    // the dialog call.
    QString pinText;
    QString confirmText;
    const QVariant answer = showLumenaryDialog(
        this, QStringLiteral("Set a PIN"), QStringLiteral("Asked when you open Corvane on this device."), content,
        [&](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *enable = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Enable"));
            connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            connect(enable, &QPushButton::clicked, &dialog, [&, pinEdit, confirmEdit] {
                // Read before the dialog and its fields go.
                if (pinEdit)
                    pinText = pinEdit->text();
                if (confirmEdit)
                    confirmText = confirmEdit->text();
                dialog.finish(true);
            });
            return { cancel, enable };
        });
    if (!self)
        return;
    // Cancel answers false, and an answer without a value also converts to false. The redraw
    // returns the switch, which the user has already moved, to its stored state.
    if (!answer.toBool()) {
        _rebuild();
        return;
    }
    const QString first = pinText.trimmed();
    const QString second = confirmText.trimmed();
    // Only the length of the first entry is tested, as equality covers the second: "123" twice
    // fails on length, "1234" with "1235" on equality. Both show the same message and leave the
    // lock as it was.
    if (first.size() >= kMinPinLength && first == second) {
        _runSetting([this, first](const auto &done) { _lock.setPin(first, this, done); });
        return;
    }
    _snack(QStringLiteral("PINs must match and be at least 4 digits."));
    _rebuild();
}

void SettingsScreen::_pickTheme()
{
    struct Choice
    {
        ThemeMode mode;
        QString subtitle;
    };
    // The position in this list is the dialog's answer, so the radios are made from it in the same
    // order and the answer is read back from it.
    const QList<Choice> choices { { ThemeMode::system, QStringLiteral("Follow the device setting") },
                                  { ThemeMode::light, QStringLiteral("Always use light appearance") },
                                  { ThemeMode::dark, QStringLiteral("Always use dark appearance") } };
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Captured by reference in the dialog's builder, so the list has to live until the dialog call
    // returns.
    QList<QRadioButton *> radios;
    for (const Choice &choice : choices) {
        auto *radio = new QRadioButton(themeLabel(choice.mode));
        radio->setChecked(choice.mode == _theme.mode());
        column->addWidget(radio);
        auto *sub = new TextLabel(choice.subtitle, TextRole::BodySmall);
        sub->setTone(LumenaryColors::Token::InkMuted);
        sub->setContentsMargins(26, 0, 0, 0);
        column->addWidget(sub);
        radios.append(radio);
    }
    const QPointer<SettingsScreen> self(this);
    const QVariant chosen = showLumenaryDialog(
        this, QStringLiteral("Theme"), std::nullopt, content,
        [&radios](LumenaryDialog &dialog) -> QList<QWidget *> {
            for (qsizetype i = 0; i < radios.size(); ++i)
                connect(radios.at(i), &QRadioButton::clicked, &dialog, [&dialog, i] { dialog.finish(int(i)); });
            return {};
        },
        360, false);
    // An answer without a value must be caught before toInt, which would turn it into 0, the index
    // of System, and change the theme without a choice.
    if (!self || !chosen.isValid())
        return;
    const int index = chosen.toInt();
    if (index < 0 || index >= choices.size())
        return;
    _theme.setMode(choices.at(index).mode);
    // Checked a second time because setMode can run code outside this page before it returns.
    if (self)
        _rebuild();
}

void SettingsScreen::_refreshBioAvailability()
{
    // The three refresh methods catch their own exceptions, so one failing load does not keep the
    // later ones in the constructor's timer from running. What was shown before stays in place.
    try {
        _lock.refreshBiometricAvailability();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: biometric availability unknown:") << error.what();
    }
}

void SettingsScreen::_refreshCatalogStatus()
{
    try {
        _catalogStatus = _store.catalogHost().statusLine();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: catalogue status unknown:") << error.what();
    }
}

void SettingsScreen::_refreshMedicineLibraryStatus()
{
    try {
        _medicineStatus = _services.drugIndex.statusLine();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: medicine library status unknown:") << error.what();
    }
}

void SettingsScreen::_updateCatalog()
{
    if (_catalogBusy)
        return;
    std::optional<CatalogUpdateQuery> query;
    // The busy flag is still down here, so a failure to begin can simply return, without a flag to
    // lower or a row to redraw.
    try {
        query = _store.beginCatalogUpdate();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: catalogue update failed:") << error.what();
        _snack(kCatalogFailed);
        return;
    }
    _catalogBusy = true;
    _rebuild();
    // The download runs away from the UI while the catalogue is closed. The
    // store finishes the update even when this page is gone by then, so the
    // catalogue is always opened again.
    LocalStore &store = _store;
    // The store, not the page, is the context of this job. The worker gets copies of the download
    // function and the query, so it never reaches into a page that may be gone.
    runOffThread<CatalogDownload>(
        &store,
        [download = _services.downloadCatalog, query = *query] {
            // A failed download is turned into an ordinary result with ok set to false instead of
            // leaving the worker as an exception. The callback below then still runs
            // finishCatalogUpdate.
            try {
                return download(query);
            } catch (const std::exception &error) {
                qDebug().noquote() << QStringLiteral("Corvane: catalogue download failed:") << error.what();
                return CatalogDownload { .outcome = CatalogUpdateResult { .ok = false, .message = kCatalogFailed } };
            }
        },
        [&store, page = QPointer<SettingsScreen>(this)](const CatalogDownload &download) {
            // Stays empty only if finishing throws, which tells _catalogUpdateDone apart from an
            // update that ended normally with ok set to false.
            std::optional<CatalogUpdateResult> result;
            try {
                result = store.finishCatalogUpdate(download);
            } catch (const std::exception &error) {
                qDebug().noquote() << QStringLiteral("Corvane: catalogue update failed:") << error.what();
            }
            if (page)
                page->_catalogUpdateDone(result);
        });
}

void SettingsScreen::_catalogUpdateDone(const std::optional<CatalogUpdateResult> &result)
{
    // A result brings its own message, whether good or bad, and the status line is read again in
    // both cases. _onChanged is called only after a successful update, as other outcomes give its
    // listeners nothing new. The flag is lowered on every path, or the row would stay at
    // "Updating…".
    if (result) {
        _refreshCatalogStatus();
        _snack(result->message);
        if (result->ok && _onChanged)
            _onChanged();
    } else {
        _snack(kCatalogFailed);
    }
    _catalogBusy = false;
    _rebuild();
}

void SettingsScreen::_updateMedicineLibrary()
{
    if (_medicineBusy)
        return;
    _medicineBusy = true;
    _rebuild();
    // Only the fetch runs in the worker, with the host copied beforehand. The response is applied
    // in the callback, where the index and the page's fields are used.
    runOffThread<HostResponse>(
        this, [host = _services.drugIndex.updateHost()] { return DrugIndex::fetchHosted(host); },
        [this](const HostResponse &response) {
            try {
                const MedicineLibraryUpdateResult result = _services.drugIndex.applyHosted(response);
                _refreshMedicineLibraryStatus();
                _snack(result.message);
            } catch (const std::exception &error) {
                qDebug().noquote() << QStringLiteral("Corvane: medicine library update failed:") << error.what();
                _snack(kMedicineFailed);
            }
            // Placed after the try block so that success and failure both lower the flag;
            // otherwise one error would block further updates from this page.
            _medicineBusy = false;
            _rebuild();
        });
}

void SettingsScreen::_checkAppUpdate()
{
    if (_updateBusy)
        return;
    _updateBusy = true;
    _rebuild();
    runOffThread<AppUpdateStatus>(this, _services.checkAppUpdate, [this](const AppUpdateStatus &status) {
        _updateBusy = false;
        _updateText = status.message;
        // Replaced even when the new status has no address, which turns the row's button from
        // "Download" back to "Check".
        _downloadUri = status.downloadUri;
        _rebuild();
    });
}

void SettingsScreen::_downloadAppUpdate()
{
    // Without an address there is nothing to open, so the press looks for an update instead. This
    // also keeps the dereferences below valid.
    if (!_downloadUri) {
        _checkAppUpdate();
        return;
    }
    // An address from the release feed goes to the browser only over https.
    bool opened = false;
    // The flag stays false for another scheme, an address without a host, a refusal by openUrl and
    // an exception from it, so they all end in the one message below. An http address, for
    // example, never reaches openUrl.
    if (_downloadUri->scheme() == QStringLiteral("https") && !_downloadUri->host().isEmpty()) {
        try {
            opened = _services.openUrl(*_downloadUri);
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Corvane: could not open the download:") << error.what();
        }
    }
    if (!opened)
        _snack(QStringLiteral("Could not open the download. Try again."));
}

void SettingsScreen::_openSync()
{
    (new PageRoute(new SyncScreen(_sync, std::nullopt), QStringLiteral("Devices & sync")))->open(this);
}

void SettingsScreen::_openHealth()
{
    // The page's own change callback is handed on, so the health screen can report new data to the
    // same listener as a catalogue update.
    HealthConnectScreen::open(this, _store, _services.preferences, _onChanged);
}

void SettingsScreen::_openHelp()
{
    (new PageRoute(new HelpScreen(_services.helpDesk), QStringLiteral("Help")))->open(this);
}

} // namespace corvane
