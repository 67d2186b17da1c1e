#pragma once

#include <QString>
#include <QValidator>

namespace corvane {

// A value or unit as the user typed or pasted it: without every control and
// format character, which print nothing in a one-line field yet split a
// number ("19<NUL>0", "1<soft hyphen>90", "1<tab>90" and "1<NEL>90" are 190),
// and trimmed.
QString typedValueText(const QString &typed);

// Keeps those characters out of a field as they are typed or pasted, so the
// field shows what is checked and stored.
class TypedValueValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override;
};

} // namespace corvane
