#pragma once

#include <QWidget>

class QAbstractButton;

namespace corvane {

class TextLabel;
class ToggleSwitch;

// A setting that is on or off: a title with a line under it that says what
// it means, and the switch at the end. The switch carries the title as its
// accessible name.
class SwitchRow : public QWidget
{
    Q_OBJECT

public:
    SwitchRow(const QString &title, const QString &subtitle, bool on, QWidget *parent = nullptr);

    QAbstractButton *toggle() const;
    bool isOn() const;
    // Moves the switch without telling anyone.
    void setOn(bool on);
    void setSubtitle(const QString &subtitle);
    QString subtitle() const;

Q_SIGNALS:
    void toggled(bool on);

private:
    ToggleSwitch *_switch;
    TextLabel *_subtitle;
};

} // namespace corvane
