#pragma once

#include <QFrame>

namespace corvane {

class TextLabel;

// A small tile with a caption above a value ("Values" / "12").
class StatTile : public QFrame
{
    Q_OBJECT

public:
    StatTile(const QString &caption, const QString &value, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const;
    TextLabel *valueLabel() const { return _value; }

private:
    TextLabel *_caption;
    TextLabel *_value;
};

} // namespace corvane
