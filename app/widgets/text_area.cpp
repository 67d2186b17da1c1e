/*
 * A plain text editor in a FieldBox whose height follows its text. _fitHeight counts the wrapped
 * lines and fixes the height between two limits; it runs once at construction, on each change of
 * text, and when the edit is resized or its font changes.
 */
#include "widgets/text_area.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace corvane {

TextArea::TextArea(const QString &label, int minLines, int maxLines, const QString &hint, QWidget *parent)
    : FieldBox(label, parent)
    , _edit(new QPlainTextEdit)
    , _minLines(std::max(1, minLines))
    , _maxLines(std::max(_minLines, maxLines))
{
    _edit->setPlaceholderText(hint);
    _edit->setTabChangesFocus(true);
    _edit->setFrameShape(QFrame::NoFrame);
    _edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _edit->document()->setDocumentMargin(2);
    connect(_edit, &QPlainTextEdit::textChanged, this, &TextArea::_fitHeight);
    setEditor(_edit);
    _fitHeight();
}

QString TextArea::text() const
{
    return _edit->toPlainText();
}

void TextArea::setText(const QString &text)
{
    _edit->setPlainText(text);
}

// Reads the lines back from the actual height. With lines of 20, three make 66 (60, margins of 4,
// 2 spare), and (66 - 4) / 20 rounds down to 3.
int TextArea::shownLines() const
{
    const int line = _edit->fontMetrics().lineSpacing();
    return line > 0 ? (_edit->height() - 2 * int(_edit->document()->documentMargin())) / line : 0;
}

void TextArea::_fitHeight()
{
    // Wrapped lines count: the layout knows them once the edit has a width.
    int lines = 0;
    // A block not laid out yet reports no lines and still counts as one.
    for (QTextBlock block = _edit->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // The constructor keeps 1 <= _minLines <= _maxLines, which clamp needs.
    lines = std::clamp(lines, _minLines, _maxLines);
    const int height = lines * _edit->fontMetrics().lineSpacing()
        + 2 * int(std::ceil(_edit->document()->documentMargin())) + 2;
    // Setting the height resizes the edit, which can call this again through eventFilter; the
    // check ends that loop.
    if (_edit->height() != height || _edit->minimumHeight() != height)
        _edit->setFixedHeight(height);
}

bool TextArea::eventFilter(QObject *watched, QEvent *event)
{
    // A new width rewraps the text; the style sheet sets the font late.
    if (watched == _edit && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        _fitHeight();
    return FieldBox::eventFilter(watched, event);
}

} // namespace corvane
