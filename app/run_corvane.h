#pragma once

class QApplication;

namespace corvane {

// The whole run in an application object that already exists: hands a
// pairing link to an instance that is running already, or starts Corvane in
// its window and runs the event loop. Returns the exit code.
int runCorvane(QApplication &app);

} // namespace corvane
