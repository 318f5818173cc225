#include "app/shell/AppEnvironment.h"
#include "app/shell/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Kestrovane");
    QApplication::setOrganizationName("Kestrovane");
    kestrovane::AppEnvironment environment;
    kestrovane::MainWindow window;
    window.show();
    return QApplication::exec();
}
