#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/captions/generation/TranscriptionPreparationGate.h"
#include "app/editor/captions/generation/TranscriptionStartError.h"
#include "app/model/captions/KeptSourceRanges.h"
#include "app/model/captions/TranscriptError.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/fs/ScratchDirectory.h"
#include "platform/text/Localizer.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionModelFailure.h"
#include "services/transcription/contract/TranscriptionVocabulary.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrovane {

namespace {

using Phase = TranscriptEditorSession::Phase;
using StartKind = TranscriptionStartError::Kind;

// Where each track carries sound: its measured ranges, else its whole span from 0 on. None when a
// track's span is no valid range.
std::optional<std::vector<TranscriptTimeRange>> audibleRanges(const std::vector<TranscriptionAudioTrack>& tracks)
{
    std::vector<TranscriptTimeRange> ranges;
    for (const auto& track : tracks) {
        if (track.audibleRanges) {
            ranges.insert(ranges.end(), track.audibleRanges->begin(), track.audibleRanges->end());
            continue;
        }
        const double start = std::max(track.startTime, 0.0);
        const double end = track.startTime + track.duration;
        if (!TranscriptTimeRange::isValid(start, end))
            return std::nullopt;
        ranges.emplace_back(start, end);
    }
    return ranges;
}

std::vector<TranscriptTimeRange> recognizedRanges(const TranscriptDocument& transcript)
{
    std::vector<TranscriptTimeRange> ranges;
    for (const auto& span : transcript.recognition().audioMap().spans())
        ranges.push_back(span.sourceRange);
    return ranges;
}

std::string_view engineFailureMessage(TranscriptionEngineFailure::Kind kind)
{
    using Kind = TranscriptionEngineFailure::Kind;
    switch (kind) {
    case Kind::missingAudioTrack:
        return "Couldn't read the audio.";
    case Kind::durationLimitExceeded:
        return "The parts you kept are over 1 hour. Shorten the edit to caption them.";
    case Kind::storageUnavailable:
        return "Not enough storage to prepare audio.";
    case Kind::noSpeech:
        return "No speech detected.";
    case Kind::recognitionServiceInterrupted:
        return "Captions stopped unexpectedly. Try again.";
    default:
        return "Captions couldn't be generated.";
    }
}

// What one preparation captured when it started loading.
struct TranscriptionPreparation {
    Uuid id;
    Url sourceURL;
    Uuid projectID;
    bool reportFailure;
    std::stop_token cancellation;
};

// Publishes the loaded tracks when the preparation is still current and its project still has the
// source it loaded, reports a failure while it is current, and hands back its session state unless
// someone else owns it by now. Answers the error the preparation ends with, if any.
std::exception_ptr finishPreparation(TranscriptEditorSession& session, const Project& project, const TranscriptionPreparation& preparation,
    TranscriptionAudioTracksOutcome outcome)
{
    std::exception_ptr error;
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome))
        error = *failure;
    else if (preparation.cancellation.stop_requested())
        error = std::make_exception_ptr(CancellationError());
    else if (session.preparationID != preparation.id || project.sourceVideoURL != preparation.sourceURL || project.id != preparation.projectID)
        error = std::make_exception_ptr(TranscriptionStartError(StartKind::notReady));

    if (!error) {
        auto tracks = std::get<std::vector<TranscriptionAudioTrack>>(std::move(outcome));
        std::vector<std::int32_t> trackIDs;
        for (const auto& track : tracks)
            trackIDs.push_back(track.id);
        std::ranges::sort(trackIDs);
        session.availableAudioTrackIDs.set(std::move(trackIDs));
        session.availableAudioTracks.set(std::move(tracks));
        session.sourceURL = preparation.sourceURL;
        session.projectID = preparation.projectID;
        session.sourcesLoaded.set(true);
    } else if (preparation.reportFailure && session.preparationID == preparation.id && !CancellationError::isCancellation(error)) {
        session.errorMessage.set(EditorCaptions::transcriptionErrorMessage(error));
    }

    if (session.preparationID == preparation.id) {
        session.preparationID.reset();
        if (*session.phase == Phase::loadingAudio)
            session.phase.set(Phase::idle);
    }
    return error;
}

}

bool EditorCaptions::hasUncaptionedKeptAudio() const
{
    const auto& session = (*m_session);
    const Project& current = *m_core.project;
    if (!*session.sourcesLoaded || session.sourceURL != current.sourceVideoURL || session.projectID != current.id)
        return false;
    if (!*session.availableAudioTracks || !current.transcript)
        return false;
    try {
        const auto kept = KeptSourceRanges::fromClips(current.clips);
        const auto audible = audibleRanges(**session.availableAudioTracks);
        if (!audible)
            return false;
        return KeptSourceRanges::hasUncoveredAudio(kept, *audible, recognizedRanges(*current.transcript));
    } catch (...) {
        // A notice, not a gate: whatever cannot be worked out shows no notice.
        return false;
    }
}

void EditorCaptions::validateKeptAudioBeforeGeneration() const
{
    const auto kept = KeptSourceRanges::fromClips(m_core.project->clips);
    if (kept.empty())
        throw TranscriptionStartError(StartKind::noAudio);
    const auto& tracks = *m_session->availableAudioTracks;
    // Sources not loaded yet: the generation reads the tracks itself and checks what it finds.
    if (!tracks)
        return;
    const auto audible = audibleRanges(*tracks);
    if (!audible)
        throw TranscriptError(TranscriptError::Kind::invalidTimeRange);
    if (KeptSourceRanges::normalize(kept, *audible).empty())
        throw TranscriptionStartError(StartKind::noAudio);

    double lower = 0;
    double upper = 0;
    for (std::size_t index = 0; index < tracks->size(); ++index) {
        const auto& track = (*tracks)[index];
        const double start = std::max(track.startTime, 0.0);
        const double end = track.startTime + track.duration;
        lower = index == 0 ? start : std::min(lower, start);
        upper = index == 0 ? end : std::max(upper, end);
    }
    if (!(upper > lower))
        throw TranscriptionStartError(StartKind::noAudio);
    if (!std::isfinite(lower) || !std::isfinite(upper) || lower < 0)
        throw TranscriptError(TranscriptError::Kind::invalidTimeRange);
    // The limit counts the kept time within the tracks' whole span, silent stretches between their
    // audible ranges included: that is what the generation prepares.
    try {
        KeptSourceRanges::forPreparation(kept, TranscriptTimeRange(lower, upper));
    } catch (const TranscriptionEngineFailure& failure) {
        if (failure.kind() == TranscriptionEngineFailure::Kind::invalidAudio)
            throw TranscriptionStartError(StartKind::noAudio);
        throw;
    }
}

void EditorCaptions::prepareTranscriptionOrThrow(std::optional<double> timeout, bool reportFailure, TranscriptionAudioTrackLoader load,
    std::stop_token cancellation, TranscriptionPreparationCompletion completion)
{
    auto& session = (*m_session);
    if (m_core.project->mediaKind == MediaKind::screenshot)
        return completion(std::make_exception_ptr(TranscriptionStartError(StartKind::notReady)));
    // Single flight: only a call that finds the session idle loads, and it leaves idle before it waits.
    if (*session.phase != Phase::idle)
        return completion(std::make_exception_ptr(TranscriptionStartError(StartKind::busy)));
    if (*session.sourcesLoaded && session.sourceURL == m_core.project->sourceVideoURL && session.projectID == m_core.project->id)
        return completion(nullptr);

    TranscriptionPreparation preparation { Uuid::random(), m_core.project->sourceVideoURL, m_core.project->id, reportFailure, cancellation };
    session.preparationID = preparation.id;
    session.phase.set(Phase::loadingAudio);

    auto loadTracks = [load = load ? std::move(load) : m_services.loadTranscriptionAudioTracks, url = preparation.sourceURL](
                          std::stop_token token) { return load(url, token); };
    auto loaded = [this, weakEditor = m_core.weakReference(*this), preparation, completion = std::move(completion)](
                      TranscriptionAudioTracksOutcome outcome) {
        auto editor = weakEditor.lock();
        if (!editor)
            return completion(std::make_exception_ptr(CancellationError()));
        completion(finishPreparation(*m_session, *m_core.project, preparation, std::move(outcome)));
    };
    if (!timeout) {
        loadTranscriptionAudioTracksInBackground(m_core.mainExecutor(), m_services.runInBackground, std::move(loadTracks), cancellation,
            std::move(loaded));
        return;
    }
    auto gate = TranscriptionPreparationGate::make(m_core.mainExecutor(), m_services.runInBackground);
    gate->run(*timeout, std::move(loadTracks), cancellation,
        [gate, loaded = std::move(loaded)](TranscriptionAudioTracksOutcome outcome) { loaded(std::move(outcome)); });
}

void EditorCaptions::prepareTranscription(std::function<void()> completion)
{
    const auto ended = [completion = std::move(completion)](const std::exception_ptr&) {
        if (completion)
            completion();
    };
    if (m_core.project->mediaKind == MediaKind::screenshot || *m_session->phase != Phase::idle)
        return ended(nullptr);
    // The captions inspector shows the models beside the sources; their availability loads once.
    auto& models = *defaultTranscriptionSetup()->models;
    if (!models.hasLoadedAvailability() && !models.isOperationRunning())
        models.refreshAvailability();
    m_session->errorMessage.set(std::nullopt);
    // A failure worth telling is already in the session's message.
    prepareTranscriptionOrThrow(std::nullopt, true, nullptr, {}, ended);
}

std::string EditorCaptions::transcriptionErrorMessage(const std::exception_ptr& error)
{
    std::string_view english = "Captions couldn't be generated.";
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const TranscriptionStartError& startError) {
        return startError.userMessage();
    } catch (const TranscriptionVocabulary::Issue& issue) {
        return issue.displayMessage();
    } catch (const TranscriptionModelFailure& failure) {
        return failure.displayMessage();
    } catch (const TranscriptionEngineFailure& failure) {
        english = engineFailureMessage(failure.kind());
    } catch (const ScratchDirectoryError& refused) {
        return fillPlaceholders(Localizer::shared().localizedString("Couldn't prepare audio. %@"), { errorDescription(refused) });
    } catch (...) {
    }
    return Localizer::shared().localizedString(english);
}

}
