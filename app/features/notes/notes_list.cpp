/*
 * Holds the rows of a notes list and paints them as headers and cards. The model keeps the rows
 * and the selected note's id; the delegate reads both directly from it rather than through data().
 * One function works out where the parts of a card go, and size hint and painting both call it, so
 * reserved height and drawing agree as long as both get the same width. Selection is kept by id,
 * not by row, so it outlasts a change of the rows.
 */
#include "features/notes/notes_list.h"

#include "features/notes/tag_pill.h"
#include "theme/lumenary_colors.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace corvane {

namespace {

constexpr int kCardGap = 8; // between cards, split above and below
constexpr int kPad = 14;
constexpr int kIcon = 16;
constexpr int kRowGap = 8;
constexpr int kMaxLines = 3;
constexpr int kChipHeight = 24;
constexpr int kChipGap = 6;
constexpr int kChipPad = 8;
constexpr int kChipIcon = 14;
constexpr int kHeaderHeight = 34;

// Sizes are in pixels, like the layout constants above. Measuring and painting must use the same
// font helper for a text, or it no longer fits its rectangle.
QFont sized(int pixels, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

QFont whenFont()
{
    return sized(12, QFont::DemiBold);
}
QFont textFont()
{
    return sized(14, QFont::Normal);
}
QFont chipFont()
{
    return sized(12, QFont::Medium);
}
QFont headerFont()
{
    QFont f = sized(11, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return f;
}

// Where the parts of one card go, for painting and for its height alike.
struct CardGeometry
{
    QRect card;
    QRect icon;
    QRect when;
    QRect tag;
    QStringList lines;
    // The left end of the first line's baseline, not its top, because drawText() at a point puts
    // the baseline there.
    QPoint textOrigin;
    int lineSpacing = 0;
    QList<QRect> chips;
    QStringList chipTexts;
    int height = 0;
};

// The text wrapped to the width; past the last line the rest is cut with an ellipsis.
QStringList wrapped(const QString &text, int width)
{
    QString flat = text;
    // QTextLayout breaks a line at U+2028 but not at a newline. One character replaces one, so the
    // offsets below stay valid for flat.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, textFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    const QFontMetrics metrics(textFont());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last line allowed takes all the remaining text, not just what the layout put on it,
        // so the ellipsis appears when too much follows. Breaks in it become spaces: four short
        // lines a, b, c, d come out as "a", "b", "c d".
        if (lines.size() == kMaxLines - 1) {
            const QString rest = flat.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(flat.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator));
    }
    layout.endLayout();
    return lines;
}

CardGeometry layoutCard(const NoteListItem &item, const QRect &row)
{
    CardGeometry g;
    // Only the left, top and width of row matter: the card's bottom is set again at the end, so
    // sizeHint() can pass a height of 0.
    g.card = row.adjusted(0, kCardGap / 2, 0, -kCardGap / 2);
    const int left = g.card.left() + kPad;
    const int inner = std::max(40, g.card.width() - 2 * kPad);
    int y = g.card.top() + kPad;

    const QFontMetrics whenMetrics(whenFont());
    const int firstRow = std::max({ kIcon, whenMetrics.height(), item.firstTag.isEmpty() ? 0 : tagPillSize(item.firstTag).height() });
    g.icon = QRect(left, y + (firstRow - kIcon) / 2, kIcon, kIcon);
    int whenRight = left + inner;
    if (!item.firstTag.isEmpty()) {
        const QSize tag = tagPillSize(item.firstTag);
        const int tagWidth = std::min(tag.width(), inner / 2);
        g.tag = QRect(left + inner - tagWidth, y + (firstRow - tag.height()) / 2, tagWidth, tag.height());
        whenRight = g.tag.left() - kRowGap;
    }
    g.when = QRect(left + kIcon + 6, y, std::max(0, whenRight - left - kIcon - 6), firstRow);
    y += firstRow + kRowGap;

    const QFontMetrics textMetrics(textFont());
    g.lines = wrapped(item.text, inner);
    g.lineSpacing = textMetrics.lineSpacing();
    g.textOrigin = QPoint(left, y + textMetrics.ascent());
    y += int(g.lines.size()) * g.lineSpacing;

    if (!item.chips.isEmpty()) {
        y += kRowGap;
        const QFontMetrics chipMetrics(chipFont());
        int x = left;
        for (const QString &chip : item.chips) {
            // Padding, icon and a gap of 4 take 34 pixels, and the text is elided to the rest:
            // with 300 inside the card it gets 266, so a long chip fills one row.
            const int room = inner - 2 * kChipPad - kChipIcon - 4;
            const QString text = chipMetrics.elidedText(chip, Qt::ElideRight, room);
            const int width = 2 * kChipPad + kChipIcon + 4 + chipMetrics.horizontalAdvance(text);
            // The first chip of a row stays whatever its width, so no row is left empty. A later
            // one that would cross the right edge starts 30 pixels lower.
            if (x > left && x + width > left + inner) {
                x = left;
                y += kChipHeight + kChipGap;
            }
            g.chips.append(QRect(x, y, width, kChipHeight));
            g.chipTexts.append(text);
            x += width + kChipGap;
        }
        y += kChipHeight;
    }
    y += kPad;
    g.card.setBottom(y - 1);
    // Without chips this is 44 + firstRow + the text lines: 4 and 14 above, 8 under the first row,
    // 14 and 4 below. One row of chips adds 32, each further one 30.
    g.height = y - row.top() + kCardGap / 2;
    return g;
}

} // namespace

// The reset makes indexes held from before invalid. The selected id is left alone, so its card is
// marked again if the new rows contain it.
void NotesListModel::setItems(QList<NoteListItem> items)
{
    beginResetModel();
    _items = std::move(items);
    endResetModel();
}

int NotesListModel::rowOf(const QString &id) const
{
    for (int row = 0; row < _items.size(); ++row) {
        if (!_items.at(row).isHeader && _items.at(row).id == id)
            return row;
    }
    return -1;
}

void NotesListModel::setSelectedId(const std::optional<QString> &id)
{
    if (_selectedId == id)
        return;
    // The old row is looked up while the old id is still there: the card losing the border and the
    // one gaining it both need a repaint. An unlisted id gives -1 and no signal, but is kept.
    const int before = _selectedId ? rowOf(*_selectedId) : -1;
    _selectedId = id;
    const int after = id ? rowOf(*id) : -1;
    for (const int row : { before, after }) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row));
    }
}

int NotesListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_items.size());
}

QVariant NotesListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _items.size())
        return {};
    const NoteListItem &item = _items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (item.isHeader)
            return item.header;
    {
        // Empty parts are left out so no stray separator remains: "5 Mar 2025 · Travel · Felt fine
        // · All charts", or just the first and third without tag and charts.
        QStringList parts;
        for (const QString &part : { item.when, item.firstTag, item.text, item.chips.join(QStringLiteral(", ")) }) {
            if (!part.isEmpty())
                parts.append(part);
        }
        return parts.join(QStringLiteral(" · "));
    }
    case IdRole:
        return item.isHeader ? QVariant() : QVariant(item.id);
    case HeaderRole:
        return item.isHeader;
    default:
        return {};
    }
}

Qt::ItemFlags NotesListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || _items.at(index.row()).isHeader)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

NoteCardDelegate::NoteCardDelegate(QListView *view)
    : QStyledItemDelegate(view)
    , _view(view)
{ }

// The text wraps to the viewport's width, so a height holds only for the width it was measured at;
// when that width changes, the view has to ask again.
QSize NoteCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const NotesListModel *>(index.model());
    const int width = _view->viewport()->width();
    // A proxy model in between would fail this cast too: its rows get no height and paint() draws
    // nothing.
    if (!model)
        return { width, 0 };
    const NoteListItem &item = model->item(index.row());
    if (item.isHeader)
        return { width, kHeaderHeight };
    return { width, layoutCard(item, QRect(0, 0, width, 0)).height };
}

void NoteCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const NotesListModel *>(index.model());
    if (!model)
        return;
    const NoteListItem &item = model->item(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (item.isHeader) {
        painter->setFont(headerFont());
        painter->setPen(LumenaryColors::inkSubtle());
        painter->drawText(option.rect.adjusted(4, 0, 0, -6), Qt::AlignLeft | Qt::AlignBottom, item.header);
        painter->restore();
        return;
    }
    const CardGeometry g = layoutCard(item, option.rect);
    const bool selected = model->selectedId() == item.id;
    const bool focused = (option.state & QStyle::State_HasFocus) && _view->hasFocus();
    QPainterPath shape;
    // One pixel inside the card, because a 2 pixel pen is centred on the path and would otherwise
    // reach past the card's edge.
    shape.addRoundedRect(QRectF(g.card).adjusted(1, 1, -1, -1), 14, 14);
    painter->fillPath(shape, LumenaryColors::surface());
    if (selected)
        painter->setPen(QPen(LumenaryColors::orange(), 2));
    else if (focused)
        painter->setPen(QPen(LumenaryColors::teal(), 2));
    else
        painter->setPen(QPen(LumenaryColors::border(), 1));
    painter->drawPath(shape);

    const qreal dpr = painter->device()->devicePixelRatioF();
    painter->drawPixmap(g.icon.topLeft(), renderGlyph(item.whenIcon, LumenaryColors::inkSubtle(), kIcon, dpr));
    painter->setFont(whenFont());
    painter->setPen(LumenaryColors::inkMuted());
    painter->drawText(g.when, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(whenFont()).elidedText(item.when, Qt::ElideRight, g.when.width()));
    if (!item.firstTag.isEmpty())
        paintTagPill(*painter, g.tag, item.firstTag);

    painter->setFont(textFont());
    painter->setPen(LumenaryColors::ink());
    for (int i = 0; i < g.lines.size(); ++i)
        painter->drawText(g.textOrigin + QPoint(0, i * g.lineSpacing), g.lines.at(i));

    painter->setFont(chipFont());
    const QPixmap link = renderGlyph(note_glyphs::link, LumenaryColors::tealDark(), kChipIcon, dpr);
    for (int i = 0; i < g.chips.size(); ++i) {
        const QRect chip = g.chips.at(i);
        QPainterPath pill;
        pill.addRoundedRect(QRectF(chip), 8, 8);
        painter->fillPath(pill, LumenaryColors::chip());
        painter->drawPixmap(chip.left() + kChipPad, chip.top() + (chip.height() - kChipIcon) / 2, link);
        painter->setPen(LumenaryColors::inkMuted());
        painter->drawText(chip.adjusted(kChipPad + kChipIcon + 4, 0, -kChipPad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          g.chipTexts.at(i));
    }
    painter->restore();
}

} // namespace corvane
