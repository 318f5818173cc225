#pragma once

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/state/settings/SettingsOpener.h"
#include "app/transcription/TranscriptionPreferences.h"
#include "app/transcription/TranscriptionSetup.h"
#include "app/transcription/models/tests/TranscriptionModelStoreFixture.h"
#include "app/ui/editor/captions/CaptionGenerationStage.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "tests/support/ScreenshotFolder.h"

#include <QCoreApplication>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane::test {

// The values the captions tab's tests name most.
namespace captions {
using Phase = TranscriptEditorSession::Phase;
using Stage = CaptionGenerationStage;
using State = TranscriptionModelOperationState;
using Status = TranscriptionModelStatus;
}

// An editor of a one-minute video whose captions are generated with the models of a real store over
// a temporary folder (the store's own main executor, turned by the test), and a settings opener that
// records the tabs asked for.
struct CaptionsFixture : KitTest, StoreFixture<> {
    EditorSurroundings surroundings;
    std::shared_ptr<TranscriptionPreferences> preferences = std::make_shared<TranscriptionPreferences>(surroundings.preferences.defaults);
    std::shared_ptr<EditorViewModel> editor;
    SettingsOpener settings;
    std::vector<std::string> openedTabs;
    // What the media file's caption sources are found to be.
    std::vector<TranscriptionAudioTrack> audioTracks { TranscriptionAudioTrack { .id = 1, .duration = 60, .channelCount = 1 } };
    int sourceLoads = 0;

    CaptionsFixture()
    {
        store();
        auto services = surroundings.services();
        services.loadTranscriptionAudioTracks = [this](const Url&, std::stop_token) {
            ++sourceLoads;
            return audioTracks;
        };
        services.transcriptionSetup = std::make_shared<TranscriptionSetup>(
            std::shared_ptr<TranscriptionModelStoring>(madeStore), std::shared_ptr<TranscriptionPreferencesReading>(preferences));
        Project project = annotatedProject(*surroundings.preferences.defaults, MediaKind::video);
        project.clips = { clipOver(0, 60) };
        editor = EditorViewModel::make(std::move(project), Uuid::random(), std::nullopt, false, false, true, std::move(services));
        surroundings.executor.runUntilIdle();
        settings.install([this](SettingsOpener::Tab tab) { openedTabs.emplace_back(SettingsOpener::tabName(tab)); });
    }

    TranscriptEditorSession& session() const { return editor->captions().transcriptSession(); }

    // The main threads' tasks and the widgets' posted events run, and the widgets dropped are gone.
    void settle()
    {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            surroundings.runBackgroundWork();
            surroundings.executor.runUntilIdle();
            executor.runUntilIdle();
        }
    }
};

// A model shown by the store, named after its id.
inline TranscriptionModelEntry modelEntry(const std::string& id, TranscriptionModelStatus status)
{
    TranscriptionModelEntry made;
    made.id = id;
    made.displayName = id;
    made.status = status;
    return made;
}

// A cue of the caption over the display range.
inline TranscriptCaptionCue captionCue(const Uuid& captionID, double start, double end,
    TranscriptCaptionCue::SplitBasis basis = TranscriptCaptionCue::SplitBasis::complete)
{
    return TranscriptCaptionCue { .id = { .captionID = captionID }, .captionID = captionID, .text = "", .audioRange = { start, end },
        .displayRange = { start, end }, .clipIDs = {}, .splitBasis = basis };
}

inline void saveCaptionsScreenshot(QWidget& widget, const std::string& name)
{
    const auto folder = screenshotFolder() / "captions";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(widget.grab().save(QString::fromStdString((folder / (name + ".png")).string())));
}

}
