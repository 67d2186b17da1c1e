#pragma once

#include "widgets/pressable.h"

#include <QFont>
#include <QWidget>

class QPainter;

namespace corvane {

// A note tag in its own colours, as the cards, the detail pane and the
// editor's chips show it.
QFont tagPillFont();
QSize tagPillSize(const QString &tag);
void paintTagPill(QPainter &painter, const QRect &rect, const QString &tag);

class TagPill : public QWidget
{
    Q_OBJECT

public:
    explicit TagPill(const QString &tag, QWidget *parent = nullptr);

    QString tag() const { return _tag; }
    QSize sizeHint() const override { return tagPillSize(_tag); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _tag;
};

// A tag the editor offers: filled in the tag's colours while chosen,
// neutral otherwise.
class TagChip : public Pressable
{
    Q_OBJECT

public:
    explicit TagChip(const QString &tag, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace corvane
