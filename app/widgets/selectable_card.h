#pragma once

#include "widgets/pressable.h"

class QHBoxLayout;
class QVBoxLayout;

namespace corvane {

class TextLabel;

// A card in a list that a click selects or opens: a bold title over lines
// of detail, with an optional leading icon and trailing mark. A selected
// card is washed in the accent, its title in the dark accent.
class SelectableCard : public Pressable
{
    Q_OBJECT

public:
    explicit SelectableCard(const QString &title, QWidget *parent = nullptr);

    TextLabel *titleLabel() const { return _title; }
    // Adds a line under the title (and under the lines before it).
    void addLine(QWidget *line);
    void setLeading(QWidget *leading);
    void setTrailing(QWidget *trailing);

    bool isSelected() const { return _selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _describe();

    TextLabel *_title;
    QHBoxLayout *_row;
    QVBoxLayout *_lines;
    bool _selected = false;
};

} // namespace corvane
