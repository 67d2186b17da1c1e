#include "features/records/records_filter.h"

#include "theme/lumenary_colors.h"
#include "theme/material_icons.h"
#include "widgets/pressable.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

constexpr int kHeight = 36;
constexpr int kIcon = 18;
constexpr int kPad = 12;
constexpr int kGap = 6;
// The menu opens this far below the top of the chip.
constexpr int kMenuOffset = 42;

} // namespace

const QList<RecordsFilter> &recordsFilters()
{
    static const QList<RecordsFilter> filters { RecordsFilter::all, RecordsFilter::reports,
                                                RecordsFilter::visits, RecordsFilter::documents,
                                                RecordsFilter::byDay };
    return filters;
}

QString recordsFilterLabel(RecordsFilter filter)
{
    switch (filter) {
    case RecordsFilter::all:
        return QStringLiteral("All records");
    case RecordsFilter::reports:
        return QStringLiteral("Reports");
    case RecordsFilter::visits:
        return QStringLiteral("Visits");
    case RecordsFilter::documents:
        return QStringLiteral("Documents");
    case RecordsFilter::byDay:
        break;
    }
    return QStringLiteral("By day");
}

RecordsFilterPill::RecordsFilterPill(QWidget *parent)
    : Pressable(parent)
    , _menu(new QMenu(this))
{
    setToolTip(QStringLiteral("Filter records"));
    setAccessibleName(QStringLiteral("Filter records"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::Bold);
    setFont(f);
    _menu->setProperty("kind", QStringLiteral("tall"));
    connect(this, &QAbstractButton::clicked, this,
            [this] { _menu->popup(mapToGlobal(QPoint(0, kMenuOffset))); });
    _fillMenu();
}

void RecordsFilterPill::setFilter(RecordsFilter filter)
{
    _filter = filter;
    _fillMenu();
    updateGeometry();
    update();
}

void RecordsFilterPill::_fillMenu()
{
    setAccessibleDescription(recordsFilterLabel(_filter));
    _menu->clear();
    for (const RecordsFilter filter : recordsFilters()) {
        const bool current = filter == _filter;
        QAction *action = _menu->addAction(recordsFilterLabel(filter));
        QFont f = _menu->font();
        f.setWeight(current ? QFont::Bold : QFont::Medium);
        action->setFont(f);
        if (current)
            action->setIcon(glyphIcon(Glyph::Check, LumenaryColors::teal(), 20));
        connect(action, &QAction::triggered, this, [this, filter] { Q_EMIT filterChosen(filter); });
    }
}

QSize RecordsFilterPill::sizeHint() const
{
    const int text = fontMetrics().horizontalAdvance(recordsFilterLabel(_filter));
    return { kPad + kIcon + kGap + text + kGap + kIcon + kPad, kHeight };
}

void RecordsFilterPill::paintEvent(QPaintEvent *)
{
    const bool narrowed = _filter != RecordsFilter::all;
    const QColor ink = narrowed ? LumenaryColors::onInk() : LumenaryColors::ink();
    const QColor icons = narrowed ? LumenaryColors::onInk() : LumenaryColors::inkMuted();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(shape, narrowed ? LumenaryColors::ink() : LumenaryColors::surface());
    if (!narrowed) {
        painter.setPen(QPen(LumenaryColors::outlineSoft(), 1));
        painter.drawPath(shape);
    }
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), height() / 2.0 - 1);
    const qreal dpr = devicePixelRatioF();
    const int iconTop = (height() - kIcon) / 2;
    painter.drawPixmap(kPad, iconTop, renderGlyph(Glyph::FilterList, icons, kIcon, dpr));
    const QString label = recordsFilterLabel(_filter);
    const int textLeft = kPad + kIcon + kGap;
    const int textWidth = fontMetrics().horizontalAdvance(label);
    painter.setPen(ink);
    painter.drawText(QRect(textLeft, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    painter.drawPixmap(textLeft + textWidth + kGap, iconTop,
                       renderGlyph(Glyph::ArrowDropDown, icons, kIcon, dpr));
}

} // namespace corvane
