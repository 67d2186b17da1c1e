/*
 * Draws and measures plain-text labels whose wrapped text may break inside a word, be capped at a
 * number of lines, and end in an ellipsis when it does not fit. Wrapped text is laid out here with
 * QTextLayout, unless QLabel keeps a QTextDocument for it; then QLabel does the work and only the
 * wrap mode is changed. Size hints, heights and the widest word share one cache keyed on what
 * shapes the text, while painting and drawnLines go through the same layout step, so the reported
 * lines match the drawn ones.
 */
#include "widgets/text_label.h"

#include "theme/style_property.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace corvane {

namespace {

// Lines break between words where they can, and inside a word only where
// the word is wider than the line.
constexpr QTextOption::WrapMode kWrap = QTextOption::WrapAtWordBoundaryOrAnywhere;

// The width a label of this font first tries for its text, as QLabel does:
// about 80 characters.
int preferredWidth(const QFontMetrics &metrics, int maximum)
{
    // With an average character 7 wide this is 560, or the maximum width if that is less.
    return std::min(metrics.averageCharWidth() * 80, maximum);
}

} // namespace

QString plainToolTip(const QString &text)
{
    // Conversion escapes the text, so that markup in it is shown as typed, and makes it rich text,
    // which a tooltip wraps.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString tokenName(LumenaryColors::Token token)
{
    // The token's value is the index, so the table must keep the order of the enumeration.
    return QString::fromLatin1(LumenaryColors::table()[static_cast<std::size_t>(token)].name);
}

TextLabel::TextLabel(const QString &text, TextRole role, QWidget *parent)
    : QLabel(text, parent)
{
    const TextStyle style = LumenaryTheme::textStyle(role);
    setTextFormat(Qt::PlainText);
    setFont(style.font());
    setProperty("tone", tokenName(style.color));
}

void TextLabel::setTone(LumenaryColors::Token tone)
{
    setStyleProperty(this, "tone", tokenName(tone));
}

void TextLabel::setPixelSize(int size)
{
    QFont f = font();
    f.setPixelSize(size);
    setFont(f);
}

void TextLabel::setWeight(QFont::Weight weight)
{
    QFont f = font();
    f.setWeight(weight);
    setFont(f);
}

void TextLabel::setLetterSpacing(qreal spacing)
{
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    setFont(f);
}

void TextLabel::setMaxLines(int lines)
{
    // 0 means no limit, and a negative number counts as 0. The cache needs no reset here, as
    // _measures compares _maxLines itself.
    _maxLines = std::max(0, lines);
    updateGeometry();
    update();
}

bool TextLabel::_wrapsText() const
{
    return wordWrap() && !text().isEmpty() && pixmap().isNull();
}

// Whether this class, not QLabel, lays out the text. QLabel has a document for text that can be
// selected; the label then leaves the drawing to it and only corrects the wrap mode. That
// correction is a side effect callers rely on: minimumSizeHint calls this and drops the answer.
bool TextLabel::_laysOutItself() const
{
    if (!_wrapsText())
        return false;
    QTextDocument *document = findChild<QTextDocument *>();
    if (!document)
        return true;
    // Qt sets up the document afresh (words kept whole) when it next measures
    // after a change of text or style: measure first, then set the breaks.
    (void)QLabel::heightForWidth(std::max(1, width()));
    QTextOption option = document->defaultTextOption();
    if (option.wrapMode() != kWrap) {
        option.setWrapMode(kWrap);
        document->setDefaultTextOption(option);
    }
    return false;
}

// The cache for the label as it is now: a change in any of the five inputs throws the lot away.
// The caller gets a reference to fill in; a widest word of -1 and an invalid hint mean not
// measured yet.
TextLabel::Measures &TextLabel::_measures() const
{
    const QString shown = text();
    const QMargins margins = _textMargins();
    if (_measured.text != shown || _measured.font != font() || _measured.alignment != alignment()
        || _measured.margins != margins || _measured.maxLines != _maxLines)
        _measured = { shown, font(), alignment(), margins, _maxLines, {}, -1, {} };
    return _measured;
}

QMargins TextLabel::_textMargins() const
{
    const int m = margin();
    return contentsMargins() + QMargins(m, m, m, m);
}

int TextLabel::_layOut(QTextLayout &layout, int width, bool *cut) const
{
    QString shown = text();
    // QTextLayout does not break at a newline. The swap is one character for one, so positions in
    // the layout remain valid in text().
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(kWrap);
    layout.setText(shown);
    layout.setFont(font());
    layout.setTextOption(option);
    qreal y = 0;
    int end = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
        end = line.textStart() + line.textLength();
        // Stopping at the limit leaves end short of the text if anything remains, which is what
        // cut reports.
        if (_maxLines > 0 && layout.lineCount() == _maxLines)
            break;
    }
    layout.endLayout();
    if (cut)
        *cut = end < shown.size();
    return qCeil(y);
}

QSize TextLabel::sizeHint() const
{
    if (!_laysOutItself())
        return QLabel::sizeHint();
    Measures &measures = _measures();
    if (measures.hint.isValid())
        return measures.hint;
    const QMargins m = measures.margins;
    const int across = m.left() + m.right();
    const int down = m.top() + m.bottom();
    const QFontMetrics metrics(font());
    // As QLabel shapes a wrapped text: about 80 characters wide, then half
    // and a quarter of that while the lines stay few.
    const int tried = std::max(1, preferredWidth(metrics, maximumWidth()) - across);
    const auto shaped = [this](int width) {
        QTextLayout layout;
        const int height = _layOut(layout, width);
        qreal natural = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            natural = std::max(natural, layout.lineAt(i).naturalTextWidth());
        return QSize(qCeil(natural), height);
    };
    QSize best = shaped(tried);
    if (best.height() < 4 * metrics.lineSpacing() && best.width() > tried / 2)
        best = shaped(tried / 2);
    if (best.height() < 2 * metrics.lineSpacing() && best.width() > tried / 4)
        best = shaped(tried / 4);
    measures.hint = { best.width() + across, best.height() + down };
    return measures.hint;
}

QSize TextLabel::minimumSizeHint() const
{
    if (!_wrapsText())
        return QLabel::minimumSizeHint();
    (void)_laysOutItself();
    // One character wide is enough: what does not fit goes on the next line.
    const QMargins m = _textMargins();
    return { fontMetrics().maxWidth() + m.left() + m.right(), QLabel::minimumSizeHint().height() };
}

int TextLabel::heightForWidth(int width) const
{
    if (!_laysOutItself())
        return QLabel::heightForWidth(width);
    Measures &measures = _measures();
    if (const auto known = measures.heights.constFind(width); known != measures.heights.cend())
        return *known;
    const QMargins m = measures.margins;
    QTextLayout layout;
    const int height = _layOut(layout, width - m.left() - m.right()) + m.top() + m.bottom();
    // A window dragged wider and narrower asks at every width.
    if (measures.heights.size() > 64)
        measures.heights.clear();
    measures.heights.insert(width, height);
    return height;
}

int TextLabel::widestWord() const
{
    Measures &measures = _measures();
    if (measures.widestWord >= 0)
        return measures.widestWord;
    const QMargins m = measures.margins;
    int widest = 0;
    if (!_wrapsText()) {
        widest = QLabel::minimumSizeHint().width() - m.left() - m.right();
    } else {
        const QString shown = text();
        const QFontMetrics metrics(font());
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
        qsizetype from = 0;
        for (qsizetype to = breaks.toNextBoundary(); to > 0; to = breaks.toNextBoundary()) {
            // "blood test" splits into "blood " and "test"; trimming keeps the space, which may
            // hang at a line's end, out of the width.
            widest = std::max(widest, metrics.horizontalAdvance(shown.mid(from, to - from).trimmed()));
            from = to;
        }
    }
    measures.widestWord = std::max(0, widest) + m.left() + m.right();
    return measures.widestWord;
}

// Works out the lines from the same source as the drawing: QLabel's document, the text's own line
// breaks, or _layOutIn, which paintEvent uses too. Empty text and a pixmap give no lines.
QList<TextLabel::DrawnLine> TextLabel::drawnLines(bool *elided) const
{
    if (elided)
        *elided = false;
    QList<DrawnLine> lines;
    if (text().isEmpty() || !pixmap().isNull())
        return lines;
    if (!_laysOutItself()) {
        // Selectable text: the lines of the document QLabel draws.
        if (const QTextDocument *document = findChild<QTextDocument *>(); document && wordWrap()) {
            // As QLabel places it: aligned in its box while it fits, from the top once it does not.
            const QRect box = rect().marginsRemoved(_textMargins());
            const qreal spare = std::max<qreal>(0, box.height() - document->size().height());
            QPointF origin = box.topLeft();
            if (alignment() & Qt::AlignVCenter)
                origin.ry() += spare / 2;
            else if (alignment() & Qt::AlignBottom)
                origin.ry() += spare;
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                const QTextLayout *layout = block.layout();
                for (int i = 0; layout && i < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    const qreal top = origin.y() + layout->position().y() + line.y();
                    // Line starts count within a block, so the block's position is added to give a
                    // place in the whole document.
                    lines.append({ block.position() + line.textStart(), line.textLength(), line.naturalTextWidth(),
                                   top, top + line.height() });
                }
            }
            return lines;
        }
        // One line for each of the text's own.
        int start = 0;
        qreal top = contentsRect().top() + margin();
        for (const QString &line : text().split(QLatin1Char('\n'))) {
            lines.append({ start, int(line.size()), qreal(fontMetrics().horizontalAdvance(line)), top,
                           top + fontMetrics().height() });
            // The 1 is the newline that split removed: "ab" and "cde" on two lines start at 0 and
            // 3.
            start += line.size() + 1;
            top += fontMetrics().lineSpacing();
        }
        return lines;
    }
    QTextLayout layout;
    const QRect box = rect().marginsRemoved(_textMargins());
    const Drawing drawing = _layOutIn(layout, box);
    for (int i = 0; i < drawing.count; ++i) {
        const QTextLine line = layout.lineAt(i);
        const qreal top = drawing.origin.y() + line.y();
        if (i == drawing.count - 1 && drawing.cut) {
            const QString rest = _elidedRest(line, box.width());
            // The elided line stands for the rest of the text, so its length runs to the end, past
            // what is drawn.
            lines.append({ line.textStart(), int(text().size()) - line.textStart(),
                           qreal(fontMetrics().horizontalAdvance(rest)), top, top + line.height() });
        } else {
            lines.append({ line.textStart(), line.textLength(), line.naturalTextWidth(), top, top + line.height() });
        }
    }
    if (elided)
        *elided = drawing.cut;
    return lines;
}

// Lays the text out in the box and tells how many lines to draw, from where, and whether text is
// lost, either to the line limit in _layOut or to the box's height here.
TextLabel::Drawing TextLabel::_layOutIn(QTextLayout &layout, const QRect &box) const
{
    Drawing drawing;
    const int height = _layOut(layout, box.width(), &drawing.cut);
    drawing.count = layout.lineCount();
    drawing.origin = QPointF(box.left(), box.top());
    // A single line is kept even when the box is too low for it.
    if (height > box.height() && drawing.count > 1) {
        // Given less height than its lines need: the first lines that fit,
        // from the top, the last of them ending in "…"; never a middle part.
        int fit = 1;
        while (fit < drawing.count) {
            const QTextLine next = layout.lineAt(fit);
            if (qCeil(next.y() + next.height()) > box.height())
                break;
            ++fit;
        }
        if (fit < drawing.count) {
            drawing.count = fit;
            drawing.cut = true;
        }
        return drawing;
    }
    if (alignment() & Qt::AlignVCenter)
        drawing.origin.ry() += (box.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        drawing.origin.ry() += box.height() - height;
    return drawing;
}

QString TextLabel::_elidedRest(const QTextLine &line, int width) const
{
    // simplified() turns the line breaks and runs of spaces in the remaining text into single
    // spaces, since the result is drawn as one line.
    return fontMetrics().elidedText(text().mid(line.textStart()).simplified(), Qt::ElideRight, width);
}

void TextLabel::paintEvent(QPaintEvent *event)
{
    if (!_laysOutItself()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect box = rect().marginsRemoved(_textMargins());
    QTextLayout layout;
    const Drawing drawing = _layOutIn(layout, box);
    const QPointF origin = drawing.origin;
    painter.setPen(palette().color(foregroundRole()));
    const int last = drawing.count - 1;
    for (int i = 0; i < last; ++i)
        layout.lineAt(i).draw(&painter, origin);
    if (last >= 0 && !drawing.cut) {
        layout.lineAt(last).draw(&painter, origin);
    } else if (last >= 0) {
        // The last line shown ends in "…" over what is left of the text.
        const QTextLine line = layout.lineAt(last);
        const QString rest = _elidedRest(line, box.width());
        qreal x = origin.x();
        const int across = fontMetrics().horizontalAdvance(rest);
        // A line of the layout aligns itself, but drawText at a point does not, so the alignment
        // is worked out here.
        if (alignment() & Qt::AlignHCenter)
            x += (box.width() - across) / 2.0;
        else if (alignment() & Qt::AlignRight)
            x += box.width() - across;
        // drawText takes the baseline, hence the ascent.
        painter.drawText(QPointF(x, origin.y() + line.y() + line.ascent()), rest);
    }
    // What is cut shows whole in the tooltip; a tooltip of the label's own
    // stays while nothing is cut.
    if (drawing.cut || _tipShowsText || _maxLines > 0) {
        const QString tip = drawing.cut ? plainToolTip(text()) : QString();
        if (toolTip() != tip)
            setToolTip(tip);
        // Remembers that the tooltip came from here, so that a later paint clears it once the text
        // fits.
        _tipShowsText = drawing.cut;
    }
}

} // namespace corvane
