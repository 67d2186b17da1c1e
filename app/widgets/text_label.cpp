#include "widgets/text_label.h"

#include "theme/style_property.h"

#include <QPainter>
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
    return std::min(metrics.averageCharWidth() * 80, maximum);
}

} // namespace

QString plainToolTip(const QString &text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString tokenName(LumenaryColors::Token token)
{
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
    _maxLines = std::max(0, lines);
    updateGeometry();
    update();
}

bool TextLabel::_wrapsText() const
{
    return wordWrap() && !text().isEmpty() && pixmap().isNull();
}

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

TextLabel::Measures &TextLabel::_measures() const
{
    const QString shown = text();
    const QMargins margins = _textMargins();
    if (_measured.text != shown || _measured.font != font() || _measured.alignment != alignment()
        || _measured.margins != margins || _measured.maxLines != _maxLines)
        _measured = { shown, font(), alignment(), margins, _maxLines, {}, {} };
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
    bool cut = false;
    const int height = _layOut(layout, box.width(), &cut);
    QPointF origin(box.left(), box.top());
    if (alignment() & Qt::AlignVCenter)
        origin.ry() += (box.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        origin.ry() += box.height() - height;
    painter.setPen(palette().color(foregroundRole()));
    const int last = layout.lineCount() - 1;
    for (int i = 0; i < last; ++i)
        layout.lineAt(i).draw(&painter, origin);
    if (last >= 0 && !cut) {
        layout.lineAt(last).draw(&painter, origin);
    } else if (last >= 0) {
        // The last line shown ends in "…" over what is left of the text.
        const QTextLine line = layout.lineAt(last);
        QString rest = text().mid(line.textStart()).simplified();
        rest = fontMetrics().elidedText(rest, Qt::ElideRight, box.width());
        qreal x = origin.x();
        const int across = fontMetrics().horizontalAdvance(rest);
        if (alignment() & Qt::AlignHCenter)
            x += (box.width() - across) / 2.0;
        else if (alignment() & Qt::AlignRight)
            x += box.width() - across;
        painter.drawText(QPointF(x, origin.y() + line.y() + line.ascent()), rest);
    }
    if (_maxLines > 0) {
        const QString tip = cut ? plainToolTip(text()) : QString();
        if (toolTip() != tip)
            setToolTip(tip);
    }
}

} // namespace corvane
