#include "app/automation/consent/AutomationAgentSessionConsentPrompter.h"
#include "app/shell/KestrovaneApp.h"
#include "app/shell/consent/AutomationSessionConsentWindowController.h"
#include "app/shell/desktop/ApplicationActivityNotifier.h"
#include "app/shell/desktop/ApplicationOpenService.h"
#include "app/shell/desktop/HeapReturnPolicy.h"
#include "app/shell/desktop/MainExecutorQtBinding.h"
#include "app/shell/desktop/OpenFileLimit.h"
#include "app/shell/desktop/QtPlatformChoice.h"
#include "app/shell/menus/ApplicationIcon.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    kestrovane::HeapReturnPolicy::apply();
    kestrovane::OpenFileLimit::raiseToHardLimit();
    // The toolkit stamps this on our windows as their WM_CLASS instance, whatever the program is
    // called; the recorder and automation know our windows by it.
    const auto applicationID = kestrovane::KestrovaneWindowID::applicationID;
    qputenv("RESOURCE_NAME", QByteArray(applicationID.data(), static_cast<qsizetype>(applicationID.size())));
    kestrovane::QtPlatformChoice::preferX11();
    QApplication application(argc, argv);
    QApplication::setApplicationName("Kestrovane");
    QApplication::setOrganizationName("Kestrovane");
    kestrovane::ApplicationIcon::installForApplication();
    // Closing the last window leaves the application running, as a menu-bar application does.
    QApplication::setQuitOnLastWindowClosed(false);

    std::error_code error;
    const auto workingDirectory = std::filesystem::current_path(error).string();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto documents = kestrovane::KestrovaneApp::documentURLs(arguments, workingDirectory);
    const bool installHandoff = kestrovane::KestrovaneApp::isInstallHandoff(arguments);

    // One instance serves the user: a later launch hands its documents to it and ends. Without a bus,
    // or when the instance does not answer, this one runs on (the recovery lease still guards the
    // storage). A hand-off copy waits: the copy that started it still owns the name.
    kestrovane::ApplicationOpenService openService(QDBusConnection::sessionBus(),
        kestrovane::BundleInfoDictionary::main().string(kestrovane::BundleInfoDictionary::identifierKey).value_or(""));
    if (!installHandoff && !openService.claim() && openService.forward(documents))
        return 0;

    kestrovane::MainExecutorQtBinding mainExecutor(kestrovane::MainExecutor::shared());
    // Agent sessions are asked for consent in the application's own panel; the prompter, below the
    // shell, cannot make it itself.
    kestrovane::AutomationAgentSessionConsentPrompter::shared().setPresentPrompt(
        [](const kestrovane::AutomationAgentSessionConsentPrompt& prompt, kestrovane::AutomationAgentSessionConsentPrompter::Completion completion) {
            return kestrovane::AutomationSessionConsentWindowController::present(prompt, std::move(completion));
        });
    kestrovane::ApplicationActivityNotifier activity(kestrovane::NotificationCenter::defaultCenter());
    kestrovane::KestrovaneApp app(&openService, installHandoff);
    app.willFinishLaunching(documents);
    QTimer::singleShot(0, [&app] { app.didFinishLaunching(); });
    return QApplication::exec();
}
