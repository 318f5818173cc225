#pragma once

#include "app/editor/export/ExportRecoveryReviewSink.h"
#include "app/model/project/AppPreferences.h"
#include "app/screenshots/output/ScreenshotPreviewTextRecognitionCoordinator.h"
#include "app/screenshots/stack/ScreenshotPreviewStackStore.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "app/storage/durable/ExportError.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

class DefaultsReading;
class FileSystem;
class MainExecutor;
class NotificationCenter;
class PreviewPasteboard;
class ScreenshotClipboardDataProvider;
class ScreenshotPreviewPresentationState;
class SharedRecoveryProcessLease;
class WorkerPool;
struct EditorClipboardPayload;
class Url;

// What the card-stack view hears of a finished copy of a card's image.
struct ScreenshotPreviewCopyOutcome {
    // The entry's identifier in its standard text form.
    std::string entryID;
    bool autoDismiss = false;

    bool operator==(const ScreenshotPreviewCopyOutcome&) const = default;
};

// The output actions of the preview cards. Copying a card's image claims the clipboard at once with a
// promise of PNG, TIFF and a PNG file in this process's private clipboard folder, prepared in the
// background and kept for the moment a receiver asks; when the promise cannot be placed, the same
// data is made in the background and written afterwards. Saving a card writes a screenshot as a PNG
// file and a recording as a movie into the screenshot folder (see SaveFolder), under a name that never
// replaces a file, shows it in the file manager and then lets the caller consume the card; one save runs at a
// time. Every failure is reported and shown here. Main thread only; background jobs hold the
// coordinator weakly.
class ScreenshotPreviewOutputCoordinator : public std::enable_shared_from_this<ScreenshotPreviewOutputCoordinator> {
public:
    using Entry = ScreenshotPreviewStackStore::Entry;
    // Exactly one of the written movie and the error, on the main thread.
    using MovieSaved = std::function<void(std::optional<ExportedFile>, std::shared_ptr<const Error>)>;

    struct Environment {
        ScreenshotPreviewStackStore& stackStore;
        // The panel's flags; the copy paths leave them alone.
        ScreenshotPreviewPresentationState* presentationState = nullptr;
        // Shows a message to the user.
        std::function<void(const std::string&)> presentError;
        // Shows saved files in the file manager (for the save actions).
        std::function<void(const std::vector<std::filesystem::path>&)> revealSavedURLs;
        // When present, it must be ready before anything is copied.
        SharedRecoveryProcessLease* sharedRecoveryProcessLease = nullptr;
        // For the projects' resolved names.
        const DefaultsReading& preferences;
        PreviewPasteboard& pasteboard;
        MainExecutor& mainExecutor;
        WorkerPool& workers;
        // Receives a ScreenshotPreviewCopyOutcome for each copy that reached the clipboard.
        NotificationCenter& notifications;
        // Makes the text side on first use.
        std::function<std::shared_ptr<ScreenshotPreviewTextRecognitionCoordinator>()> makeTextRecognitionCoordinator;
        // The scratch folder the clipboard folder goes into; this user's own (Paths::scratchDirectory())
        // when empty.
        std::filesystem::path temporaryDirectory;
        std::function<Iso8601::Instant()> now = Iso8601::now;
        ExportRecoveryReviewSink recoveryReview = ExportRecoveryReviewSink::applicationStore();
        std::function<void(HandledDiagnostics::ScreenshotOperation, const std::exception_ptr&)> reportFailure = HandledDiagnostics::screenshotFailure;
        // A notice with a title, a message and one "OK": on the window in front when there is one,
        // else returning once it is closed.
        std::function<void(const std::string& title, const std::string& message)> presentNotice;
        // Whether an open editor uses a movie; the application's editor windows unless given.
        std::function<bool(const Url&)> isSourceVideoURLInUse;
        // The temporary recordings folder; the application's own when none is given.
        std::optional<std::filesystem::path> temporaryRecordingsFolder;
        // The real file system unless given.
        FileSystem* fileSystem = nullptr;
        // Writes a recording card's movie at the first free name derived from the URL, never replacing
        // a file; the capture-preview movie saver under the coordinator's lease unless given.
        std::function<void(const Project&, const Url& to, MovieSaved)> saveRecordingMovie;
    };

    static constexpr const char* didCopyNotification = "screenshotPreviewDidCopy";

    static std::shared_ptr<ScreenshotPreviewOutputCoordinator> make(Environment);
    ScreenshotPreviewOutputCoordinator(const ScreenshotPreviewOutputCoordinator&) = delete;
    ScreenshotPreviewOutputCoordinator& operator=(const ScreenshotPreviewOutputCoordinator&) = delete;

    // Copies the card's image to the clipboard; reports and shows every failure itself.
    void copyScreenshotToClipboard(const Entry&);

    // Saves the card into the screenshot folder and calls the completion once the file is committed
    // and shown; nothing while another save or an edit preparation is in flight.
    void saveEntry(const Entry&, std::function<void()> onSuccess);
    // Writes the picture into the folder as "<name>.png" (else "<name> 2.png", ...): the screenshot's
    // History file copied byte for byte when it is readable, else the picture trimmed of its
    // transparent border, rendered into sRGB and encoded at 72 dpi per pixel of scale. Answers the
    // file written. Any thread; throws the lease's error, the file system's and ScreenshotPreviewSaveError.
    static std::filesystem::path writeScreenshotImage(const QImage&, const Project&, const std::filesystem::path& folder, FileSystem&,
        SharedRecoveryProcessLease*);
    // A saved recording's base name: the project's name, else its movie's, else the recording name
    // preference (or "Kestrovane") with the date and time; always safe as a file name.
    static std::string resolvedRecordingPreviewName(const Project&, const DefaultsReading&);

    // Made on first use; the same one afterwards.
    const std::shared_ptr<ScreenshotPreviewTextRecognitionCoordinator>& textRecognitionCoordinator();
    // The provider of the last promise that reached the clipboard.
    const std::shared_ptr<ScreenshotClipboardDataProvider>& clipboardDataProvider() const { return m_clipboardDataProvider; }

    // The recovery review takes an output-recovery failure's files; the message is the error's own
    // text, else the fallback.
    void presentOutputError(const std::exception_ptr&, const std::string& fallback);
    void presentOutputError(const std::exception&, const std::string& fallback);

private:
    explicit ScreenshotPreviewOutputCoordinator(Environment);

    bool copyScreenshotWithDeferredPasteboardItem(const QImage&, const Project&, const std::string& resolvedName, const Uuid& entryID);
    void copyScreenshotToClipboardEager(const QImage&, const Project&, const std::string& resolvedName, const Uuid& entryID);
    void finishDeferredPreparation(const std::shared_ptr<ScreenshotClipboardDataProvider>&, const std::exception_ptr&);
    void writeEagerPayload(const EditorClipboardPayload&, const Uuid& entryID);
    void postCopyNotification(const Uuid& entryID, bool autoDismiss);
    bool leaseIsReady(std::exception_ptr* error = nullptr) const;
    // The save half.
    struct RecordingPreviewSaveResult;
    void saveScreenshot(std::shared_ptr<const QImage>, const Project&, std::function<void()> onSuccess);
    void saveRecordingPreview(const Entry&, std::function<void()> onSuccess);
    // Where a save goes (AppPreferences::screenshotSaveFolder), read on the main thread before any file
    // work; a save to the home folder in place of a missing Pictures folder says so.
    using SaveFolder = AppPreferences::ScreenshotSaveFolder;
    SaveFolder saveFolder() const;
    // Shows the saved file, first saying where it went when that is not the folder it should have gone to.
    void announceSaved(const std::filesystem::path& saved, const SaveFolder&);
    // Claims the one save; false while one is in flight.
    bool beginSave();
    void endSave();
    void startRecordingPreviewVideo(const Project&, const std::filesystem::path& outputURL, const Uuid& entryID, const SaveFolder&,
        std::function<void()> onSuccess);
    void finishRecordingPreviewSave(const RecordingPreviewSaveResult&, const Uuid& entryID, const SaveFolder&, const std::function<void()>& onSuccess);
    void failSave(HandledDiagnostics::ScreenshotOperation operation, const std::exception_ptr&, const std::string& fallback);
    void deleteTemporaryRecordingIfNeeded(const std::optional<std::filesystem::path>&, const Uuid& entryID);
    FileSystem& fileSystem() const;
    std::filesystem::path temporaryDirectory() const;
    void report(const std::exception_ptr&);

    Environment m_environment;
    std::shared_ptr<ScreenshotClipboardDataProvider> m_clipboardDataProvider;
    std::shared_ptr<ScreenshotPreviewTextRecognitionCoordinator> m_textRecognitionCoordinator;
};

}
