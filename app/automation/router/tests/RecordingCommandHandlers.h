#pragma once

#include "app/automation/router/AutomationCommandRouter.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/log/Log.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "app/state/EditorWindowStoring.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

// Handlers that record what the router asked of them and answer what the test set up. The editor is
// an opaque token: the router passes it on and never looks inside.
class RecordingCommandHandlers : public AutomationCommandHandlers {
public:
    std::vector<std::string> calls;
    std::vector<CaptionOperation> editedOperations;
    std::vector<std::string> exportedPaths;
    bool hasEditor = true;
    std::exception_ptr editError;
    std::exception_ptr exportError;
    std::optional<AutomationCaptionEditResult> editResult;
    std::optional<AutomationCaptionExportResult> exportResult;

    EditorViewModel* editorToken() { return reinterpret_cast<EditorViewModel*>(&m_editorToken); }

    void automationEditorViewModel(AutomationHandlerCompletion<EditorViewModel*> completion) override
    {
        calls.push_back("automationEditorViewModel");
        if (!hasEditor)
            return completion(AutomationHandlerResult<EditorViewModel*>::failure(std::make_exception_ptr(AutomationCommandError::noEditor())));
        completion(AutomationHandlerResult<EditorViewModel*>::success(editorToken()));
    }

    AutomationCaptionEditResult automationEditCaptions(const CaptionOperation& operation, EditorViewModel& editor) override
    {
        calls.push_back("automationEditCaptions");
        editedOperations.push_back(operation);
        checkEditor(editor);
        if (editError)
            std::rethrow_exception(editError);
        if (!editResult)
            return AutomationCommandHandlers::automationEditCaptions(operation, editor);
        return *editResult;
    }

    AutomationCaptionExportResult automationExportCaptions(const std::string& path, EditorViewModel& editor) override
    {
        calls.push_back("automationExportCaptions");
        exportedPaths.push_back(path);
        checkEditor(editor);
        if (exportError)
            std::rethrow_exception(exportError);
        if (!exportResult)
            return AutomationCommandHandlers::automationExportCaptions(path, editor);
        return *exportResult;
    }

private:
    void checkEditor(EditorViewModel& editor)
    {
        if (&editor != editorToken())
            throw std::logic_error("the router passed another editor");
    }

    alignas(16) unsigned char m_editorToken[16] {};
};

// A ready recovery lease in a private support folder, and one there that was never started.
struct TestLeases : RecoveryStorageFixture {
    SharedRecoveryProcessLease ready { storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    SharedRecoveryProcessLease unstarted { storageRoot() / "unstarted", SharedRecoveryProcessLease::sharedLockFilename };

    TestLeases() { ready.start([] {}).wait(); }
};

// The router's log lines while it lives, as "<level>: <rendered text>".
class RouterLog {
public:
    RouterLog()
        : m_capture([this](const LogRecord& record) {
            if (record.category == "AutomationServer")
                lines.push_back(std::string(logLevelName(record.level)) + ": " + record.renderedText());
        })
    {
    }
    std::vector<std::string> lines;

private:
    ScopedLogCapture m_capture;
};

// Runs one routed call; the handlers here answer at once, so the reply is there when it returns.
template<typename Call>
std::string replyOf(Call call)
{
    std::optional<std::string> reply;
    std::size_t completions = 0;
    call([&](std::string text) {
        ++completions;
        reply = std::move(text);
    });
    if (completions != 1 || !reply)
        throw std::logic_error("the router did not complete exactly once");
    return *reply;
}

inline nlohmann::json parsed(const std::string& reply)
{
    return nlohmann::json::parse(reply);
}

// The application state's project check over a scripted automation session, for the tests of the
// identity preconditions and the request entry: projects are open while the store registers them.
class SessionCommandHandlers : public RecordingCommandHandlers {
public:
    struct PreconditionCall {
        std::optional<std::string> requestedProjectID;
        bool allowsInitialFrontmostSelection = false;
        bool operator==(const PreconditionCall&) const = default;
    };

    explicit SessionCommandHandlers(const EditorWindowStoring& editorWindows)
        : m_editorWindows(editorWindows)
    {
    }

    std::optional<Uuid> sessionProjectID;
    bool registrationPending = false;
    std::vector<PreconditionCall> preconditionCalls;
    // While set, the editor is awaited: its requests wait here until the test answers them.
    bool holdsEditorRequests = false;
    std::vector<AutomationHandlerCompletion<EditorViewModel*>> heldEditorRequests;

    void automationEditorViewModel(AutomationHandlerCompletion<EditorViewModel*> completion) override
    {
        if (!holdsEditorRequests)
            return RecordingCommandHandlers::automationEditorViewModel(std::move(completion));
        heldEditorRequests.push_back(std::move(completion));
    }

    std::optional<std::string> automationProjectPreconditionFailure(const std::optional<std::string>& requestedProjectID,
        bool allowsInitialFrontmostSelection) override
    {
        preconditionCalls.push_back({ requestedProjectID, allowsInitialFrontmostSelection });
        if (!requestedProjectID || requestedProjectID->empty()) {
            if (allowsInitialFrontmostSelection && !sessionProjectID && !registrationPending)
                return std::nullopt;
            return "projectId is required; use the id returned by open, shot, stop, or project.info";
        }
        const auto projectID = Uuid::fromString(*requestedProjectID);
        if (!projectID)
            return "projectId is not a valid project id";
        const auto open = m_editorWindows.registeredSessionIDs();
        const bool isOpen = std::find(open.begin(), open.end(), *projectID) != open.end();
        if (isOpen && registrationPending) {
            if (sessionProjectID == projectID)
                return std::nullopt;
            return "another automation project is still opening" + (sessionProjectID ? ": " + sessionProjectID->string() : std::string())
                + "; retry once status reports it open";
        }
        if (isOpen) {
            sessionProjectID = projectID;
            return std::nullopt;
        }
        if (registrationPending)
            return "the automation project is still opening";
        std::string message = "projectId is not open: " + projectID->string();
        if (open.empty())
            message += "; no project is open (status.openProjectIds is empty)";
        else {
            message += "; open projects: ";
            for (std::size_t index = 0; index < open.size(); ++index)
                message += (index ? ", " : "") + open[index].string();
        }
        if (sessionProjectID)
            message += "; selected: " + sessionProjectID->string();
        return message;
    }

private:
    const EditorWindowStoring& m_editorWindows;
};

}
