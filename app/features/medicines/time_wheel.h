#pragma once

#include <QAbstractSlider>
#include <QString>

namespace corvane {

// A wheel of whole numbers from 0 to a maximum that always rests on one of
// them: turned by dragging, the mouse wheel or the arrow keys. valueChanged
// reports the value it came to rest on.
class TimeWheel : public QAbstractSlider
{
    Q_OBJECT

public:
    static constexpr int itemHeight = 36;
    static constexpr int wheelHeight = 120;

    TimeWheel(int maximum, const QString &caption, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int _pressY = 0;
    int _pressValue = 0;
    qreal _dragOffset = 0; // pixels the items trail the position by while dragged
};

} // namespace corvane
