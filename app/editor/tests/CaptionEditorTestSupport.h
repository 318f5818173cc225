#pragma once

#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrovane::test {

// A transcript of one recognition whose segments become its captions, over straight audio.
inline TranscriptDocument documentOf(const std::vector<TranscriptSegment>& segments)
{
    return TranscriptDocument(TranscriptRecognitionCandidate(testRecognition(segments)));
}

inline TranscriptDocument withCaptionText(TranscriptDocument document, std::size_t index, std::string text)
{
    document.replaceCaption(document.captions()[index].replacingText(std::move(text)));
    return document;
}

// The document with a newer recognition of the same source waiting beside it.
inline TranscriptDocument withPendingRecognition(TranscriptDocument document, const char* text = "Newer")
{
    document.stageReplacementRecognition(
        TranscriptRecognitionCandidate(testRecognition({ testSegment(text, 0, 1.5) }, document.recognition().source())));
    return document;
}

// An editor of a video whose project is given its clips and transcript, with no unsaved edits. By
// default its one clip keeps [0, 12.5] s of the recognised audio, "Hello" over [0, 1] and "world" over
// [1, 2].
struct CaptionEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;
    TranscriptEditorSession& session;

    explicit CaptionEditor(std::optional<TranscriptDocument> transcript = helloWorldDocument(),
        std::vector<Clip> clips = { clipOver(0, 12.5) }, bool captionsEnabled = false)
        : editor(open(surroundings, std::move(transcript), std::move(clips), captionsEnabled))
        , session(editor->captions().transcriptSession())
    {
    }

    static std::shared_ptr<EditorViewModel> open(EditorSurroundings& surroundings, std::optional<TranscriptDocument> transcript,
        std::vector<Clip> clips, bool captionsEnabled)
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.transcript = std::move(transcript);
        project.clips = std::move(clips);
        project.captionsEnabled = captionsEnabled;
        return surroundings.open(project);
    }

    const TranscriptDocument& transcript() const { return *editor->project->transcript; }
    Uuid captionID(std::size_t index) const { return transcript().captions().at(index).id; }
    Uuid recognitionID() const { return transcript().recognition().id(); }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> texts;
        for (const auto& caption : transcript().captions())
            texts.push_back(caption.text);
        return texts;
    }
    std::vector<TranscriptCaptionCue> cuesOf(const Uuid& captionID) const
    {
        auto cues = editor->captions().makeTranscriptCaptionCues();
        std::erase_if(cues, [&](const TranscriptCaptionCue& cue) { return cue.captionID != captionID; });
        return cues;
    }
    void select(std::optional<Uuid> captionID, std::optional<TranscriptCaptionCue::ID> cueID = std::nullopt)
    {
        session.selectedCaptionID.set(captionID);
        session.selectedCueID.set(cueID);
    }
    std::int64_t selectionRequests() const { return *session.selectionRequestID; }
    std::int64_t revealRequests() const { return *session.inspectorRevealRequestID; }
    // The names of every step on the undo stack, latest first; undoes them all.
    std::vector<std::string> undoAll()
    {
        std::vector<std::string> names;
        while (editor->undoManager().canUndo()) {
            names.push_back(editor->undoManager().undoActionName());
            editor->undoManager().undo();
        }
        return names;
    }
};

template<typename Result>
std::optional<CaptionOperationError::Kind> failureOf(const Result& result)
{
    if (const auto* error = std::get_if<CaptionOperationError>(&result))
        return error->kind();
    return std::nullopt;
}

inline const CaptionChangeResult& successOf(const CaptionOperationResult& result)
{
    if (const auto* error = std::get_if<CaptionOperationError>(&result))
        ADD_FAILURE() << "failed with " << *error;
    static const CaptionChangeResult failed(false, std::nullopt);
    const auto* success = std::get_if<CaptionChangeResult>(&result);
    return success ? *success : failed;
}

}
