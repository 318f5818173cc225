#include "app/shell/AppCommandBuilder.h"

#include "app/diagnostics/feedback/MailtoHandler.h"
#include "app/diagnostics/feedback/SupportContact.h"
#include "app/shell/FeedbackWindowOpening.h"
#include "app/editor/saving/ProjectOpening.h"
#include "app/shell/menus/AppCommandMenuCoordinator.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/MenuBarController.h"
#include "app/shell/desktop/MessageBoxAlertPresenter.h"
#include "app/shell/recovery/RecoveryFilesWindowController.h"
#include "app/state/menu/AppCommandMenuModel.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/AppState.h"
#include "app/state/importer/MediaImporter.h"
#include "app/state/projects/ProjectOpener.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"
#include "app/ui/editor/desktop/QtProjectOpenPanel.h"
#include "app/ui/home/welcome/WelcomeWindowController.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLocale>
#include <QUrl>

namespace kestrovane {

namespace {

const Log& commandsLog()
{
    static const Log log("AppCommands");
    return log;
}

// A configured address as a link, or none when it does not form one.
std::optional<QUrl> strictURL(const std::string& text)
{
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

}

AppCommandBuilder::Services AppCommandBuilder::Services::application(std::function<void()> quit)
{
    const auto& bundle = BundleInfoDictionary::main();
    return Services {
        .appState = []() -> AppState& { return *AppEnvironment::shared().appState(); },
        .registry = EditorWindowCommandRegistry::shared(),
        .quit = std::move(quit),
        .supportEmail = bundle.string("KestrovaneSupportEmail").value_or(""),
        .websiteURL = bundle.string("KestrovaneWebsiteURL").value_or(""),
        .openInMailApp = [](const std::string& link) { return SupportContact::openInMailApp(link, MailtoHandler::desktop()); },
        .firstPreferredLanguage = [] {
            const auto languages = QLocale::system().uiLanguages();
            return languages.isEmpty() ? std::string() : languages.front().toStdString();
        },
        .keyWindow = {},
        .replayWelcome =
            [] {
                if (auto* welcome = AppEnvironment::shared().welcomeWindowController())
                    welcome->replayWelcome();
            },
    };
}

AppCommandBuilder::AppCommandBuilder(Services services)
    : m_services(std::move(services))
{
    if (!m_services.keyWindow)
        m_services.keyWindow = [] { return QApplication::activeWindow(); };
}

AppCommandBuilder::~AppCommandBuilder() = default;

std::string AppCommandBuilder::mailtoLink(const std::string& address, const std::string& subject, const std::string& body)
{
    return "mailto:" + address + "?subject=" + SupportContact::encoded(subject) + "&body=" + SupportContact::encoded(body);
}

std::string AppCommandBuilder::websiteTarget(const std::string& website, const std::string& firstLanguage)
{
    if (!firstLanguage.starts_with("ja"))
        return website;
    return (website.ends_with('/') ? website.substr(0, website.size() - 1) : website) + "/ja";
}

std::string AppCommandBuilder::mailAppMissingText(const std::string& address)
{
    return SupportContact::mailAppMissingMessage(address);
}

void AppCommandBuilder::openProject()
{
    if (!m_openPanel)
        m_openPanel = std::make_unique<QtProjectOpenPanel>();
    ProjectOpening::showOpenPanel(m_services.appState(), *m_openPanel);
}

void AppCommandBuilder::importMedia()
{
    m_services.appState().mediaImporter().presentMediaImportOpenPanel();
}

void AppCommandBuilder::openRecentProject(const Url& url)
{
    // The state's own checks decide; its answer is not needed here.
    (void)m_services.appState().projectOpener().openProject(url, std::nullopt);
}

void AppCommandBuilder::clearRecentProjects()
{
    AppCommandMenuModel::shared().clearRecentProjects();
}

void AppCommandBuilder::openRecoveryFiles()
{
    RecoveryFilesWindowController::shared().show(m_services.appState().recoveryReviewStore());
}

void AppCommandBuilder::closeKeyWindow()
{
    if (QWidget* key = m_services.keyWindow())
        key->window()->close();
}

void AppCommandBuilder::save()
{
    m_services.registry.refreshActiveWindow();
    if (const auto& actions = m_services.registry.activeActions(); actions && actions->save)
        actions->save();
}

void AppCommandBuilder::saveAs()
{
    m_services.registry.refreshActiveWindow();
    if (const auto& actions = m_services.registry.activeActions(); actions && actions->saveAs)
        actions->saveAs();
}

void AppCommandBuilder::undo()
{
    m_services.registry.undo();
}

void AppCommandBuilder::redo()
{
    m_services.registry.redo();
}

void AppCommandBuilder::showToolbar()
{
    MenuBarController::shared().showMainWindow();
}

void AppCommandBuilder::takeAreaScreenshot()
{
    NotificationCenter::defaultCenter().post(AppNotificationName::didRequestAreaScreenshotFromMenu, {});
}

void AppCommandBuilder::openScreenshotHistory()
{
    MenuBarController::shared().openScreenshotHistory();
}

void AppCommandBuilder::openSettings()
{
    NotificationCenter::defaultCenter().post(AppNotificationName::didRequestOpenSettings, {});
}

void AppCommandBuilder::sendFeedback()
{
    showFeedbackWindow();
}

void AppCommandBuilder::checkForUpdates()
{
    AppDelegate::requestBetaUpdateCheckFromMenu();
}

void AppCommandBuilder::showWelcome()
{
    if (m_services.replayWelcome)
        m_services.replayWelcome();
}

void AppCommandBuilder::openWebsite()
{
    const auto language = m_services.firstPreferredLanguage ? m_services.firstPreferredLanguage() : std::string();
    const auto target = strictURL(websiteTarget(m_services.websiteURL, language));
    if (!target) {
        commandsLog().error("The product website is not a valid address");
        return;
    }
    QDesktopServices::openUrl(*target);
}

void AppCommandBuilder::emailSupport()
{
    const auto& address = m_services.supportEmail;
    const auto link = mailtoLink(address, "Kestrovane support", SupportContact::body(SupportContact::Details::current()));
    if (address.empty() || !strictURL(link)) {
        commandsLog().error("The support address does not form a mail link");
        return;
    }
    if (m_services.openInMailApp && m_services.openInMailApp(link))
        return;
    SupportContact::copyAddressToClipboard(address);
    MessageBoxAlertPresenter::presentWarning(Localizer::shared().localizedString("Email support"), mailAppMissingText(address), m_services.keyWindow());
}

void AppCommandBuilder::quit()
{
    if (m_services.quit)
        m_services.quit();
}

}
