#include "app/shell/ApplicationActivityNotifier.h"
#include "app/shell/KestrovaneApp.h"
#include "app/shell/MainExecutorQtBinding.h"
#include "app/shell/OpenFileLimit.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    kestrovane::OpenFileLimit::raiseToHardLimit();
    QApplication application(argc, argv);
    QApplication::setApplicationName("Kestrovane");
    QApplication::setOrganizationName("Kestrovane");
    // Closing the last window leaves the application running, as a menu-bar application does.
    QApplication::setQuitOnLastWindowClosed(false);
    kestrovane::MainExecutorQtBinding mainExecutor(kestrovane::MainExecutor::shared());
    kestrovane::ApplicationActivityNotifier activity(kestrovane::NotificationCenter::defaultCenter());

    std::error_code error;
    const auto workingDirectory = std::filesystem::current_path(error).string();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    kestrovane::KestrovaneApp app;
    app.willFinishLaunching(kestrovane::KestrovaneApp::documentURLs(arguments, workingDirectory));
    QTimer::singleShot(0, [&app] { app.didFinishLaunching(); });
    return QApplication::exec();
}
