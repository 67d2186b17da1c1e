#pragma once

#include <QFrame>

namespace corvane {

// The kit's card: surface, corners 18, a hairline border; an inner card,
// one that sits inside another, has corners of 14.
class Card : public QFrame
{
    Q_OBJECT

public:
    enum class Shape { Outer, Inner };

    explicit Card(QWidget *parent = nullptr);
    explicit Card(Shape shape, QWidget *parent = nullptr);
};

// A 1-pixel line in the divider colour.
class Divider : public QFrame
{
    Q_OBJECT

public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);
};

} // namespace corvane
