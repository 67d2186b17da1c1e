#pragma once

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
    QString note {}; // a last muted line of up to two lines, cut with an ellipsis
    QString initial {}; // a letter in a tinted circle before the text; none when empty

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

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A long list of cards (visits, reminders, doctors) that creates no widget
// per row. One card at most is drawn selected, by key; a click, Enter or
// Space on a card reports its key.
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

Q_SIGNALS:
    void cardActivated(const QString &key);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _activate(const QModelIndex &index);

    CardListModel *_model;
};

} // namespace corvane
