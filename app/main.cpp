/*
 * Creates the Qt application object and hands the run to runCorvane.
 */
#include "run_corvane.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return corvane::runCorvane(app);
}
