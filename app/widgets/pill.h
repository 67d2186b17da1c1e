#pragma once

#include <QWidget>

namespace corvane {

enum class PillTone { Teal, Orange, Blue, Neutral, Ink };

// A small fully rounded label on a tinted ground ("In range", "High").
class Pill : public QWidget
{
    Q_OBJECT

public:
    explicit Pill(const QString &text, PillTone tone = PillTone::Neutral, QWidget *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    PillTone tone() const { return _tone; }
    void setTone(PillTone tone);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    PillTone _tone;
};

} // namespace corvane
