/*
 * Looks the raw bytes up first and converts them only on a miss.
 */
#include "data/text_interner.h"

namespace corvane {

TextInterner::TextInterner(qsizetype capacity)
    : _capacity(capacity)
{ }

QString TextInterner::intern(QByteArrayView utf8)
{
    const std::string_view bytes(utf8.data(), std::size_t(utf8.size()));
    const auto found = _texts.find(bytes);
    if (found != _texts.end())
        return found->second;
    QString text = QString::fromUtf8(utf8);
    // When full, kept texts are still shared, but a new one is converted at each call.
    if (qsizetype(_texts.size()) < _capacity)
        _texts.emplace(bytes, text);
    return text;
}

} // namespace corvane
