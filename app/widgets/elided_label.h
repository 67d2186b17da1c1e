#pragma once

#include "widgets/text_label.h"

namespace corvane {

// A label that wraps its text onto at most a given number of lines and cuts
// the last one with an ellipsis. It asks for no width of its own, so it takes
// what its layout leaves; the whole text stays its tooltip and accessible name.
class ElidedLabel : public TextLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text, TextRole role = TextRole::BodyMedium, int maxLines = 1,
                         QWidget *parent = nullptr);

    QString fullText() const { return _fullText; }
    void setFullText(const QString &text);
    int maxLines() const { return _maxLines; }
    void setMaxLines(int maxLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _refit();

    QString _fullText;
    int _maxLines;
};

} // namespace corvane
