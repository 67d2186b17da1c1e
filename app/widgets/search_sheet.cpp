/*
 * Lays out a bottom sheet with a search field, a progress line, a message and a scrolling list,
 * and leaves the searching to its owner. Typing emits queryChanged; the owner answers through
 * setRows, setMessage and setSearching, and a click on a row finishes the route with that row's
 * index. Setting rows does not clear a message, so an owner that showed one passes an empty
 * message to bring the list back.
 */
#include "widgets/search_sheet.h"

#include "widgets/kit_accessibility.h"

#include "theme/lumenary_colors.h"
#include "theme/scroll_behavior.h"
#include "widgets/busy_indicator.h"
#include "widgets/fit_scroll_area.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/pressable.h"
#include "widgets/search_field.h"
#include "widgets/text_label.h"

#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int kRowHeight = 58;

// One result: its title over its subtitle.
class ResultRow : public Pressable
{
public:
    ResultRow(const SearchSheet::Row &row, QWidget *parent)
        : Pressable(parent)
        , _subtitle(row.subtitle)
    {
        // The title is kept as the button's text, from which paintEvent() draws it; the subtitle
        // needs a member of its own.
        setText(row.title);
        setAccessibleName(row.title);
        setAccessibleDescription(row.subtitle);
        markChoiceRow(this, false);
        setMinimumHeight(kRowHeight);
        // A fixed vertical policy keeps the rows at the hint's height, however much room the list
        // has.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return { 200, kRowHeight }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintSheetRowFrame(painter, *this);
        // Both lines share this rectangle, the title at its top and the subtitle at its bottom: a
        // row 58 high leaves 42 for the two. Text that is too wide ends in an ellipsis.
        const QRect inner = rect().adjusted(16, 8, -16, -8);
        QFont titleFont = font();
        titleFont.setPixelSize(15);
        titleFont.setWeight(QFont::DemiBold);
        painter.setFont(titleFont);
        painter.setPen(LumenaryColors::ink());
        const QFontMetrics titleMetrics(titleFont);
        painter.drawText(inner, Qt::AlignTop | Qt::AlignLeft,
                         titleMetrics.elidedText(text(), Qt::ElideRight, inner.width()));
        QFont subtitleFont = font();
        subtitleFont.setPixelSize(12);
        painter.setFont(subtitleFont);
        painter.setPen(LumenaryColors::inkSubtle());
        painter.drawText(inner, Qt::AlignBottom | Qt::AlignLeft,
                         QFontMetrics(subtitleFont).elidedText(_subtitle, Qt::ElideRight, inner.width()));
    }

private:
    QString _subtitle;
};

} // namespace

// Members are initialised in the order of their declaration, so _list must stay declared before
// _rowLayout, which is built on it.
SearchSheet::SearchSheet(const QString &fieldLabel, const QString &caption, double heightFraction)
    : Route(Kind::Sheet)
    , _heightFraction(heightFraction)
    , _search(new SearchField(fieldLabel))
    , _progress(busyIndicator(QStringLiteral("Searching"), QWIDGETSIZE_MAX))
    , _message(new TextLabel(QString(), TextRole::BodyMedium))
    , _list(new QWidget)
    , _rowLayout(new QVBoxLayout(_list))
{
    setAccessibleName(fieldLabel);
    auto *column = new QVBoxLayout(panel());
    column->setContentsMargins(16, 10, 16, 12);
    column->setSpacing(0);
    column->addWidget(new DragHandle(panel()), 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(_search);
    column->addSpacing(4);
    auto *captionLabel = new TextLabel(caption, TextRole::BodySmall);
    captionLabel->setTone(LumenaryColors::Token::InkSubtle);
    captionLabel->setContentsMargins(12, 0, 12, 0);
    column->addWidget(captionLabel);
    column->addSpacing(6);
    _progress->setFixedHeight(2);
    _progress->setVisible(false);
    column->addWidget(_progress);
    column->addSpacing(6);

    _message->setAlignment(Qt::AlignCenter);
    _message->setTone(LumenaryColors::Token::InkSubtle);
    _message->setVisible(false);
    column->addWidget(_message);

    _rowLayout->setContentsMargins(0, 0, 0, 0);
    _rowLayout->setSpacing(0);
    // The stretch takes the spare height, so that a few rows gather at the top. setRows() inserts
    // ahead of it.
    _rowLayout->addStretch(1);
    auto *scroll = new FitScrollArea;
    scroll->setWidget(_list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    applyLumenaryScrollBehavior(scroll);
    column->addWidget(scroll, 1);

    connect(_search, &QLineEdit::textChanged, this, &SearchSheet::queryChanged);
}

void SearchSheet::setRows(const QList<Row> &rows)
{
    // The old rows vanish at once but are deleted only when control returns to the event loop, so
    // a row whose event is still being handled stays valid.
    for (QAbstractButton *row : std::as_const(_rows)) {
        row->hide();
        row->deleteLater();
    }
    _rows.clear();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto *row = new ResultRow(rows.at(i), _list);
        // The index is captured by value and refers to the list passed in this call.
        connect(row, &QAbstractButton::clicked, this, [this, i] { finish(static_cast<int>(i)); });
        // Old rows awaiting deletion may still be in the layout; inserting at i puts the new ones
        // before them, in order.
        _rowLayout->insertWidget(static_cast<int>(i), row);
        _rows.append(row);
    }
}

void SearchSheet::setMessage(const QString &message)
{
    _message->setText(message);
    _message->setVisible(!message.isEmpty());
    _list->setVisible(message.isEmpty());
}

QString SearchSheet::message() const
{
    // isVisibleTo() tells whether the label would show along with the sheet, so the answer also
    // holds before the sheet is on screen.
    return _message->isVisibleTo(this) ? _message->text() : QString();
}

void SearchSheet::setSearching(bool searching)
{
    _progress->setVisible(searching);
}

bool SearchSheet::isSearching() const
{
    return _progress->isVisibleTo(this);
}

QRect SearchSheet::panelGeometry() const
{
    // At most 640 wide, centred and resting on the bottom edge: a sheet of 1000 by 800 with a
    // fraction of 0.75 gives a panel of 640 by 600 at 180, 200.
    const int width = qMin(this->width(), 640);
    const int height = static_cast<int>(this->height() * _heightFraction);
    return { (this->width() - width) / 2, this->height() - height, width, height };
}

void SearchSheet::showEvent(QShowEvent *event)
{
    Route::showEvent(event);
    // Focus waits for the event loop, after the show event has been handled. With the field as
    // context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, _search, [search = _search] { search->setFocus(Qt::OtherFocusReason); });
}

} // namespace corvane
