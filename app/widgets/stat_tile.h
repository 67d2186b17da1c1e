#pragma once

#include "theme/lumenary_colors.h"

#include <QFrame>

#include <optional>

namespace corvane {

class ElidedLabel;
class TextLabel;

// A small tile with a caption above a value ("Values" / "12") and an
// optional detail line under it ("since 2019"). An empty value is not
// shown; the detail then takes up to two lines, else one, cut with an
// ellipsis and the whole detail as the tooltip.
class StatTile : public QFrame
{
    Q_OBJECT

public:
    StatTile(const QString &caption, const QString &value, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const;
    TextLabel *valueLabel() const { return _value; }

    // An empty detail hides the line.
    void setDetail(const QString &detail);
    QString detail() const;
    ElidedLabel *detailLabel() const { return _detail; }

    // The value in the display face at 22, for a headline figure.
    void setLargeValue(bool large);
    // The value and the detail in the accent colour, the detail semi-bold;
    // none gives ink and the quiet detail colour.
    void setAccent(std::optional<LumenaryColors::Token> accent);

private:
    void _describe();

    TextLabel *_caption;
    TextLabel *_value;
    ElidedLabel *_detail;
};

} // namespace corvane
