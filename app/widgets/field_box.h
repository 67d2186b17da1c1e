#pragma once

#include <QWidget>

class QFrame;

namespace corvane {

class TextLabel;

// The box that the kit's text fields share: the label sits inside it above
// the editor and turns teal while the editor has the focus, a click anywhere
// in the box focuses the editor, and a message under the box says what is
// wrong with the input. The editor carries the label as its accessible name.
class FieldBox : public QWidget
{
    Q_OBJECT

public:
    QString label() const;
    // Also the editor's accessible name.
    void setLabel(const QString &label);

    // Shows the message under the box; an empty message removes it.
    void setError(const QString &message);
    QString error() const;

protected:
    FieldBox(const QString &label, QWidget *parent);
    // Puts the editor under the label; the subclass calls it once, from its
    // constructor.
    void setEditor(QWidget *editor);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _scrollIntoView();

    QFrame *_box;
    TextLabel *_label;
    TextLabel *_error;
    QWidget *_editor = nullptr;
};

} // namespace corvane
