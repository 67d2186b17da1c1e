#pragma once

#include <QStringList>
#include <QtGlobal>

namespace corvane {

// Collects the debug lines written while it lives, in place of printing them.
class DebugCapture
{
public:
    DebugCapture();
    ~DebugCapture();
    Q_DISABLE_COPY_MOVE(DebugCapture)

    const QStringList &lines() const { return _lines; }
    // The lines that contain every one of the given parts.
    QStringList linesWith(const QStringList &parts) const;

private:
    static void _handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QStringList _lines;
    QtMessageHandler _previous;
    DebugCapture *_outer;
};

} // namespace corvane
