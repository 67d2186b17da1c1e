#pragma once

#include <QFrame>

namespace corvane {

class TextLabel;

// A small tile with a caption above a value ("Values" / "12") and an
// optional detail line under it ("since 2019").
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

private:
    void _describe();

    TextLabel *_caption;
    TextLabel *_value;
    TextLabel *_detail;
};

} // namespace corvane
