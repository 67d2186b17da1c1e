#pragma once

#include "theme/material_icons.h"
#include "widgets/pressable.h"

#include <QFrame>
#include <QList>

class QVariantAnimation;
class QScrollArea;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class IconButton;
class TextLabel;

// What the shell shows in the sidebar.
struct SidebarState
{
    QString profileName = QStringLiteral("Profile");
    QString profileInitial = QStringLiteral("?");
    int selectedIndex = 0; // -1 highlights no entry (family mode)
    bool collapsed = false;
};

// One navigation entry: its icon, and its label unless the rail is collapsed.
class NavItem : public Pressable
{
    Q_OBJECT

public:
    NavItem(Glyph icon, GlyphStyle iconStyle, Glyph selectedIcon, const QString &label, int pageIndex,
            QWidget *parent = nullptr);

    int pageIndex() const { return _pageIndex; }
    QString label() const { return text(); }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    void setCollapsed(bool collapsed);

    QSize sizeHint() const override { return { 64, 44 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph _icon;
    GlyphStyle _iconStyle;
    Glyph _selectedIcon;
    int _pageIndex;
    bool _selected = false;
    bool _collapsed = false;
};

// The profile switcher: the avatar, and when expanded the name in a card.
class ProfileSwitcher : public Pressable
{
    Q_OBJECT

public:
    explicit ProfileSwitcher(QWidget *parent = nullptr);

    void setProfile(const QString &name, const QString &initial);
    void setCollapsed(bool collapsed);
    QString initial() const { return _initial; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _name;
    QString _initial;
    bool _collapsed = false;
};

// The shell's left column: brand, collapse toggle, profile switcher, the
// navigation entries in their sections and the encryption note. It holds no
// state of its own beyond what the shell last gave it.
class Sidebar : public QFrame
{
    Q_OBJECT

public:
    static constexpr int expandedWidth = 248;
    static constexpr int collapsedWidth = 72;
    static constexpr int animationMs = 200;

    explicit Sidebar(QWidget *parent = nullptr);

    void setState(const SidebarState &state);
    const SidebarState &state() const { return _state; }

    QList<NavItem *> items() const { return _items; }
    ProfileSwitcher *profileSwitcher() const { return _profile; }

Q_SIGNALS:
    void toggleRequested();
    void pageSelected(int pageIndex);
    void familyRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildHeader();
    // Scrolls the entries so the current page's shows (after layout).
    void _revealSelected();
    QWidget *_buildFooter();

    SidebarState _state;
    QVariantAnimation *_widthAnimation;
    QStackedWidget *_header;
    ProfileSwitcher *_profile;
    QList<NavItem *> _items;
    QList<QWidget *> _sectionLabels;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_entries = nullptr;
    // The gaps above and below the profile switcher.
    QList<QSpacerItem *> _gaps;
    QStackedWidget *_footer;
};

} // namespace corvane
