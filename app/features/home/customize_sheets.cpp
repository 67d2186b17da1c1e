/*
 * Lets the user choose which flagged tests and which body systems are shown, and in what order the
 * systems come. Each sheet edits its own copy of the preferences and passes it to finish() in a
 * QVariant; the opener functions at the end unpack it after exec(), so dismissing a sheet returns
 * no preferences. The attention sheet builds its rows once and updates them in place. The body
 * sheet rebuilds its rows from its order and hidden set after each change, so row pointers and
 * indexes last only until the next one.
 */
#include "features/home/customize_sheets.h"

#include "dart_date.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/date_text.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_scroll_area.h"
#include "widgets/status_pill.h"
#include "widgets/text_label.h"
#include "widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

TextLabel *semibold(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::BodyMedium);
    label->setWeight(QFont::DemiBold);
    return label;
}

TextLabel *muted(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::BodySmall);
    label->setTone(LumenaryColors::Token::InkSubtle);
    return label;
}

// The handle a body row is dragged by; it reports where the press ended,
// and Alt+Up / Alt+Down move the row from the keyboard.
class DragGrip : public IconButton
{
public:
    DragGrip(const QString &name, std::function<void(QPoint)> dropped, std::function<void(int)> stepped)
        : IconButton(Glyph::List, QStringLiteral("Reorder ") + name, 20, LumenaryColors::Token::InkSubtle)
        , _dropped(std::move(dropped))
        , _stepped(std::move(stepped))
    {
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The base handler is not called, so a mouse press starts a drag and not a button click.
        // Only the left button starts one; pressing another button during a drag clears the flag
        // and so cancels the drop.
        _dragging = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!_dragging)
            return;
        // Cleared before the callback, which can replace the rows, this grip included. Qt sends
        // the release to the widget that took the press, wherever the pointer is by then, so the
        // position is passed on in global coordinates.
        _dragging = false;
        event->accept();
        _dropped(event->globalPosition().toPoint());
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->modifiers() & Qt::AltModifier && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            _stepped(event->key() == Qt::Key_Up ? -1 : 1);
            return;
        }
        IconButton::keyPressEvent(event);
    }

private:
    std::function<void(QPoint)> _dropped;
    std::function<void(int)> _stepped;
    bool _dragging = false;
};

} // namespace

// ---- Frame

CustomizeSheet::CustomizeSheet(const QString &title, const QString &hint)
    : Route(Kind::Sheet)
    , _column(new QVBoxLayout(panel()))
{
    setAccessibleName(title);
    _column->setContentsMargins(16, 12, 16, 12);
    _column->setSpacing(0);
    _column->addWidget(new DragHandle(panel()), 0, Qt::AlignHCenter);
    _column->addSpacing(14);
    auto *heading = new TextLabel(title, TextRole::TitleMedium);
    heading->setWeight(QFont::Bold);
    _column->addWidget(heading);
    _column->addSpacing(4);
    auto *hintLabel = muted(hint);
    hintLabel->setWordWrap(true);
    _column->addWidget(hintLabel);
    _column->addSpacing(12);
}

QRect CustomizeSheet::panelGeometry() const
{
    // As tall as its content, which may be taller than the kit's sheets allow.
    const int width = qMin(this->width(), 640);
    const int height = qMin(panel()->sizeHint().height(), this->height());
    // Centred and resting on the bottom edge: a 1000 by 800 window with content 500 high gives x
    // 180, y 300, width 640 and height 500.
    return { (this->width() - width) / 2, this->height() - height, width, height };
}

void CustomizeSheet::resizeEvent(QResizeEvent *event)
{
    // Set before the base class runs because the list height feeds the panel's size hint, which
    // panelGeometry() reads. An attention sheet without items has no list.
    if (_list)
        _list->setFixedHeight(listHeight(size()));
    Route::resizeEvent(event);
}

// ---- Attention sheet

CustomizeAttentionSheet::CustomizeAttentionSheet(const QList<ObservationRecord> &items, const AttentionPrefs &prefs)
    : CustomizeSheet(QStringLiteral("Customize Needs attention"),
                     QStringLiteral("Hide parameters that are flagged but not a concern right now. They still "
                                    "appear under All tests."))
    , _items(items)
    , _hidden(prefs.hidden)
{
    if (_items.isEmpty()) {
        column()->addSpacing(24);
        column()->addWidget(muted(QStringLiteral("No flagged values yet.")));
        column()->addSpacing(24);
    } else {
        auto *content = new QWidget;
        auto *rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (qsizetype i = 0; i < _items.size(); ++i) {
            const ObservationRecord &item = _items.at(i);
            if (i > 0)
                rows->addWidget(new Divider);
            auto *row = new QHBoxLayout;
            row->setContentsMargins(0, 8, 0, 8);
            row->setSpacing(12);
            // A column of one width, so that the names line up whatever the pill says.
            auto *pill = new QWidget;
            pill->setFixedWidth(64);
            auto *pillLayout = new QVBoxLayout(pill);
            pillLayout->setContentsMargins(0, 0, 0, 0);
            pillLayout->addWidget(new StatusPill(item.flag.value_or(ObservationFlag::normal)), 0, Qt::AlignLeft | Qt::AlignTop);
            pillLayout->addStretch(1);
            row->addWidget(pill);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(semibold(item.parameterName));
            texts->addWidget(muted(latestLine(item)));
            const bool shown = !_hidden.contains(item.parameterCode);
            auto *state = muted(shown ? QStringLiteral("Shown on Needs attention")
                                      : QStringLiteral("Hidden from Needs attention"));
            texts->addWidget(state);
            // _states and _switches are filled in the order of _items; setShown() finds a row's
            // widgets by that shared index.
            _states.append(state);
            row->addLayout(texts, 1);
            auto *toggle = new ToggleSwitch(item.parameterName);
            toggle->setChecked(shown);
            const QString code = item.parameterCode;
            connect(toggle, &QAbstractButton::toggled, this, [this, code](bool on) { setShown(code, on); });
            row->addWidget(toggle, 0, Qt::AlignVCenter);
            _switches.append(toggle);
            rows->addLayout(row);
        }
        rows->addStretch(1);
        auto *scroll = pageScrollArea(content);
        setList(scroll);
        column()->addWidget(scroll);
    }
    column()->addSpacing(12);
    auto *done = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Done"));
    connect(done, &QPushButton::clicked, this, [this] { finish(QVariant::fromValue(AttentionPrefs { _hidden })); });
    column()->addWidget(done);
}

int CustomizeAttentionSheet::listHeightFor(const QSize &window)
{
    // For a window 1000 high the list gets 420 when the width is 900 or more, and 550 when it is
    // narrower.
    return int(window.height() * (window.width() >= 900 ? 0.42 : 0.55));
}

// Serves a switch's signal as well as direct calls, so it also sets the switch itself. That does
// not loop, because setting a switch to the state it already has emits no toggled signal.
void CustomizeAttentionSheet::setShown(const QString &code, bool shown)
{
    if (shown)
        _hidden.remove(code);
    else
        _hidden.insert(code);
    for (qsizetype i = 0; i < _items.size(); ++i) {
        if (_items.at(i).parameterCode != code)
            continue;
        const bool on = !_hidden.contains(code);
        _switches.at(i)->setChecked(on);
        _states.at(i)->setText(on ? QStringLiteral("Shown on Needs attention") : QStringLiteral("Hidden from Needs attention"));
    }
}

QString CustomizeAttentionSheet::latestLine(const ObservationRecord &reading)
{
    // A blank unit takes its leading space with it, so the value is followed directly by the
    // separator and the date.
    const QString unit = trim(reading.unitReported);
    return QStringLiteral("Latest ") + trim(reading.valueReported)
        + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit) + kDot
        + dayMonthText(reading.observedAt.date());
}

// ---- Body sheet

CustomizeBodySheet::CustomizeBodySheet(const QList<OrganSummary> &summaries, const BodyPanelPrefs &prefs)
    : CustomizeSheet(QStringLiteral("Customize body panel"),
                     QStringLiteral("Show, hide, and reorder systems. The map only paints organs that are on and "
                                    "have a silhouette."))
    , _summaries(summaries)
    , _order(prefs.order)
    , _hidden(prefs.hidden)
    , _rows(new QWidget)
    , _rowsLayout(new QVBoxLayout(_rows))
{
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(0);
    auto *scroll = pageScrollArea(_rows);
    setList(scroll);
    column()->addWidget(scroll);
    column()->addSpacing(8);
    auto *buttons = new QHBoxLayout;
    auto *resetButton = new LumenaryButton(ButtonKind::Text, QStringLiteral("Reset"));
    connect(resetButton, &QPushButton::clicked, this, &CustomizeBodySheet::reset);
    buttons->addWidget(resetButton);
    buttons->addStretch(1);
    _save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
    connect(_save, &QPushButton::clicked, this,
            [this] { finish(QVariant::fromValue(BodyPanelPrefs { _order, _hidden })); });
    buttons->addWidget(_save);
    column()->addLayout(buttons);
    // Runs last because it enables or disables _save, which holds no valid pointer until the
    // button is created above.
    _renderRows();
}

int CustomizeBodySheet::listHeightFor(const QSize &window)
{
    return int(window.height() * 0.48);
}

QString CustomizeBodySheet::nameOf(const QString &code) const
{
    for (const OrganSummary &summary : _summaries) {
        if (summary.code == code)
            return summary.name;
    }
    // A code in the order without a summary still gets a row, labelled with the code itself.
    return code;
}

void CustomizeBodySheet::setShown(const QString &code, bool shown)
{
    if (shown)
        _hidden.remove(code);
    else
        _hidden.insert(code);
    _renderRows();
}

// The drop position counts gaps while the row is still in the list, so moving down loses one place
// when it is taken out. With A B C D, move(0, 3) removes A, inserts it at 2 and gives B C A D;
// move(3, 1) gives A D B C. A drop outside the list is clamped to its ends, while a from outside
// it is ignored.
void CustomizeBodySheet::move(int from, int dropPosition)
{
    if (from < 0 || from >= _order.size())
        return;
    const QString code = _order.takeAt(from);
    const int to = std::clamp(from < dropPosition ? dropPosition - 1 : dropPosition, 0, int(_order.size()));
    _order.insert(to, code);
    _renderRows();
}

void CustomizeBodySheet::reset()
{
    // Rebuilt from the summaries alone, so a code without a summary leaves the order. The stored
    // preferences are not touched here; the result goes out with Save.
    _order.clear();
    for (const OrganSummary &summary : _summaries)
        _order.append(summary.code);
    _hidden.clear();
    _renderRows();
}

// Finds the gap for a point by looking for the last row whose middle lies above it. With rows 50
// high from the top, y 80 is past the first two middles and gives 2, while y 10 gives 0. The
// closing stretch has no widget and is skipped.
int CustomizeBodySheet::_dropPositionAt(int y) const
{
    int position = 0;
    for (int i = 0; i < _rowsLayout->count(); ++i) {
        QWidget *row = _rowsLayout->itemAt(i)->widget();
        if (row && y > row->geometry().center().y())
            position = i + 1;
    }
    return position;
}

void CustomizeBodySheet::_renderRows()
{
    // The row's control that has the keyboard gets it back in the new row.
    QString focusedSwitch;
    for (ToggleSwitch *toggle : std::as_const(_switches)) {
        if (toggle->hasFocus())
            focusedSwitch = toggle->property("code").toString();
    }
    _switches.clear();
    _grips.clear();
    while (QLayoutItem *item = _rowsLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            // Deletion is deferred because this can run inside a signal or callback of a widget in
            // one of these rows, which must outlive the call. Hiding the row at once keeps it from
            // showing beside its replacement.
            w->deleteLater();
        }
        delete item;
    }
    const QStringList &regions = BodyPanelPrefs::mapRegions();
    for (int i = 0; i < _order.size(); ++i) {
        const QString code = _order.at(i);
        const bool on = !_hidden.contains(code);
        auto *row = new QWidget;
        row->setObjectName(code);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(12);
        // Both callbacks keep this row's index. It stays right because each change of the order
        // builds new rows with new grips.
        auto *grip = new DragGrip(
            nameOf(code),
            [this, i](QPoint global) { move(i, _dropPositionAt(_rows->mapFromGlobal(global).y())); },
            [this, i, code](int step) {
                // A step down is i + 2 because the drop position counts the row itself: row 1
                // drops at 3 and lands at 2. Steps past either end are clamped by move(). The grip
                // is then looked up by code, since move() has replaced it.
                move(i, step < 0 ? i - 1 : i + 2);
                // The handle moved with its row keeps the keyboard.
                if (QAbstractButton *moved = _grips.value(code))
                    moved->setFocus(Qt::TabFocusReason);
            });
        _grips.insert(code, grip);
        layout->addWidget(grip);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = semibold(nameOf(code));
        title->setTone(on ? LumenaryColors::Token::Ink : LumenaryColors::Token::InkSubtle);
        texts->addWidget(title);
        texts->addWidget(muted(regions.contains(code) ? QStringLiteral("Shown on body map") : QStringLiteral("List only")));
        layout->addLayout(texts, 1);
        auto *toggle = new ToggleSwitch(nameOf(code));
        toggle->setChecked(on);
        toggle->setProperty("code", code);
        // Connected after setChecked() above; otherwise setting up a switch could call setShown()
        // and start another rebuild inside this one.
        connect(toggle, &QAbstractButton::toggled, this, [this, code](bool shown) { setShown(code, shown); });
        layout->addWidget(toggle);
        _switches.append(toggle);
        _rowsLayout->addWidget(row);
        // Shown at once, so that focus and a screen reader follow the new rows.
        row->show();
        if (code == focusedSwitch)
            toggle->setFocus(Qt::OtherFocusReason);
    }
    _rowsLayout->addStretch(1);
    // At least one system has to stay on before the sheet can be saved. Comparing sizes expresses
    // that as long as the hidden set holds only codes that are in the order.
    _save->setEnabled(_hidden.size() != _order.size());
}

// ---- Openers

std::optional<AttentionPrefs> showCustomizeAttentionSheet(QWidget *context, const QList<ObservationRecord> &items,
                                                          const AttentionPrefs &prefs)
{
    const QVariant result = (new CustomizeAttentionSheet(items, prefs))->exec(context);
    // A dismissed sheet leaves no AttentionPrefs in the result. That differs from Done with
    // nothing hidden, which returns a value with an empty set.
    if (!result.canConvert<AttentionPrefs>())
        return std::nullopt;
    return result.value<AttentionPrefs>();
}

std::optional<BodyPanelPrefs> showCustomizeBodySheet(QWidget *context, const QList<OrganSummary> &summaries,
                                                     const BodyPanelPrefs &prefs)
{
    const QVariant result = (new CustomizeBodySheet(summaries, prefs))->exec(context);
    if (!result.canConvert<BodyPanelPrefs>())
        return std::nullopt;
    return result.value<BodyPanelPrefs>();
}

} // namespace corvane
