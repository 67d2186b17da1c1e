#pragma once

#include "widgets/field_box.h"

class QPlainTextEdit;

namespace corvane {

// A labelled text field of several lines, in the same box as TextField.
// It starts minLines high and grows with its text up to maxLines, then
// scrolls. Enter starts a new line; Tab moves on, as in every other field.
class TextArea : public FieldBox
{
    Q_OBJECT

public:
    TextArea(const QString &label, int minLines, int maxLines, const QString &hint = {},
             QWidget *parent = nullptr);

    QPlainTextEdit *edit() const { return _edit; }
    QString text() const;
    void setText(const QString &text);
    int minLines() const { return _minLines; }
    int maxLines() const { return _maxLines; }
    // The lines the box is tall enough to show now.
    int shownLines() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _fitHeight();

    QPlainTextEdit *_edit;
    int _minLines;
    int _maxLines;
};

} // namespace corvane
