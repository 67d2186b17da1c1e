#pragma once

#include "theme/lumenary_colors.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

#include <optional>

namespace corvane {

// One line of a card under its title.
struct CardLine
{
    QString text;
    int pixelSize = 13;
    bool muted = true;

    friend bool operator==(const CardLine &, const CardLine &) = default;
};

// One row of a card list: a small bold header between groups, or a card.
struct CardRow
{
    enum class Kind { Header, Card };

    Kind kind = Kind::Card;
    QString key {}; // what selects the card; empty for headers
    QString title {};
    int titlePixelSize = 14;
    QList<CardLine> lines {};
    // A small rounded label under the lines, on a tint.
    std::optional<QString> pill {};
    LumenaryColors::Token pillFill = LumenaryColors::Token::Chip;
    LumenaryColors::Token pillText = LumenaryColors::Token::InkMuted;
    // Unselected cards fill with the chip colour instead of the surface.
    bool chipFill = false;
    // The card carries an actions button at its right.
    bool hasMenu = false;

    friend bool operator==(const CardRow &, const CardRow &) = default;
};

// The rows of a card list and which card is selected.
class CardRowModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int RowRole = Qt::UserRole + 1;
    static constexpr int SelectedRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;

    void setRows(const QList<CardRow> &rows);
    const QList<CardRow> &rows() const { return _rows; }
    void setSelectedKey(const QString &key);
    QString selectedKey() const { return _selectedKey; }
    // The row of the card with the key; -1 when none.
    int rowOf(const QString &key) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<CardRow> _rows;
    QString _selectedKey;
};

// A long list of cards that paints only the rows in view. A click (or
// Enter) on a card reports its key; a click on its actions button (or the
// menu key) asks for its actions. A selected card is washed in the accent.
class CardRowList : public QListView
{
    Q_OBJECT

public:
    explicit CardRowList(QWidget *parent = nullptr);

    CardRowModel *cardModel() const { return _model; }
    // Where the actions button of the row is, in viewport coordinates.
    QRect menuRect(int row) const;

Q_SIGNALS:
    void cardActivated(const QString &key);
    void menuRequested(const QString &key);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    CardRowModel *_model;
};

} // namespace corvane
