#include "widgets/text_area.h"

#include "theme/style_property.h"
#include "widgets/text_label.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFrame>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

TextArea::TextArea(const QString &label, int minLines, int maxLines, const QString &hint, QWidget *parent)
    : QWidget(parent)
    , _box(new QFrame(this))
    , _label(new TextLabel(label, TextRole::BodySmall, _box))
    , _edit(new QPlainTextEdit(_box))
    , _minLines(std::max(1, minLines))
    , _maxLines(std::max(_minLines, maxLines))
{
    _box->setProperty("kind", QStringLiteral("textField"));
    _box->setCursor(Qt::IBeamCursor);
    _box->installEventFilter(this);
    _label->setTone(LumenaryColors::Token::InkMuted);
    _label->setContentsMargins(2, 0, 0, 0);
    _edit->setProperty("kind", QStringLiteral("bare"));
    _edit->setPlaceholderText(hint);
    _edit->setAccessibleName(label);
    _edit->setTabChangesFocus(true);
    _edit->setFrameShape(QFrame::NoFrame);
    _edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _edit->document()->setDocumentMargin(2);
    _edit->installEventFilter(this);
    connect(_edit, &QPlainTextEdit::textChanged, this, &TextArea::_fitHeight);

    auto *inner = new QVBoxLayout(_box);
    inner->setContentsMargins(12, 8, 12, 6);
    inner->setSpacing(0);
    inner->addWidget(_label);
    inner->addWidget(_edit);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_box);
    setFocusProxy(_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _fitHeight();
}

QString TextArea::label() const
{
    return _label->text();
}

QString TextArea::text() const
{
    return _edit->toPlainText();
}

void TextArea::setText(const QString &text)
{
    _edit->setPlainText(text);
}

int TextArea::shownLines() const
{
    const int line = _edit->fontMetrics().lineSpacing();
    return line > 0 ? (_edit->height() - 2 * int(_edit->document()->documentMargin())) / line : 0;
}

void TextArea::_fitHeight()
{
    // Wrapped lines count: the layout knows them once the edit has a width.
    int lines = 0;
    for (QTextBlock block = _edit->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, _minLines, _maxLines);
    const int height = lines * _edit->fontMetrics().lineSpacing()
        + 2 * int(std::ceil(_edit->document()->documentMargin())) + 2;
    if (_edit->height() != height || _edit->minimumHeight() != height)
        _edit->setFixedHeight(height);
}

bool TextArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const bool focused = event->type() == QEvent::FocusIn;
            setStyleProperty(_box, "focused", focused);
            _label->setTone(focused ? LumenaryColors::Token::Teal : LumenaryColors::Token::InkMuted);
        } else if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange) {
            // A new width rewraps the text; the style sheet sets the font late.
            _fitHeight();
        }
    } else if (watched == _box && event->type() == QEvent::MouseButtonPress) {
        _edit->setFocus(Qt::MouseFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvane
