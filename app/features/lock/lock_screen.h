#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// The opaque PIN form over a locked window; focus given to it goes to the PIN
// field. It only shows and reports; the lock gate decides what a submission
// means.
class LockScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxPinLength = 8;

    explicit LockScreen(QWidget *parent = nullptr);

    QString pin() const;
    void clearPin();
    // An empty text hides the error line.
    void setError(const QString &error);
    QString error() const;
    void setBiometricShown(bool shown);
    // While busy the biometric button reads "Waiting…" and is disabled.
    void setBiometricBusy(bool busy);

Q_SIGNALS:
    void submitted();
    void biometricRequested();

private:
    QLineEdit *_pin;
    QLabel *_error;
    QPushButton *_unlock;
    QPushButton *_biometric;
};

// Fills the widget with the window colour, whatever the style sheet says, so
// nothing beneath shows through.
void makeOpaque(QWidget &widget);

} // namespace corvane
