#pragma once

#include <QAbstractButton>

namespace corvane {

// An on/off switch: a track with a round thumb, teal when on. Checkable;
// toggled by a click, Space or Enter. Its owner sets the state it shows,
// so a change that is refused can fall back.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(const QString &accessibleName, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace corvane
