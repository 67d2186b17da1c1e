/*
 * Routes Qt's messages to the innermost living capture. Captures nest through _outer and the
 * previous handler, so they must end in the reverse order of their creation.
 */
#include "support/debug_capture.h"

namespace corvane {

namespace {
DebugCapture *current = nullptr;
}

DebugCapture::DebugCapture()
    : _outer(current)
{
    current = this;
    _previous = qInstallMessageHandler(&DebugCapture::_handler);
}

DebugCapture::~DebugCapture()
{
    qInstallMessageHandler(_previous);
    current = _outer;
}

QStringList DebugCapture::linesWith(const QStringList &parts) const
{
    QStringList found;
    for (const QString &line : _lines) {
        // With no parts given every line matches.
        if (std::all_of(parts.cbegin(), parts.cend(),
                        [&](const QString &part) { return line.contains(part); }))
            found.append(line);
    }
    return found;
}

void DebugCapture::_handler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // The type is ignored, so warnings are kept as well.
    if (current)
        current->_lines.append(message);
}

} // namespace corvane
