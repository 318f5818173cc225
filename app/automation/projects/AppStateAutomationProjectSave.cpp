#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/model/project/ProjectBundleError.h"
#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "platform/error/ErrorDescription.h"
#include "platform/paths/Paths.h"
#include "platform/text/TextTrimming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace kestrovane {

namespace {

// "." and ".." resolved by the letters alone, and no trailing separator but the root's.
std::string lexicallyStandardized(const std::filesystem::path& path)
{
    auto text = path.lexically_normal().native();
    while (text.size() > 1 && text.ends_with('/'))
        text.pop_back();
    return text;
}

std::string workingDirectory()
{
    std::error_code error;
    auto directory = std::filesystem::current_path(error);
    return error ? std::string("/") : directory.native();
}

// The agent's location: "~" is the home folder, a relative path starts at the working directory.
std::optional<Url> requestedLocation(const std::optional<std::string>& path)
{
    if (!path)
        return std::nullopt;
    const std::string trimmed(trimmedWhitespaceAndNewlines(*path));
    if (trimmed.empty())
        return std::nullopt;
    std::filesystem::path expanded;
    if (trimmed == "~")
        expanded = Paths::homeDirectory();
    else if (trimmed.starts_with("~/"))
        expanded = Paths::homeDirectory() / trimmed.substr(2);
    else
        expanded = trimmed;
    if (expanded.is_relative())
        expanded = std::filesystem::path(workingDirectory()) / expanded;
    return Url::fileUrl(lexicallyStandardized(expanded));
}

bool isFolder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// As the kernel decides for this process's effective identity, access lists and read-only mounts included.
bool isWritableFolder(const std::string& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

}

void AppStateAutomation::automationValidateSaveDestination(const Url& target)
{
    const Url package = EditorSaving::addingProjectPackageExtension(target);
    const std::filesystem::path packagePath = package.path();
    const std::string standardizedFolder = lexicallyStandardized(packagePath.parent_path());
    // A folder that does not resolve keeps its standardized spelling for the message.
    const std::string folder = Paths::canonicalPath(standardizedFolder).value_or(standardizedFolder);
    if (!isFolder(folder))
        throw AutomationCommandError::editFailed("no such folder to save into: " + folder);
    if (!isWritableFolder(folder))
        throw AutomationCommandError::editFailed("this folder is not writable: " + folder);
    try {
        ProjectBundleIO::validateSaveDestination(Url::fileUrl(folder).appendingPathComponent(packagePath.filename().native()));
    } catch (const std::exception& refusal) {
        throw AutomationCommandError::editFailed(errorDescription(refusal));
    }
}

AutomationCommandError AppStateAutomation::automationSaveFailure(const std::exception_ptr& error, const Uuid& projectID)
{
    try {
        std::rethrow_exception(error);
    } catch (const ProjectBundleError& bundleError) {
        if (bundleError.kind() == ProjectBundleError::Kind::saveOutcomeUnknown)
            return AutomationCommandError::projectSaveOutcomeUnknown(projectID, bundleError.destination(), bundleError.recovery());
        return AutomationCommandError::editFailed(bundleError.errorDescription());
    } catch (...) {
        return AutomationCommandError::editFailed(errorDescription(error));
    }
}

void AppStateAutomation::automationSaveProject(const std::optional<std::string>& path, AutomationHandlerCompletion<AutomationSavedProject> completion)
{
    using Result = AutomationHandlerResult<AutomationSavedProject>;
    automationEditorViewModel([path, completion = std::move(completion)](AutomationHandlerResult<EditorViewModel*> found) {
        std::shared_ptr<EditorViewModel> editor;
        std::optional<Url> requested;
        std::optional<Url> target;
        try {
            editor = found.take()->shared_from_this();
            requested = requestedLocation(path);
            target = requested ? requested : *editor->projectFileURL;
            if (!target)
                throw AutomationCommandError::editFailed("this project has never been saved: pass a \"path\" to say where to save it");
            automationValidateSaveDestination(*target);
        } catch (...) {
            return completion(Result::failure(std::current_exception()));
        }
        // Naming a place, even the package's own, asks for a copy that stands on its own.
        const auto intent = requested ? ProjectBundleSaveIntent::independentCopy : ProjectBundleSaveIntent::inPlace;
        const Uuid projectID = editor->editorSessionID;
        editor->saving().saveProjectForAutomation(*target, intent, [projectID, completion](EditorSaving::AutomationSaveResult saved) {
            if (const auto* url = std::get_if<Url>(&saved))
                return completion(Result::success({ *url, projectID }));
            completion(Result::failure(std::make_exception_ptr(automationSaveFailure(std::get<std::exception_ptr>(saved), projectID))));
        });
    });
}

}
