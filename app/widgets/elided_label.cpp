/*
 * Breaks the text into lines itself and hands QLabel the finished lines, so the label holds a
 * shortened copy while _fullText keeps the whole. Changes of text, line limit, width or font end
 * in _refit, which starts again from _fullText. The size hints come from the whole text and the
 * line limit, so cutting the text does not shift them.
 */
#include "widgets/elided_label.h"

#include <QEvent>
#include <QTextLayout>

namespace corvane {

ElidedLabel::ElidedLabel(const QString &text, TextRole role, int maxLines, QWidget *parent)
    : TextLabel(QString(), role, parent)
    , _maxLines(qMax(1, maxLines))
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    _fullText = text;
    setAccessibleName(text);
    _refit();
}

void ElidedLabel::setMaxLines(int maxLines)
{
    maxLines = qMax(1, maxLines);
    if (maxLines == _maxLines)
        return;
    _maxLines = maxLines;
    updateGeometry();
    _refit();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The height keeps room for all _maxLines lines even when the text needs fewer: with a line
    // spacing of 16 and a limit of 2 it is 32 for a single word too.
    return { metrics.horizontalAdvance(_fullText), metrics.lineSpacing() * _maxLines };
}

QSize ElidedLabel::minimumSizeHint() const
{
    return { 0, sizeHint().height() };
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    TextLabel::resizeEvent(event);
    _refit();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    TextLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        _refit();
}

void ElidedLabel::_refit()
{
    const int width = qMax(1, contentsRect().width());
    const QFontMetrics metrics(font());
    // Line breaks of the text count as blanks; the lines are made here.
    QString flat = _fullText;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font());
    // A word wider than the line (a link) breaks inside itself.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    bool cut = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, not just what fits, so that
        // elidedText sees there is more and adds the ellipsis. With a limit of 2 this happens once
        // lines holds 1 entry.
        if (lines.size() == _maxLines - 1) {
            const QString rest = flat.mid(line.textStart());
            const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
            cut = elided != rest;
            lines << elided;
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    QLabel::setText(lines.join(QLatin1Char('\n')));
    setToolTip(cut ? plainToolTip(_fullText) : QString());
}

} // namespace corvane
