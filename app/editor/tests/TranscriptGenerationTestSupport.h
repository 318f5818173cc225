#pragma once

#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/captions/generation/TranscriptGenerationLifecycle.h"
#include "app/model/tests/ProjectTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"
#include "platform/exec/MainExecutor.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace kestrovane::test {

// A caption generation installed in a session the way its start installs one: current, preparing, at
// progress 0, with its completion and the stop source of its task. The outcomes its starter hears of
// are kept.
struct TestGeneration {
    Uuid operationID = Uuid::random();
    std::stop_source task;
    std::shared_ptr<std::vector<TranscriptGenerationOutcome>> outcomes = std::make_shared<std::vector<TranscriptGenerationOutcome>>();
    std::shared_ptr<TranscriptGenerationCompletion> completion;

    TestGeneration(TranscriptEditorSession& session, MainExecutor& executor)
        : completion(TranscriptGenerationCompletion::make(
              executor, [outcomes = outcomes](const TranscriptGenerationOutcome& outcome) { outcomes->push_back(outcome); }))
    {
        session.operationID = operationID;
        session.progress.set(0.0);
        session.generationCompletion = completion;
        session.operation = task;
        session.phase.set(TranscriptEditorSession::Phase::preparing);
    }

    bool stopRequested() const { return task.stop_requested(); }
};

// A project that the test sources (testSource()) belong to, of the media kind, with its clips and
// optional transcript.
inline Project transcribableProject(const DefaultsReading& preferences, MediaKind mediaKind, std::vector<Clip> clips,
    std::optional<TranscriptDocument> transcript)
{
    Project project = makeProject(preferences);
    project.id = testProjectID();
    project.mediaKind = mediaKind;
    project.clips = std::move(clips);
    project.transcript = std::move(transcript);
    return project;
}

}
