#pragma once

#include <QDateTime>
#include <QFrame>
#include <QString>

#include <optional>

namespace corvane {

class LumenaryButton;
class TextLabel;

// The review screen's check / collection date: the date in force, where it
// came from, and the button that asks for another.
class ReviewDateField : public QFrame
{
    Q_OBJECT

public:
    explicit ReviewDateField(QWidget *parent = nullptr);

    // No date: "Tap to set" and a note that today is used. `source` is the
    // report's label for the date ("Set manually" after a pick).
    void showDate(const std::optional<QDateTime> &date, const std::optional<QString> &source);

    LumenaryButton *button() const { return _button; }
    TextLabel *valueLabel() const { return _value; }
    TextLabel *noteLabel() const { return _note; }

Q_SIGNALS:
    void pickRequested();

private:
    TextLabel *_value;
    TextLabel *_note;
    LumenaryButton *_button;
};

} // namespace corvane
