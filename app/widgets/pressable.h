#pragma once

#include <QAbstractButton>

namespace corvane {

// A custom-painted button: reachable with Tab, pressed with Enter, Return or
// Space, repainted on hover. Subclasses paint it.
class Pressable : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Pressable(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace corvane
