#pragma once

#include <QWidget>

namespace corvane {

// A filled circle with a person's initial.
class Avatar : public QWidget
{
    Q_OBJECT

public:
    // The fill is LumenaryColors::avatar(colorIndex), read when painting so
    // it follows the theme.
    Avatar(const QString &initial, int colorIndex, int radius, QWidget *parent = nullptr);

    QString initial() const { return _initial; }
    QSize sizeHint() const override { return { 2 * _radius, 2 * _radius }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _initial;
    int _colorIndex;
    int _radius;
};

} // namespace corvane
