// The floor for start-up: the least a Qt Widgets program does to put one maximized window on the
// screen, timed by the same start-up measurement as the program.
#include "MesuraInici.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    mesuraInici::activa();
    QWidget finestra;
    finestra.setObjectName(QStringLiteral("finestra"));
    // Without a window manager nobody maximizes it; it takes the screen by itself, as the program's
    // windows do, so both have the same size to paint.
    finestra.setGeometry(finestra.screen()->availableGeometry());
    finestra.showMaximized();
    return QApplication::exec();
}
