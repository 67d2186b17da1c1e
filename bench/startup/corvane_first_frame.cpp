// Corvane as it starts for the user, ended at its first frame.
#include "first_frame_probe.h"
#include "run_corvane.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    corvane::bench::installFirstFrameProbe(app);
    return corvane::runCorvane(app);
}
