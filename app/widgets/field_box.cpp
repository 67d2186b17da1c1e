/*
 * Builds the frame around an editor that a subclass supplies and keeps label, message and editor
 * in step. The constructor lays out the frame with the message below it; setEditor then adds the
 * editor and makes it the focus proxy. From there one event filter, installed on both frame and
 * editor, turns focus changes into the look of the frame and clicks on the frame into focus.
 * setLabel, setError and those clicks use the editor without a check, so setEditor has to run
 * before them.
 */
#include "widgets/field_box.h"

#include "theme/style_property.h"
#include "widgets/text_label.h"

#include <QEvent>
#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

FieldBox::FieldBox(const QString &label, QWidget *parent)
    : QWidget(parent)
    , _box(new QFrame(this))
    , _label(new TextLabel(label, TextRole::BodySmall, _box))
    , _error(new TextLabel(QString(), TextRole::BodySmall, this))
{
    _box->setProperty("kind", QStringLiteral("textField"));
    _box->setCursor(Qt::IBeamCursor);
    _box->installEventFilter(this);
    _label->setTone(LumenaryColors::Token::InkMuted);
    _label->setContentsMargins(2, 0, 0, 0);
    _error->setTone(LumenaryColors::Token::Danger);
    _error->setWordWrap(true);
    _error->setContentsMargins(14, 0, 14, 0);
    _error->hide();

    auto *inner = new QVBoxLayout(_box);
    // The editor keeps a margin of its own; the label lines up with its text.
    inner->setContentsMargins(12, 8, 12, 6);
    inner->setSpacing(0);
    inner->addWidget(_label);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(_box);
    column->addWidget(_error);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FieldBox::setEditor(QWidget *editor)
{
    _editor = editor;
    _editor->setProperty("kind", QStringLiteral("bare"));
    _editor->setAccessibleName(_label->text());
    _editor->installEventFilter(this);
    _box->layout()->addWidget(_editor);
    setFocusProxy(_editor);
}

QString FieldBox::label() const
{
    return _label->text();
}

void FieldBox::setLabel(const QString &label)
{
    _label->setText(label);
    _editor->setAccessibleName(label);
}

void FieldBox::setError(const QString &message)
{
    _error->setText(message);
    _error->setVisible(!message.isEmpty());
    _editor->setAccessibleDescription(message);
    setStyleProperty(_box, "invalid", !message.isEmpty());
    if (!message.isEmpty())
        _scrollIntoView();
}

void FieldBox::_scrollIntoView()
{
    // Once the message has its place: a form that cannot grow to show it
    // scrolls it into view, so the user sees why nothing happened.
    QTimer::singleShot(0, this, [field = QPointer<FieldBox>(this)] {
        if (!field)
            return;
        for (QWidget *up = field->parentWidget(); up; up = up->parentWidget()) {
            // Looks for the nearest scroll area whose content holds the field. The isAncestorOf
            // test passes over an area that has the field outside its content, and the search ends
            // at the first match, so areas further out stay where they are.
            if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget()
                && area->widget()->isAncestorOf(field)) {
                area->ensureWidgetVisible(field, 0, 8);
                return;
            }
        }
    });
}

QString FieldBox::error() const
{
    return _error->text();
}

bool FieldBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        setStyleProperty(_box, "focused", focused);
        _label->setTone(focused ? LumenaryColors::Token::Teal : LumenaryColors::Token::InkMuted);
    } else if (watched == _box && event->type() == QEvent::MouseButtonPress) {
        _editor->setFocus(Qt::MouseFocusReason);
    }
    // The filter only reacts and passes the event on, so the editor still gets its own focus
    // events and the frame its mouse press.
    return QWidget::eventFilter(watched, event);
}

} // namespace corvane
