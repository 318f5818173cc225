#pragma once

#include "app/editor/captions/CaptionOperationResult.h"
#include "app/editor/captions/CaptionSelectionSnapshot.h"
#include "app/editor/captions/SubtitleSavePanel.h"
#include "app/editor/captions/generation/TranscriptGenerationLifecycle.h"
#include "app/editor/captions/generation/TranscriptGenerationTicket.h"
#include "app/editor/captions/generation/TranscriptionAudioTrackLoader.h"
#include "app/editor/core/EditorCore.h"
#include "app/model/captions/CaptionAppearance.h"
#include "app/model/captions/CaptionChangeResult.h"
#include "app/model/captions/CaptionOperation.h"
#include "app/model/captions/TranscriptCaptionCue.h"
#include "app/model/coding/RGBAColor.h"
#include "app/transcription/TranscriptionClient.h"
#include "app/transcription/TranscriptionSetup.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kestrovane {

struct CaptionAudioPosition;
class TranscriptEditorSession;
class UserDefaults;

// An editor's captions: the transcript's captions as the timeline and the inspector show and edit them,
// their selection, drafts, text, timing and appearance, the subtitle export, and caption generation
// from the source's audio. Every change of the captions is written through the core and filed as one
// named undo step; the caption state that is no part of the project lives in the caption session.
// Main thread only, owned by its editor.
class EditorCaptions {
public:
    // What the captions need of the machine.
    struct Services {
        std::shared_ptr<UserDefaults> userDefaults;
        // Runs work off the main thread.
        std::function<void(std::function<void()>)> runInBackground;
        // Where a subtitle export asks for a file; without it nothing is exported.
        std::shared_ptr<SubtitleSavePanel> subtitleSavePanel;
        // The application's modal error alert.
        std::function<void(const std::string& message)> presentError;
        // Lists the audio tracks captions can be generated from.
        TranscriptionAudioTrackLoader loadTranscriptionAudioTracks = unavailableTranscriptionAudioTracks;
        // The speech setup captions are generated with (none is the process's shared one), and the
        // transcription client that prepares the audio and recognises it.
        std::shared_ptr<TranscriptionSetup> transcriptionSetup;
        TranscriptionClient transcriptionClient = TranscriptionClient::unavailable();
    };

    // What the captions need of the rest of their editor.
    class Host {
    public:
        virtual ~Host() = default;
        // The playhead in display seconds, as the preview shows it now.
        virtual double playbackDisplayTime() const = 0;
        // Pauses where the preview is now, then puts the playhead at the display time.
        virtual void pauseAndSeek(double displayTime) = 0;
        // Selecting a caption deselects the clip and the zoom span.
        virtual void clearTimelineSelection() = 0;
        virtual void leaveSplitMode() = 0;
    };

    EditorCaptions(EditorCore&, Host&, Services);
    ~EditorCaptions();
    EditorCaptions(const EditorCaptions&) = delete;
    EditorCaptions& operator=(const EditorCaptions&) = delete;

    // The caption state that is no part of the project; tasks hold it weakly.
    TranscriptEditorSession& transcriptSession() const { return *m_session; }
    // What the running generation was started for; none when none runs.
    std::optional<TranscriptGenerationTicket>& transcriptGenerationTicket() { return m_transcriptGenerationTicket; }
    const std::optional<TranscriptGenerationTicket>& transcriptGenerationTicket() const { return m_transcriptGenerationTicket; }
    // A save is moving the project onto the same media under a new name.
    bool isRebasingSavedSourceURL() const { return m_isRebasingSavedSourceURL; }
    // The session, for what has to keep it until the editor's main-thread teardown has run.
    std::shared_ptr<TranscriptEditorSession> sharedTranscriptSession() const { return m_session; }

    // Caption changes. Every change of the captions is written through the project setter and filed as
    // one named undo step; a pending caption text edit and the pending coalesced groups are filed first,
    // as steps of their own below it.
    template<typename Body>
    auto performCaptionUndoStep(Body&& body) -> std::invoke_result_t<Body&>
    {
        return m_core.performDiscreteUndoStep(std::forward<Body>(body));
    }
    // The editor calls this once it is fully made: typed caption text is committed, and a refusal to
    // commit it refuses the action.
    void registerPendingEdits();
    // Follows a change of the project: a running generation goes on only while its source and baseline
    // transcript still hold, and the session and the selection follow a new source, recognition or clips.
    void projectDidChange(const Project& old);
    // Moves the project onto the source video a save installed, keeping its captions and caption work.
    void rebaseProjectSourceURLAfterSave(const Url&);

    void resolveCaptionSelectionAfterClipChange();
    // Files typed caption text not yet filed as one "Caption Text" step; an edit of another project, one
    // the transcript has moved away from, or one that ended where it began is dropped.
    void finishCaptionTextEditing();
    // A caption draft with text is open: typed on the timeline and not in the transcript yet.
    bool hasPendingCaptionDraft() const;
    // Caption text typed or being composed and not yet filed as a step.
    bool hasPendingCaptionText() const;
    // A live caption appearance edit that changed the appearance.
    bool hasPendingCaptionAppearanceEdit() const;
    // Commits an open caption draft (a blank one is closed); answers whether none is left open. Shows
    // no message: a caller that gets false abandons its own action.
    bool finishCaptionDraftIfNeeded();
    // Ends a live caption appearance edit, filing one "Caption Appearance" step if the appearance changed.
    void finishCaptionAppearanceEditing();
    // Withdraws a failed caption operation's message if it is still the one on display.
    void clearCaptionOperationError();
    // The captions' cues on the edited timeline; none without a transcript. Throws the mapper's error.
    std::vector<TranscriptCaptionCue> makeTranscriptCaptionCues() const;
    CaptionSelectionSnapshot captureCaptionSelection() const;
    // Selects the snapshot's caption when it still exists under the same recognition, with its recorded
    // cue, else its cue starting nearest the playhead; otherwise selects nothing. Asks the timeline to
    // show the selection, and with reveal the inspector too.
    void restoreCaptionSelection(const CaptionSelectionSnapshot&, bool reveal);
    void registerCaptionAppearanceUndo(const CaptionAppearance& before, const CaptionAppearance& after);
    // Answers whether the switch changed; a change is one "Captions" step.
    bool applyCaptionsEnabled(bool enabled);
    // Writes the document as the project's transcript in one step under the name; a project's first
    // transcript switches captions on. Undo and redo restore the selection of either side.
    CaptionChangeResult applyTranscriptChange(const TranscriptDocument&, const std::string& actionName,
        const std::optional<CaptionSelectionSnapshot>& selection);
    // The editor window is closing: stops caption generation and source preparation.
    void closeTranscription();

    // Caption operations and insertion drafts. Each runs to completion and reports failure as a value,
    // leaving the transcript, the caption selection and the draft as they were; nothing is thrown.
    CaptionOperationResult performCaptionOperation(const CaptionOperation&);
    // What every caption edit checks first: the operation's binding (before and again after the rest),
    // a transcript, no generation busy and no marked text; commits the pending edits, an open draft
    // included, and then requires the same recognition. Throws CaptionOperationError.
    void prepareCaptionOperation(const std::optional<CaptionOperation>&);
    // Accepting or discarding needs that recognition to be the pending one, adding at an explicit audio
    // range the current one; no other operation is bound. Throws CaptionOperationError::staleCaption.
    void validateCaptionOperationBinding(const std::optional<CaptionOperation>&) const;
    // Caption generation is preparing, recognising or being cancelled.
    bool isCaptionGenerationBusy() const;
    // Where the display time lies in the transcript's recognised audio; the project must have a
    // transcript. Throws CaptionOperationError::invalidTime or noAudio, or the mapper's error.
    CaptionAudioPosition captionAudioPosition(double displayTime) const;
    // The audio range a caption added at the display time takes: 2 s, cut short where the uncut audio
    // ends. Throws as captionAudioPosition, or CaptionOperationError::captionTooShort under 0.3 s.
    TranscriptTimeRange captionInsertionRange(double atDisplay) const;
    // A draft fits while it belongs to this project and to the transcript's current recognition; one
    // that does not can no longer be changed or committed.
    bool captionDraftFits(const CaptionInsertionDraft&) const;
    // Opens an empty draft at the display time, in place of any draft before it.
    CaptionDraftResult beginCaptionDraft(double atDisplay);
    // The whole text as typed, at most 65,536 UTF-8 bytes; false when the draft did not take it.
    bool updateCaptionDraft(Uuid id, std::string text);
    void cancelCaptionDraft(Uuid id);
    // Adds the draft as one "Add Caption" step, or closes a blank one without a step.
    CaptionOperationResult commitCaptionDraft(Uuid id);
    // As commitCaptionDraft, showing a failure's message in the caption session; true when no draft of
    // this id is open.
    bool commitCaptionDraftFromInput(Uuid id);

    // Caption selection, inline text and timing. Every caption action first passes the input gate
    // finishCaptionInput(): it commits the input-method composition and an open draft and ends a live
    // appearance edit and a pending text edit; false means something could not be committed, and the
    // action does nothing then.
    bool finishCaptionInput();
    // Selects the caption with the cue (the given one, else the one already selected in it, else the one
    // starting nearest the playhead); an unknown caption or cue changes nothing. Seeking pauses and puts
    // the playhead 1/30 s into the cue, or its middle when it is shorter.
    void selectCaption(const Uuid& captionID, const std::optional<TranscriptCaptionCue::ID>& cueID, bool seek, bool revealInInspector);
    void clearCaptionSelection();
    // A screenshot never enters caption mode; leaving it waits for the caption input.
    void setCaptionEditingMode(bool enabled);
    // Selects the cue and asks the inspector to start typing in it; nothing while captions are generated.
    void editCaptionText(const Uuid& captionID, const TranscriptCaptionCue::ID& cueID);
    // The caption field's commit of its marked text; a call without a handler withdraws the caption's own.
    void setCaptionCompositionHandler(const Uuid& captionID, std::function<bool()> handler, bool isComposing);
    // Writes the caption's text at once; keystrokes within 0.6 s become one "Caption Text" step. True when
    // the text is in the project; false for an older recognition, while captions are generated, or with
    // "Caption couldn't be saved." shown.
    bool commitCaptionText(const Uuid& captionID, const Uuid& recognitionID, const std::string& text);
    // Withdraws the message of a failed text or timing edit; other messages stay.
    void clearCaptionEditErrorMessage();
    // Display times within which the cue's edges may be dragged; none while generating or for a lost cue.
    std::optional<TranscriptTimeRange> captionTimingBounds(const TranscriptCaptionCue::ID& cueID) const;
    // Moves the cue's edges, as one "Captions" step; a refused change shows "Timing can't cross a cut.".
    bool setCaptionDisplayTiming(const TranscriptCaptionCue::ID& cueID, double start, double end);

    // Caption appearance and replacement. A slider drag or a continuous colour pick is a live edit: its
    // values go straight into the project and its end files one "Caption Appearance" step.
    // Any style choice resets a custom text colour; another style drops stored values it does not know.
    void setCaptionStyle(CaptionAppearance::Style);
    void setCaptionScale(double scale);
    // No colour is the style's own.
    void setCaptionTextColor(const std::optional<RGBAColor>& color, bool isContinuous);
    // True when a continuous control starts, false when it ends.
    void setCaptionAppearanceEditing(bool editing);
    // Puts the waiting recognition's captions in place of the edited ones, as one "Captions" step.
    void acceptReplacementTranscript();
    // Asks where to save the captions as an SRT file and writes it there; the outcome arrives later in
    // the caption session's messages. Without a transcript nothing happens.
    void exportTranscriptSRT();
    // The outcome of an export of the project, source and recognition given: shown only while the
    // editor still shows them, except that a failure is always told.
    void reportSubtitleExport(std::int64_t estimatedCueCount, const Uuid& projectID, const Uuid& recognitionID, const Url& sourceURL);
    void reportSubtitleExportFailure(const Uuid& projectID, const Uuid& recognitionID, const Url& sourceURL);

    // Caption generation hand-off. The generation start files a ticket of what it runs for; the result
    // enters the project only while the stored ticket is that one and still fits the project. Every
    // write is one "Captions" step.
    // Throws TranscriptError::incompatibleSource for a screenshot, another project's source or a source
    // the transcript cannot take, or the clips' range error; nothing is stored then.
    TranscriptGenerationTicket makeTranscriptGenerationTicket(const TranscriptSource&, bool allowsAudioTrackReplacement);
    // Adopts the result as a first transcript or stages it beside the captions; none when the result is
    // no longer wanted. Throws incompatibleSource or the staging error, changing nothing.
    std::optional<TranscriptGenerationDisposition> finishTranscriptGenerationDisposition(
        const TranscriptGenerationTicket&, const TranscriptRecognitionCandidate& result);
    // Throws TranscriptError::unknownSegment without a transcript, else the transcript's own errors.
    void updateTranscriptTiming(const Uuid& captionID, const TranscriptTimeRange& audioRange);
    void discardPendingTranscriptRecognition();

    // Caption sources: the audio tracks of a video's media file, loaded into the caption session.
    // Whether kept, audible audio of at least 0.02 s lies outside the transcript; false whenever that
    // cannot be worked out.
    bool hasUncaptionedKeptAudio() const;
    // Throws TranscriptionStartError::noAudio, TranscriptError::invalidTimeRange or
    // TranscriptionEngineFailure::durationLimitExceeded for more than an hour of kept audio.
    void validateKeptAudioBeforeGeneration() const;
    // Loads the sources with the loader (the services' one when none is given) unless this project's
    // media file has them loaded already; one preparation at a time. With a time-out it ends with
    // TranscriptionStartError::notReady when the loader has not answered by then. The completion gets
    // the error or none, exactly once, on the main thread: for a screenshot (notReady), a busy session
    // (busy) and sources already loaded before the call returns, with nothing changed.
    using TranscriptionPreparationCompletion = std::function<void(std::exception_ptr)>;
    void prepareTranscriptionOrThrow(std::optional<double> timeout, bool reportFailure, TranscriptionAudioTrackLoader load,
        std::stop_token cancellation, TranscriptionPreparationCompletion);
    // The captions inspector's load: its failures show in the session's message. The completion, when
    // given, hears once on the main thread that the load has ended, also when there was none to do.
    void prepareTranscription(std::function<void()> completion = {});
    // The user's text for any failure of caption generation.
    static std::string transcriptionErrorMessage(const std::exception_ptr&);

    // Caption generation start and recognition. One generation runs at a time, as a task on the main
    // executor whose work goes to the background; it holds the editor and the caption session weakly.
    // What the recognizer of a run gets: the frozen ticket, the model, the language code ("auto",
    // "ja", "en"), the vocabulary, the caption session to report to and the run's stop token.
    struct TranscriptRecognitionRequest {
        TranscriptGenerationTicket ticket;
        std::string modelID;
        std::string language;
        std::vector<std::string> vocabulary;
        std::weak_ptr<TranscriptEditorSession> session;
        Uuid operationID;
        std::stop_token cancellation;
    };
    using TranscriptRecognitionResult = std::variant<TranscriptRecognition, std::exception_ptr>;
    // Calls the completion exactly once, on the main executor.
    using TranscriptRecognizer = std::function<void(TranscriptRecognitionRequest, std::function<void(TranscriptRecognitionResult)>)>;
    // What the default recognizer works with.
    struct TranscriptRecognitionEnvironment {
        MainExecutor* executor = nullptr;
        std::function<void(std::function<void()>)> runInBackground;
        TranscriptionClient client;
        std::shared_ptr<TranscriptionModelStoring> models;
    };
    // Starts a generation and returns its operation identifier. Throws TranscriptionStartError, or the
    // error of the admission check, of the caller's cancellation, of the kept-audio check, of the
    // settings, of the transcript source or of the ticket; a start that throws has published nothing
    // (pending edits it committed stay committed). Without a setup the services' one is used, without
    // a recognizer recognizeTranscript(). The completion hears the outcome exactly once.
    Uuid startTranscriptionOrThrow(std::shared_ptr<TranscriptionSetup> setup, std::optional<std::string> modelIDOverride,
        std::optional<TranscriptionGenerationSettings> settingsOverride, const std::function<void()>& admission,
        TranscriptRecognizer recognize, TranscriptGenerationCompletion::Callback completion, std::stop_token cancellation = {});
    // The captions inspector's generate action: a start error shows in the session's message.
    void startTranscription();
    // Prepares the kept audio, leases the model and recognises; whatever it took (the lease, the
    // prepared audio) is released and cleaned up on every way out.
    static void recognizeTranscript(TranscriptRecognitionEnvironment, TranscriptRecognitionRequest,
        std::function<void(TranscriptRecognitionResult)> completion);
    // The automation failure code of a generation error.
    static std::string transcriptionFailureCode(const std::exception_ptr&);
    // The speech setup caption generation uses unless told otherwise: the services' one, else the
    // process's shared one.
    std::shared_ptr<TranscriptionSetup> defaultTranscriptionSetup() const;

    // Caption text, a draft (a blank one too) or a live appearance edit not yet settled.
    bool hasPendingCaptionInput() const;
    // Drops the running generation's ticket and stops it for the cause.
    void cancelTranscriptGeneration(TranscriptGenerationCancellation cause);

private:
    // One generation from the moment its recognizer is called until its outcome is delivered.
    class TranscriptGenerationRun;

    // The caption's cues on the timeline, in order; none when they cannot be laid out.
    std::vector<TranscriptCaptionCue> captionCuesOrNone(const Uuid& captionID) const;
    // The cue starting nearest the playhead, the first on a tie; none without cues.
    const TranscriptCaptionCue* captionCueNearestPlayhead(const std::vector<TranscriptCaptionCue>&) const;
    std::optional<TranscriptCaptionCue> timeableCaptionCue(const TranscriptCaptionCue::ID&) const;
    static std::string captionTimingFailedMessage();
    // One "Caption Appearance" step unless nothing changes.
    void applyCaptionAppearance(const CaptionAppearance&);
    // No undo step: a live edit's change.
    void writeCaptionAppearance(const CaptionAppearance&);
    bool showsSubtitleExport(const Uuid& projectID, const Uuid& recognitionID, const Url& sourceURL) const;

    EditorCore& m_core;
    Host& m_host;
    Services m_services;
    std::shared_ptr<TranscriptEditorSession> m_session;
    std::optional<TranscriptGenerationTicket> m_transcriptGenerationTicket;
    // While set, a change of the project's source is a save moving the same media, not a new source.
    bool m_isRebasingSavedSourceURL = false;
};

}
