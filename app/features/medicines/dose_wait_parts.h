#pragma once

#include "features/medicines/dose_wait_controller.h"
#include "widgets/buttons.h"

#include <QSize>
#include <QString>

class QLabel;
class QWidget;

// The small pieces the dose-wait clock's views share.
namespace corvane::dose_wait_parts {

// "Timer" or "Stopwatch".
QString clockWord(DoseWaitMode mode);
// "07".
QString twoDigits(int value);
// A readout whose width does not follow its digits, so that the text
// around it stays put while it counts.
QLabel *readoutLabel(int pixelSize, const QString &widest);
// A view's title with its line under it.
QWidget *heading(const QString &title, const QString &subtitle);
LumenaryButton *sizedButton(ButtonKind kind, const QString &text, QSize minimum);
LumenaryButton *roundButton(ButtonKind kind, const QString &text);

} // namespace corvane::dose_wait_parts
