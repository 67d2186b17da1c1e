#pragma once

#include <QWidget>

#include <optional>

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
    // Inner spacing and corner radius; none keeps the fully rounded ends.
    void setShape(int padX, int padY, std::optional<qreal> cornerRadius);
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    PillTone _tone;
    int _padX;
    int _padY;
    std::optional<qreal> _cornerRadius;
};

} // namespace corvane
