#pragma once

#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The project automation works on, and what is still on its way into an editor: a project whose
// editor may not be registered yet, the output of a recording being finalised, or the editor of a
// source video. Every operation writes all four at once, so that at most one kind of arrival is
// awaited at a time. Main thread only; the application state holds one for the life of the process.
class AutomationSessionBinding {
public:
    // The editor session the agent works on; none before it has one.
    const std::optional<Uuid>& projectID() const { return m_projectID; }
    // projectID names a project whose editor may not be registered with the window store yet.
    bool isProjectRegistrationPending() const { return m_isProjectRegistrationPending; }
    // A stopped recording is being finalised; its project does not exist yet.
    bool isAwaitingRecordingOutput() const { return m_isAwaitingRecordingOutput; }
    // The source video (links resolved, standardised) of the editor the session waits for.
    const std::optional<Url>& sourceURLAwaitingReplacement() const { return m_sourceURLAwaitingReplacement; }

    // The session works on the project, nothing awaited.
    void pinProject(const Uuid& projectID);
    // The session works on the project, whose editor may not be registered yet.
    void awaitProjectRegistration(const Uuid& projectID);
    // The session goes back to the project (or to none), nothing awaited.
    void restoreProjectSelection(const std::optional<Uuid>& projectID);
    // The session waits for the editor of this source video, kept with links resolved, standardized.
    void awaitProject(const Url& sourceURL);
    // A stopped recording is being finalised; no project yet.
    void awaitRecordingOutput();
    // Whether a registration, a recording's output or a source video's editor is awaited.
    bool projectRegistrationIsPending() const;

    // The refusal of a request's projectId (trimmed; blank counts as none), or none when the request
    // may proceed. Naming an open project that is not the session's, while nothing is awaited, pins
    // it; nothing else changes. The open projects are listed at most once, for the refusal's text.
    std::optional<std::string> projectPreconditionFailure(const std::optional<std::string>& requestedProjectID,
        bool allowsInitialFrontmostSelection, const std::function<bool(const Uuid&)>& isProjectOpen,
        const std::function<std::vector<Uuid>()>& openProjectIDs);
    static std::string projectArrivingMessage(const std::optional<Uuid>& arriving);
    // The reply "code" of a refusal projectPreconditionFailure gave: "project_not_open",
    // "project_opening", "invalid_arguments" for a missing or malformed id, else "command_failed".
    static std::string_view failureCode(std::string_view refusal);
    static std::string projectNotOpenMessage(const Uuid& requested, const std::optional<Uuid>& selected, const std::vector<Uuid>& open);

private:
    void write(std::optional<Uuid> projectID, bool registrationPending, bool awaitingRecordingOutput, std::optional<Url> awaitedSourceURL);

    std::optional<Uuid> m_projectID;
    bool m_isProjectRegistrationPending = false;
    bool m_isAwaitingRecordingOutput = false;
    std::optional<Url> m_sourceURLAwaitingReplacement;
};

}
