#pragma once

#include "app/automation/router/AutomationCommandRouter.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/log/Log.h"
#include "app/storage/tests/RecoveryStorageFixture.h"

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

}
