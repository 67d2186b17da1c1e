#pragma once

#include "theme/lumenary_colors.h"
#include "theme/lumenary_theme.h"

#include <QHash>
#include <QLabel>

class QTextLayout;
class QTextLine;

namespace corvane {

// A label in one of the theme's text styles. Plain text always: labels show
// data from reports, the catalogue and peers.
//
// Wrapped, it is never cut: it asks for the height its lines need at the
// width it is given, and a word wider than that width (a link, an ID)
// breaks inside itself rather than running past the edge. So it asks for
// no more width than one character: a column that narrows wraps its text
// further instead of being pushed wider than its pane. Where a summary
// must stay short, its lines can be capped: the last one shown then ends
// in "…" and the whole text is the tooltip. So does a label given less
// height than its lines need: it shows the first lines that fit.
class TextLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TextLabel(const QString &text, TextRole role = TextRole::BodyMedium, QWidget *parent = nullptr);

    // The text colour, by token; the role's own colour until set.
    void setTone(LumenaryColors::Token tone);
    void setPixelSize(int size);
    void setWeight(QFont::Weight weight);
    // Section labels: upper case, spaced out.
    void setLetterSpacing(qreal spacing);
    // At most this many lines of wrapped text; 0 for no limit.
    void setMaxLines(int lines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    // The width its widest word needs, margins included: the longest run of
    // its text with no place to break a line inside it (all of it, unwrapped).
    int widestWord() const;

    // One line of the text as the label draws it: where it starts in the
    // text, how many characters it holds, how wide they are, and where its
    // top and bottom fall in the label.
    struct DrawnLine
    {
        int start = 0;
        int length = 0;
        qreal width = 0;
        qreal top = 0;
        qreal bottom = 0;
    };
    // The lines the label draws at its present size, top to bottom, and
    // whether the last one ends in "…" over text left out: what a check of a
    // page reads to tell what a person sees.
    QList<DrawnLine> drawnLines(bool *elided = nullptr) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _wrapsText() const;
    // Whether this label lays out its wrapped text; otherwise QLabel does,
    // and the document of selectable text is made to break long words too.
    bool _laysOutItself() const;
    // The room for the text inside the label's margins.
    QMargins _textMargins() const;
    // Lays the plain text out in lines no wider than the width, up to the
    // cap; returns the height the lines take, and whether text is left over.
    int _layOut(QTextLayout &layout, int width, bool *cut = nullptr) const;
    // The lines as they are drawn in the box: how many of the laid-out
    // lines are drawn, where the first one's top left falls, and whether the
    // last drawn ends in "…".
    struct Drawing
    {
        int count = 0;
        QPointF origin;
        bool cut = false;
    };
    Drawing _layOutIn(QTextLayout &layout, const QRect &box) const;
    // The text from the line on, cut to the width with "…".
    QString _elidedRest(const QTextLine &line, int width) const;

    // What was measured of the wrapped text, and for which text and style:
    // layouts ask for the same measures over and over.
    struct Measures
    {
        QString text;
        QFont font;
        Qt::Alignment alignment;
        QMargins margins;
        int maxLines = 0;
        QSize hint;
        int widestWord = -1;
        QHash<int, int> heights; // by width
    };
    // The measures of the text as it is now (none while it has changed).
    Measures &_measures() const;

    int _maxLines = 0;
    // Whether the tooltip is the text, set because the text was cut.
    bool _tipShowsText = false;
    mutable Measures _measured;
};

// A tooltip that shows the text as it is: Qt reads a tooltip that looks like
// markup as rich text, so outside text goes through here. Empty stays empty.
QString plainToolTip(const QString &text);

// The style sheet's name of a token ("inkMuted").
QString tokenName(LumenaryColors::Token token);

} // namespace corvane
