#pragma once

#include "theme/material_icons.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QStyledItemDelegate>

#include <optional>

class QListView;

namespace corvane {

// Icons of the notes page that the glyph list does not name yet (code
// points of the bundled Material Icons font).
namespace note_glyphs {
inline constexpr Glyph noDate = Glyph(0xe614); // event_busy
inline constexpr Glyph period = Glyph(0xf108); // horizontal_rule
inline constexpr Glyph link = Glyph(0xe157); // link
inline constexpr Glyph tag = Glyph(0xe54e); // local_offer
} // namespace note_glyphs

// One row of the notes list: a group's header, or a note's card.
struct NoteListItem
{
    bool isHeader = false;
    QString header {}; // "NO DATE", "2025"
    QString id {};
    Glyph whenIcon = note_glyphs::noDate;
    QString when {}; // the when header
    QString text {}; // body, title or "Empty note"
    QString firstTag {}; // empty without tags
    QStringList chips {}; // chart labels; "All charts" alone for "*"

    friend bool operator==(const NoteListItem &, const NoteListItem &) = default;
};

// The rows of the list; the view makes widgets for none of them, the
// delegate paints those in view.
class NotesListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, HeaderRole };

    using QAbstractListModel::QAbstractListModel;

    void setItems(QList<NoteListItem> items);
    const QList<NoteListItem> &items() const { return _items; }
    const NoteListItem &item(int row) const { return _items.at(row); }
    // The row of the note's card; -1 when it is not listed.
    int rowOf(const QString &id) const;

    const std::optional<QString> &selectedId() const { return _selectedId; }
    void setSelectedId(const std::optional<QString> &id);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<NoteListItem> _items;
    std::optional<QString> _selectedId;
};

// Paints a header as small spaced capitals and a note as its card: the
// when line with the first tag, up to three lines of text, and the chips
// of its charts. The selected note's card has the amber border.
class NoteCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit NoteCardDelegate(QListView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QListView *_view;
};

} // namespace corvane
