#pragma once

#include "theme/lumenary_colors.h"

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QStringList>
#include <QStyledItemDelegate>

#include <optional>

namespace corvane {

// One entry of a card list: a selectable card, or a small heading that
// groups the cards after it.
struct CardListItem
{
    enum class Kind { Card, Heading };

    Kind kind = Kind::Card;
    QString key {}; // what selection and activation report; empty for headings
    QString title {};
    QStringList lines {}; // small muted lines under the title, one line each
    QString note {}; // a last line of up to two lines, cut with an ellipsis
    bool noteMuted = true; // false: the note is body text in ink
    QString initial {}; // a letter in a tinted circle before the text; none when empty
    // A small rounded label under the text, on a tint.
    std::optional<QString> pill {};
    LumenaryColors::Token pillFill = LumenaryColors::Token::Chip;
    LumenaryColors::Token pillText = LumenaryColors::Token::InkMuted;
    // Unselected, the card fills with the chip colour instead of the surface.
    bool chipFill = false;
    // The tooltip of an actions button at the card's right; no button when empty.
    QString menuLabel {};

    friend bool operator==(const CardListItem &, const CardListItem &) = default;
};

class CardListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    enum Role { ItemRole = Qt::UserRole + 1, SelectedRole };

    void setItems(const QList<CardListItem> &items);
    const QList<CardListItem> &items() const { return _items; }
    int rowOfKey(const QString &key) const;
    void setSelectedKey(const std::optional<QString> &key);
    const std::optional<QString> &selectedKey() const { return _selectedKey; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<CardListItem> _items;
    std::optional<QString> _selectedKey;
};

// Paints the items of a CardListView; only rows in view are ever painted.
class CardListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int gap = 8;
    static constexpr int radius = 18;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A long list of cards (visits, reminders, doctors, medicines) that creates
// no widget per row. One card at most is drawn selected, by key; a click,
// Enter or Space on a card reports its key. A click on a card's actions
// button, the menu key or Shift+F10 asks for its actions instead.
class CardListView : public QListView
{
    Q_OBJECT

public:
    explicit CardListView(const QString &accessibleName, QWidget *parent = nullptr);

    void setItems(const QList<CardListItem> &items);
    const QList<CardListItem> &items() const { return _model->items(); }
    void setSelectedKey(const std::optional<QString> &key);
    const std::optional<QString> &selectedKey() const { return _model->selectedKey(); }
    // Where the card of the key lies in the viewport; empty when it has none.
    QRect cardRect(const QString &key) const;
    // Where the actions button of the card lies; empty when it has none.
    QRect menuRect(const QString &key) const;

Q_SIGNALS:
    void cardActivated(const QString &key);
    void menuRequested(const QString &key);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void _clicked(const QModelIndex &index);
    void _activate(const QModelIndex &index);
    QRect _menuRect(const QModelIndex &index) const;

    CardListModel *_model;
    QPoint _releasedAt;
};

} // namespace corvane
