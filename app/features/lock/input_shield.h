#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace corvane {

// While raised, keyboard, pointer and touch input, shortcuts and keyboard
// focus reach only the widgets inside one allowed widget; everything else in
// the application gets nothing. Event filters and handlers of the widgets
// beneath never see the input, so no page can act on it.
class InputShield : public QObject
{
    Q_OBJECT

public:
    explicit InputShield(QObject *parent = nullptr);
    ~InputShield() override;

    // focusTarget (inside allowed) takes the focus now and whenever focus
    // strays outside allowed.
    void raise(QWidget *allowed, QWidget *focusTarget);
    void lower();
    bool isRaised() const { return _allowed != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _isAllowed(const QObject *receiver) const;
    void _onFocusChanged(QWidget *old, QWidget *now);

    QPointer<QWidget> _allowed;
    QPointer<QWidget> _focusTarget;
};

} // namespace corvane
