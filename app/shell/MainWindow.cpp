#include "app/shell/MainWindow.h"

namespace kestrovane {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle("Kestrovane");
    setObjectName("mainWindow");
    resize(960, 600);
}

}
