/*
 * Hands a single-line edit to FieldBox as its editor and passes text straight to and from it, with
 * nothing cached.
 */
#include "widgets/text_field.h"

#include <QLineEdit>

namespace corvane {

TextField::TextField(const QString &label, const QString &hint, QWidget *parent)
    : FieldBox(label, parent)
    , _edit(new QLineEdit)
{
    _edit->setPlaceholderText(hint);
    setEditor(_edit);
}

QString TextField::text() const
{
    return _edit->text();
}

void TextField::setText(const QString &text)
{
    _edit->setText(text);
}

} // namespace corvane
