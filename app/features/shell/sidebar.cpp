/*
 * Builds and paints the shell's navigation column, which switches between a wide form with labels
 * and a narrow rail of icons. The constructor makes the widgets once from kEntries; after that
 * setState is the way in, passing the given SidebarState on to the profile switcher, the entries,
 * the section labels and the stacked header and footer, and then animating the width. Clicks
 * change nothing here: they leave as signals, and the selection moves when the shell calls
 * setState again.
 */
#include "features/shell/sidebar.h"

#include "theme/lumenary_brand.h"
#include "theme/lumenary_colors.h"
#include "theme/scroll_behavior.h"
#include "widgets/buttons.h"
#include "widgets/glyph_view.h"
#include "widgets/kit_accessibility.h"
#include "widgets/pressable.h"
#include "widgets/page_scroll_area.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/text_label.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace corvane {

namespace {

// A row of the table the constructor walks in order. iconStyle applies to the unselected icon;
// paintEvent draws selectedIcon without passing a style. pageIndex is what pageSelected sends and
// what is compared with SidebarState::selectedIndex. It is not the position in the table: Tests
// stands at index 2 and has page 3.
struct Entry
{
    const char *section; // starts a section when set
    const char *label;
    int pageIndex;
    Glyph icon;
    GlyphStyle iconStyle;
    Glyph selectedIcon;
};

// Page 2 (all tests) has no entry. The last entry stays below the list.
constexpr Entry kEntries[] = {
    { "Overview", "Home", 0, Glyph::Home, GlyphStyle::Outlined, Glyph::Home },
    { nullptr, "Today", 1, Glyph::Today, GlyphStyle::Outlined, Glyph::Today },
    { "Labs", "Tests", 3, Glyph::ShowChart, GlyphStyle::Filled, Glyph::ShowChart },
    { nullptr, "Records", 4, Glyph::Description, GlyphStyle::Outlined, Glyph::Description },
    { nullptr, "Notes", 5, Glyph::StickyNote, GlyphStyle::Outlined, Glyph::StickyNote },
    { "Care", "Medicines", 6, Glyph::Medication, GlyphStyle::Outlined, Glyph::Medication },
    { nullptr, "Habits", 7, Glyph::CheckCircleOutline, GlyphStyle::Filled, Glyph::CheckCircle },
    { nullptr, "Reminders", 8, Glyph::NotificationsNone, GlyphStyle::Filled, Glyph::Notifications },
    { nullptr, "Visits", 9, Glyph::EventNote, GlyphStyle::Outlined, Glyph::EventNote },
    { nullptr, "Doctors", 10, Glyph::MedicalServices, GlyphStyle::Outlined, Glyph::MedicalServices },
    { "You", "Health profile", 11, Glyph::FavoriteBorder, GlyphStyle::Filled, Glyph::Favorite },
};

// The text itself is upper-cased, so Labs in the table reads LABS on the label.
TextLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = new TextLabel(text.toUpper(), TextRole::LabelMedium, parent);
    label->setTone(LumenaryColors::Token::InkSubtle);
    label->setLetterSpacing(0.8);
    label->setContentsMargins(16, 14, 16, 4);
    return label;
}

} // namespace

NavItem::NavItem(Glyph icon, GlyphStyle iconStyle, Glyph selectedIcon, const QString &label, int pageIndex,
                 QWidget *parent)
    : Pressable(parent)
    , _icon(icon)
    , _iconStyle(iconStyle)
    , _selectedIcon(selectedIcon)
    , _pageIndex(pageIndex)
{
    // The label is kept as the button's text; label(), the painting and the collapsed tooltip read
    // it back from there.
    setText(label);
    setAccessibleName(label);
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // markOneOf gets the same value as _selected, here and in setSelected, so the two stay in
    // step.
    markOneOf(this, false);
}

void NavItem::setSelected(bool selected)
{
    // Sidebar::setState calls this for each entry at each update. When page 0 gives way to page 1,
    // only those two entries get past this check to be marked and repainted.
    if (_selected == selected)
        return;
    _selected = selected;
    markOneOf(this, selected);
    update();
}

void NavItem::setCollapsed(bool collapsed)
{
    _collapsed = collapsed;
    // The label travels as a tooltip while the rail shows icons only.
    setToolTip(collapsed ? text() : QString());
    update();
}

// Paints in layers: background, focus ring, icon, label. Selection outranks hover and press, so
// the current page's entry keeps its tint under the mouse. The base class is not called, so
// whatever should be seen has to be drawn here.
void NavItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF band = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(band, 12, 12);
    if (_selected)
        painter.fillPath(shape, LumenaryColors::tealTint());
    else if (underMouse() || isDown())
        painter.fillPath(shape, LumenaryColors::chip());
    if (hasFocus())
        paintFocusRing(painter, band, 12);

    const QPixmap icon = _selected
        ? renderGlyph(_selectedIcon, LumenaryColors::teal(), 20, devicePixelRatioF())
        : renderGlyph(_icon, LumenaryColors::inkMuted(), 20, devicePixelRatioF(), _iconStyle);
    // Centres the 20 px icon: at the fixed height of 44 it starts at y 12.
    const int iconY = (height() - 20) / 2;
    if (_collapsed) {
        painter.drawPixmap((width() - 20) / 2, iconY, icon);
        return;
    }
    painter.drawPixmap(14, iconY, icon);
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(_selected ? QFont::Bold : QFont::DemiBold);
    painter.setFont(f);
    painter.setPen(_selected ? LumenaryColors::tealDark() : LumenaryColors::inkMuted());
    // The text starts after a 14 px margin, the 20 px icon and a 12 px gap, at x 46, and stops 14
    // px before the right edge. An entry 216 px wide leaves 156 px; a longer label is elided.
    const QRect textBox(14 + 20 + 12, 0, width() - (14 + 20 + 12) - 14, height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(f).elidedText(text(), Qt::ElideRight, textBox.width()));
}

ProfileSwitcher::ProfileSwitcher(QWidget *parent)
    : Pressable(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProfileSwitcher::setProfile(const QString &name, const QString &initial)
{
    _name = name;
    _initial = initial;
    // The hint is the accessible name in both forms, but a tooltip only when collapsed, where the
    // name is not painted. setCollapsed reads it back from accessibleName, so the tooltip comes
    // out right whichever of the two is called last.
    const QString hint = QStringLiteral("Switch profile · ") + name;
    setAccessibleName(hint);
    setToolTip(_collapsed ? plainToolTip(hint) : QString());
    update();
}

void ProfileSwitcher::setCollapsed(bool collapsed)
{
    _collapsed = collapsed;
    setToolTip(collapsed ? plainToolTip(accessibleName()) : QString());
    // The two forms have different size hints and the vertical policy is Fixed, so the layout has
    // to be told to ask for the hint again.
    updateGeometry();
    update();
}

QSize ProfileSwitcher::sizeHint() const
{
    // Collapsed: the 36 px avatar with 6 px above and below, 48 in all. Expanded: the avatar, 10
    // px above and below and a 1 px border at both edges, 58 in all.
    return _collapsed ? QSize(48, 36 + 12) : QSize(200, 36 + 20 + 2);
}

void ProfileSwitcher::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (_collapsed) {
        if (underMouse()) {
            QPainterPath shape;
            shape.addRoundedRect(box, 14, 14);
            painter.fillPath(shape, LumenaryColors::chip());
        }
    } else {
        painter.setPen(QPen(LumenaryColors::border(), 1));
        painter.setBrush(underMouse() ? LumenaryColors::chip() : LumenaryColors::surface());
        // A 1 px line is centred on its path. Moving the box in by half a pixel keeps the whole
        // stroke inside the widget, where it is not clipped.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
    if (hasFocus())
        paintFocusRing(painter, box, 14);

    // Centred in the heights from sizeHint: (48 - 36) / 2 gives y 6 and (58 - 36) / 2 gives y 11.
    // A changed height there needs a changed y here.
    const QRectF avatar = _collapsed ? QRectF((width() - 36) / 2.0, 6, 36, 36) : QRectF(12, 11, 36, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(LumenaryColors::teal());
    painter.drawEllipse(avatar);
    QFont initialFont = font();
    initialFont.setPixelSize(15);
    initialFont.setWeight(QFont::Bold);
    painter.setFont(initialFont);
    painter.setPen(LumenaryColors::onInk());
    painter.drawText(avatar, Qt::AlignCenter, _initial);
    if (_collapsed)
        return;

    const qreal textX = avatar.right() + 10;
    // On the right a 12 px margin, the 16 px arrow and a 6 px gap are taken off. At a width of
    // 216, textX is 58 and 124 px remain.
    const qreal textWidth = width() - textX - 12 - 16 - 6;
    QFont caption = font();
    caption.setPixelSize(12);
    caption.setWeight(QFont::Normal);
    painter.setFont(caption);
    painter.setPen(LumenaryColors::inkSubtle());
    painter.drawText(QRectF(textX, 11, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Viewing"));
    QFont nameFont = font();
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::Bold);
    painter.setFont(nameFont);
    painter.setPen(LumenaryColors::ink());
    // The caption runs from y 11 to 27 and the name from 27 to 47, which together is exactly the
    // height of the avatar.
    painter.drawText(QRectF(textX, 27, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(_name, Qt::ElideRight, static_cast<int>(textWidth)));
    painter.drawPixmap(width() - 12 - 16, (height() - 16) / 2,
                       renderGlyph(Glyph::UnfoldMore, LumenaryColors::inkMuted(), 16, devicePixelRatioF()));
}

Sidebar::Sidebar(QWidget *parent)
    : QFrame(parent)
    , _widthAnimation(new QVariantAnimation(this))
    , _profile(new ProfileSwitcher(this))
{
    setProperty("kind", QStringLiteral("sidebar"));
    setFixedWidth(expandedWidth);
    _widthAnimation->setDuration(animationMs);
    _widthAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Each step sets a fixed width, so the surrounding layout follows the animation and cannot
    // stretch the sidebar in between.
    connect(_widthAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFixedWidth(value.toInt()); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 24, 16, 20);
    column->setSpacing(0);
    column->addWidget(_buildHeader());
    // Remembered in _gaps because setState changes their height; the column layout owns them once
    // they are added.
    _gaps = { new QSpacerItem(0, 20, QSizePolicy::Minimum, QSizePolicy::Fixed),
              new QSpacerItem(0, 20, QSizePolicy::Minimum, QSizePolicy::Fixed) };
    column->addSpacerItem(_gaps.at(0));
    column->addWidget(_profile);
    connect(_profile, &QAbstractButton::clicked, this, &Sidebar::familyRequested);
    column->addSpacerItem(_gaps.at(1));

    auto *list = new QWidget;
    list->setProperty("surface", QStringLiteral("none"));
    auto *entries = new QVBoxLayout(list);
    _entries = entries;
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(4);
    auto *pinned = new QVBoxLayout;
    pinned->setSpacing(4);
    for (const Entry &entry : kEntries) {
        // Recognised by its address, as the last element of the table. Its section label goes with
        // it, so You and Health profile both land in pinned, below the scroll area. An entry
        // appended to the table would take over that place.
        const bool isLast = &entry == &kEntries[std::size(kEntries) - 1];
        QVBoxLayout *target = isLast ? pinned : entries;
        // pinned has no widget of its own before addLayout, so what goes into it gets the sidebar
        // as its parent directly.
        QWidget *owner = isLast ? static_cast<QWidget *>(this) : list;
        if (entry.section) {
            auto *label = sectionLabel(QString::fromLatin1(entry.section), owner);
            target->addWidget(label);
            _sectionLabels.append(label);
        }
        auto *item = new NavItem(entry.icon, entry.iconStyle, entry.selectedIcon,
                                 QString::fromLatin1(entry.label), entry.pageIndex, owner);
        connect(item, &QAbstractButton::clicked, this,
                [this, item] { Q_EMIT pageSelected(item->pageIndex()); });
        target->addWidget(item);
        _items.append(item);
    }
    // Takes up the spare height, so the entries stay together at the top.
    entries->addStretch(1);
    // The areas are made on the sidebar: moved into it later, what they
    // hold would be styled a second time.
    auto *scroll = new ColumnScrollArea(this);
    _scroll = scroll;
    scroll->setWidget(list);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    applyLumenaryScrollBehavior(scroll);
    // A short window scrolls the entries; the bar shows that more are below.
    showSlimScrollBar(scroll);
    column->addWidget(scroll, 1);
    column->addLayout(pinned);
    column->addWidget(_buildFooter());
    // Has to come last, since setState uses the header, footer, scroll area and gaps made above.
    // In the default state the width already is expandedWidth, so no animation starts.
    setState(_state);
}

void Sidebar::resizeEvent(QResizeEvent *event)
{
    // A lower window can push the current entry out of view, so a resize scrolls it back. The
    // steps of the width animation come through here as well.
    QFrame::resizeEvent(event);
    _revealSelected();
}

void Sidebar::_revealSelected()
{
    // The entries have their right positions only after the pending layout pass, so the scrolling
    // is queued in the event loop. With this as context, a sidebar deleted before then gets no
    // call.
    QTimer::singleShot(0, this, [this] {
        for (NavItem *item : std::as_const(_items)) {
            // The pinned last entry is not inside the scrolled widget and is passed over. With
            // selectedIndex -1 or 2 no entry is selected and nothing scrolls.
            if (item->isSelected() && _scroll->widget()->isAncestorOf(item))
                _scroll->ensureWidgetVisible(item, 0, 8);
        }
    });
}

// Page 0 is the wide form and page 1 the rail, here and in the footer; setState picks them by
// number, so the order of the addWidget calls matters. Both arrow buttons emit the same
// toggleRequested.
QWidget *Sidebar::_buildHeader()
{
    _header = new QStackedWidget(this);

    auto *expanded = new QWidget;
    auto *row = new QHBoxLayout(expanded);
    row->setContentsMargins(2, 0, 2, 0);
    row->addWidget(new LumenaryLockup(28, 22));
    row->addStretch(1);
    auto *collapse = new IconButton(Glyph::DoubleArrowLeft, QStringLiteral("Collapse sidebar"), 20,
                                    LumenaryColors::Token::InkMuted);
    connect(collapse, &QToolButton::clicked, this, &Sidebar::toggleRequested);
    row->addWidget(collapse);

    auto *collapsed = new QWidget;
    auto *stack = new QVBoxLayout(collapsed);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto *expand = new IconButton(Glyph::DoubleArrowRight, QStringLiteral("Expand sidebar"), 22,
                                  LumenaryColors::Token::Ink);
    connect(expand, &QToolButton::clicked, this, &Sidebar::toggleRequested);
    stack->addWidget(expand, 0, Qt::AlignHCenter);
    stack->addWidget(new LumenaryMark(28), 0, Qt::AlignHCenter);

    _header->addWidget(expanded);
    _header->addWidget(collapsed);
    return _header;
}

QWidget *Sidebar::_buildFooter()
{
    _footer = new QStackedWidget(this);
    auto *expanded = new QWidget;
    auto *row = new QHBoxLayout(expanded);
    row->setContentsMargins(8, 12, 8, 0);
    row->setSpacing(8);
    row->addWidget(new GlyphView(Glyph::LockOutline, 14, LumenaryColors::Token::Teal));
    auto *note = new TextLabel(QStringLiteral("Encrypted · on this device"), TextRole::BodySmall);
    row->addWidget(note, 1);

    auto *collapsed = new QWidget;
    auto *centre = new QVBoxLayout(collapsed);
    centre->setContentsMargins(0, 8, 0, 0);
    auto *rail = new GlyphView(Glyph::LockOutline, 16, LumenaryColors::Token::Teal);
    // The rail has no room for the sentence, so the icon carries it as accessible name and
    // tooltip.
    rail->setAccessibleName(QStringLiteral("Encrypted · on this device"));
    rail->setToolTip(rail->accessibleName());
    centre->addWidget(rail, 0, Qt::AlignHCenter);

    _footer->addWidget(expanded);
    _footer->addWidget(collapsed);
    _footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return _footer;
}

void Sidebar::setState(const SidebarState &state)
{
    // Also true when the flag is unchanged but the width has not arrived yet. If a collapse has
    // reached 160 px when another state comes in, the animation starts over from 160 towards 72.
    const bool collapseChanged = state.collapsed != _state.collapsed
        || width() != (state.collapsed ? collapsedWidth : expandedWidth);
    _state = state;
    _profile->setProfile(state.profileName, state.profileInitial);
    _profile->setCollapsed(state.collapsed);
    for (NavItem *item : std::as_const(_items)) {
        item->setSelected(item->pageIndex() == state.selectedIndex);
        item->setCollapsed(state.collapsed);
    }
    for (QWidget *label : std::as_const(_sectionLabels))
        label->setVisible(!state.collapsed);
    _header->setCurrentIndex(state.collapsed ? 1 : 0);
    _footer->setCurrentIndex(state.collapsed ? 1 : 0);
    // A stacked widget asks for the size of its largest page. Fixing the height to the current
    // page's hint avoids an empty band around the smaller one.
    _header->setFixedHeight(_header->currentWidget()->sizeHint().height());
    _footer->setFixedHeight(_footer->currentWidget()->sizeHint().height());
    const int inset = state.collapsed ? 10 : 16;
    layout()->setContentsMargins(inset, 24, inset, 20);
    // The rail is too narrow for a bar beside its icons: it sets its icons
    // closer instead, so that every entry shows in the smallest window.
    _scroll->setVerticalScrollBarPolicy(state.collapsed ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    _entries->setSpacing(state.collapsed ? 0 : 4);
    for (QSpacerItem *gap : std::as_const(_gaps))
        gap->changeSize(0, state.collapsed ? 12 : 20, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // changeSize does not tell the layout about a spacer's new size; without invalidate the old
    // gaps could stay in effect.
    layout()->invalidate();
    _revealSelected();
    if (collapseChanged) {
        _widthAnimation->stop();
        // Starting from the present width lets a toggle in mid-animation turn round where it is,
        // without a jump.
        _widthAnimation->setStartValue(width());
        _widthAnimation->setEndValue(state.collapsed ? collapsedWidth : expandedWidth);
        _widthAnimation->start();
    }
}

} // namespace corvane
