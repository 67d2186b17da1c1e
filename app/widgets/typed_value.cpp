#include "widgets/typed_value.h"

#include "printed_text.h"
#include "text_util.h"

namespace corvane {

QString typedValueText(const QString &typed)
{
    return trim(typedText(typed));
}

QValidator::State TypedValueValidator::validate(QString &input, int &position) const
{
    const QString printed = typedText(input);
    if (printed.size() != input.size()) {
        // The cursor keeps its place among the characters that stay.
        position = static_cast<int>(typedText(input.left(position)).size());
        input = printed;
    }
    return Acceptable;
}

} // namespace corvane
