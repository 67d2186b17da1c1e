#pragma once

#include "theme/material_icons.h"
#include "widgets/pressable.h"

class QAction;
class QMenu;

namespace corvane {

// A stadium chip over a list that names what narrows it and opens a menu
// of choices: an icon, the label and a down arrow. It is filled in ink
// while the list is narrowed. Its owner fills the menu.
class MenuPill : public Pressable
{
    Q_OBJECT

public:
    MenuPill(Glyph glyph, const QString &tooltip, QWidget *parent = nullptr);

    QString label() const { return _label; }
    void setLabel(const QString &label);
    bool isActive() const { return _active; }
    void setActive(bool active);
    QMenu *menu() const { return _menu; }
    // Adds a menu item; the current one is bold and carries a check.
    QAction *addChoice(const QString &text, bool current);
    // Marks a menu item as the current one or not, in place: an item stays
    // the same object while the menu lives, so one that is being chosen is
    // never deleted under its own trigger.
    void setChoiceCurrent(QAction *action, bool current);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph _glyph;
    QString _label;
    bool _active = false;
    QMenu *_menu;
};

} // namespace corvane
