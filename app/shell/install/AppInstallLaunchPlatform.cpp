#include "app/shell/install/AppInstallLaunchPlatform.h"

#include "app/shell/desktop/FileManagerFolderRevealer.h"
#include "app/shell/install/AppInstallCopyingAlertBox.h"
#include "app/shell/install/AppInstallPresentation.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <memory>

namespace kestrovane {

void openInstallFolder(const Url& folder)
{
    if (const auto path = folder.localFilePath())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(*path)));
}

AppInstallLaunchCoordinator::Platform appInstallLaunchPlatform(std::function<bool()> terminate)
{
    auto revealer = std::make_shared<FileManagerFolderRevealer>();
    return {
        .makeCopyingAlert = [] { return std::make_unique<AppInstallCopyingAlertBox>(); },
        .terminate = std::move(terminate),
        .revealCopy = [revealer](const Url& tree) {
            if (const auto path = tree.localFilePath())
                revealer->revealItem(*path);
        },
        .openFolder = openInstallFolder,
        .processArguments = [] {
            std::vector<std::string> arguments;
            for (const auto& argument : QCoreApplication::arguments())
                arguments.push_back(argument.toStdString());
            return arguments;
        },
        .presentAlert = [](const AppInstallPresentationKind& kind) { return AppInstallPresentation::present(kind); },
    };
}

}
