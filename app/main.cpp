#include "app/shell/AppEnvironment.h"
#include "app/shell/ApplicationActivityNotifier.h"
#include "app/shell/AppStateHost.h"
#include "app/shell/ErrorPresentationShellBinding.h"
#include "app/shell/MainExecutorQtBinding.h"
#include "app/shell/MainWindow.h"
#include "app/shell/OpenFileLimit.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"

#include <QApplication>

int main(int argc, char** argv)
{
    kestrovane::OpenFileLimit::raiseToHardLimit();
    QApplication application(argc, argv);
    QApplication::setApplicationName("Kestrovane");
    QApplication::setOrganizationName("Kestrovane");
    kestrovane::MainExecutorQtBinding mainExecutor(kestrovane::MainExecutor::shared());
    kestrovane::ApplicationActivityNotifier activity(kestrovane::NotificationCenter::defaultCenter());
    kestrovane::AppEnvironment environment;
    // Before the first window, so that the state's window system sees every window open and close.
    kestrovane::AppStateHost state;
    kestrovane::MainWindow window;
    // Queued errors are shown one at a time once this window is on screen.
    kestrovane::ErrorPresentationShellBinding errorPresentation(state.state(), window);
    state.bindHomeWindow(window);
    state.state()->presentHomeToolbar(false, kestrovane::HomeToolbarDisplayIntent::current());
    return QApplication::exec();
}
