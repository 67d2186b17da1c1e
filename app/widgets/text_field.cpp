#include "widgets/text_field.h"

#include "theme/style_property.h"
#include "widgets/text_label.h"

#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane {

TextField::TextField(const QString &label, const QString &hint, QWidget *parent)
    : QWidget(parent)
    , _box(new QFrame(this))
    , _label(new TextLabel(label, TextRole::BodySmall, _box))
    , _edit(new QLineEdit(_box))
    , _error(new TextLabel(QString(), TextRole::BodySmall, this))
{
    _box->setProperty("kind", QStringLiteral("textField"));
    _box->setCursor(Qt::IBeamCursor);
    _box->installEventFilter(this);
    _label->setTone(LumenaryColors::Token::InkMuted);
    _label->setContentsMargins(2, 0, 0, 0);
    _edit->setProperty("kind", QStringLiteral("bare"));
    _edit->setPlaceholderText(hint);
    _edit->setAccessibleName(label);
    _edit->installEventFilter(this);
    _error->setTone(LumenaryColors::Token::Danger);
    _error->setWordWrap(true);
    _error->setContentsMargins(14, 0, 14, 0);
    _error->hide();

    auto *inner = new QVBoxLayout(_box);
    // The line edit keeps a margin of its own; the label lines up with its text.
    inner->setContentsMargins(12, 8, 12, 6);
    inner->setSpacing(0);
    inner->addWidget(_label);
    inner->addWidget(_edit);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(_box);
    column->addWidget(_error);
    setFocusProxy(_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString TextField::label() const
{
    return _label->text();
}

QString TextField::text() const
{
    return _edit->text();
}

void TextField::setLabel(const QString &label)
{
    _label->setText(label);
    _edit->setAccessibleName(label);
}

void TextField::setText(const QString &text)
{
    _edit->setText(text);
}

void TextField::setError(const QString &message)
{
    _error->setText(message);
    _error->setVisible(!message.isEmpty());
    _edit->setAccessibleDescription(message);
    setStyleProperty(_box, "invalid", !message.isEmpty());
}

QString TextField::error() const
{
    return _error->text();
}

bool TextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        setStyleProperty(_box, "focused", focused);
        _label->setTone(focused ? LumenaryColors::Token::Teal : LumenaryColors::Token::InkMuted);
    } else if (watched == _box && event->type() == QEvent::MouseButtonPress) {
        _edit->setFocus(Qt::MouseFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvane
