#pragma once

#include <QWidget>

class QFrame;
class QLineEdit;

namespace corvane {

class TextLabel;

// A labelled single-line text field. The label sits inside the box above
// the text, as on the select field; a message under the box says what is
// wrong with the input. The line edit carries the label as its accessible
// name.
class TextField : public QWidget
{
    Q_OBJECT

public:
    explicit TextField(const QString &label, const QString &hint = {}, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return _edit; }
    QString label() const;
    // Also the line edit's accessible name.
    void setLabel(const QString &label);
    QString text() const;
    void setText(const QString &text);

    // Shows the message under the box; an empty message removes it.
    void setError(const QString &message);
    QString error() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *_box;
    TextLabel *_label;
    QLineEdit *_edit;
    TextLabel *_error;
};

} // namespace corvane
