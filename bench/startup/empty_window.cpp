// The least a Qt Widgets program does before its first frame: one empty
// window, shown.
#include "first_frame_probe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    corvane::bench::installFirstFrameProbe(app);
    QMainWindow window;
    window.resize(1440, 900);
    window.show();
    return app.exec();
}
