#pragma once

#include <QLabel>
#include <QWidget>

class QSvgRenderer;

namespace corvane {

// The brand mark, drawn square at the given size.
class LumenaryMark : public QWidget
{
    Q_OBJECT

public:
    static inline const QString assetPath = QStringLiteral(":/assets/brand/lumenary-mark.svg");

    explicit LumenaryMark(int size, QWidget *parent = nullptr);

    QSize sizeHint() const override { return { _size, _size }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _size;
    QSvgRenderer *_renderer;
};

// The product word in the display face.
class LumenaryWordmark : public QLabel
{
    Q_OBJECT

public:
    explicit LumenaryWordmark(int size, QWidget *parent = nullptr);
};

// The mark and the word side by side, taking only the room they need.
class LumenaryLockup : public QWidget
{
    Q_OBJECT

public:
    LumenaryLockup(int markSize, int wordmarkSize, QWidget *parent = nullptr);
};

} // namespace corvane
