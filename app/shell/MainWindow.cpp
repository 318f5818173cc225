#include "app/shell/MainWindow.h"

#include "app/state/windows/KestrovaneWindowID.h"

namespace kestrovane {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle("Kestrovane");
    setObjectName(QString::fromUtf8(KestrovaneWindowID::main.data(), KestrovaneWindowID::main.size()));
    resize(960, 600);
}

}
