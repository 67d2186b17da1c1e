#pragma once

#include "widgets/field_box.h"

class QLineEdit;

namespace corvane {

// A labelled single-line text field. The label sits inside the box above
// the text, as on the select field; a message under the box says what is
// wrong with the input.
class TextField : public FieldBox
{
    Q_OBJECT

public:
    explicit TextField(const QString &label, const QString &hint = {}, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return _edit; }
    QString text() const;
    void setText(const QString &text);

private:
    QLineEdit *_edit;
};

} // namespace corvane
