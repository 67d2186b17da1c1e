/*
 * Lays out the PIN form and turns its controls into two signals, submitted() and
 * biometricRequested(). It holds no lock state: the owner reads pin() after submitted(), then
 * answers through setError, clearPin and the biometric setters. The error line and the biometric
 * button start hidden and appear when the owner asks for them.
 */
#include "features/lock/lock_screen.h"

#include "features/lock/privacy_brand.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace corvane {

// Two ways of painting are set up together. The property and WA_StyledBackground let a style sheet
// rule fill a plain QWidget, which otherwise ignores its background; the palette role and
// auto-fill cover the case where no rule matches.
void makeOpaque(QWidget &widget)
{
    widget.setProperty("surface", QStringLiteral("paper"));
    widget.setAttribute(Qt::WA_StyledBackground);
    widget.setBackgroundRole(QPalette::Window);
    widget.setAutoFillBackground(true);
}

LockScreen::LockScreen(QWidget *parent)
    : QWidget(parent)
    , _pin(new QLineEdit(this))
    , _error(new QLabel(this))
    , _unlock(new QPushButton(QStringLiteral("Unlock"), this))
    , _biometric(new QPushButton(QStringLiteral("Use biometrics"), this))
{
    setObjectName(QStringLiteral("lockScreen"));
    makeOpaque(*this);

    auto *prompt = new QLabel(QStringLiteral("Enter your PIN to open health data on this device."), this);
    prompt->setTextFormat(Qt::PlainText);
    prompt->setAlignment(Qt::AlignHCenter);
    prompt->setWordWrap(true);

    auto *pinLabel = new QLabel(QStringLiteral("PIN"), this);
    pinLabel->setBuddy(_pin);
    _pin->setObjectName(QStringLiteral("pinField"));
    _pin->setAccessibleName(QStringLiteral("PIN"));
    _pin->setEchoMode(QLineEdit::Password);
    _pin->setMaxLength(kMaxPinLength);
    // Accepts zero to eight digits. As the empty text is valid too, Return emits returnPressed
    // even with nothing typed, and the owner has to deal with an empty PIN. The length limit above
    // and this pattern share kMaxPinLength and must agree.
    _pin->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kMaxPinLength)), _pin));
    _pin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Its menu would be a window of its own, outside what the lock lets through.
    _pin->setContextMenuPolicy(Qt::NoContextMenu);
    // Lets the owner give focus to the whole screen without knowing the field.
    setFocusProxy(_pin);

    _error->setObjectName(QStringLiteral("pinError"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setProperty("tone", QStringLiteral("danger"));
    _error->hide();

    _unlock->setObjectName(QStringLiteral("unlockButton"));
    _unlock->setProperty("kind", QStringLiteral("filled"));
    _unlock->setMinimumHeight(48);

    _biometric->setObjectName(QStringLiteral("biometricButton"));
    _biometric->setProperty("kind", QStringLiteral("outlined"));
    _biometric->setMinimumHeight(48);
    _biometric->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new PrivacyBrand(this), 0, Qt::AlignHCenter);
    column->addSpacing(28);
    column->addWidget(prompt);
    column->addSpacing(28);
    column->addWidget(pinLabel);
    column->addSpacing(6);
    column->addWidget(_pin);
    column->addSpacing(6);
    column->addWidget(_error);
    column->addSpacing(12);
    column->addWidget(_unlock);
    column->addSpacing(12);
    column->addWidget(_biometric);
    column->addStretch(1);

    // Return and the button emit the same signal, so the owner has one path for both.
    connect(_pin, &QLineEdit::returnPressed, this, &LockScreen::submitted);
    connect(_unlock, &QPushButton::clicked, this, &LockScreen::submitted);
    connect(_biometric, &QPushButton::clicked, this, &LockScreen::biometricRequested);
}

QString LockScreen::pin() const
{
    return _pin->text();
}

void LockScreen::clearPin()
{
    _pin->clear();
}

// The text is replaced even when the line is hidden, so error() returns an empty text once the
// error is cleared.
void LockScreen::setError(const QString &error)
{
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
}

QString LockScreen::error() const
{
    return _error->text();
}

void LockScreen::setBiometricShown(bool shown)
{
    _biometric->setVisible(shown);
}

// The idle text must match the one the constructor gives the button, or the label would change
// after the first attempt. Visibility is left to setBiometricShown.
void LockScreen::setBiometricBusy(bool busy)
{
    _biometric->setText(busy ? QStringLiteral("Waiting…") : QStringLiteral("Use biometrics"));
    _biometric->setEnabled(!busy);
}

} // namespace corvane
