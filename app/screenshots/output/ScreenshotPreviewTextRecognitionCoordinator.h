#pragma once

#include "app/screenshots/stack/ScreenshotPreviewStackStore.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "platform/uuid/Uuid.h"

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace kestrovane {

class MainExecutor;
class NotificationCenter;
class PreviewPasteboard;
class ScreenshotTextRecognizer;
class SharedRecoveryProcessLease;
class WorkerPool;

// What a copy-text request of a preview card came to, as the card-stack view hears of it. At most one
// of the three is true; none means the attempt ended with an error message already shown.
struct ScreenshotPreviewTextRecognitionOutcome {
    // The entry's identifier in its standard text form.
    std::string entryID;
    bool copied = false;
    bool noTextFound = false;
    bool textUnavailable = false;

    bool operator==(const ScreenshotPreviewTextRecognitionOutcome&) const = default;
};

// The text side of the preview cards: checks in the background whether a screenshot card holds text
// and records the answer as the card's hint in the stack store, and copies a card's recognised text to
// the clipboard on request, announcing the outcome. Main thread only; the recognition itself blocks a
// pool thread, and every job holds the coordinator weakly.
class ScreenshotPreviewTextRecognitionCoordinator : public std::enable_shared_from_this<ScreenshotPreviewTextRecognitionCoordinator> {
public:
    using Entry = ScreenshotPreviewStackStore::Entry;

    // The text-recognition front end as this coordinator asks it. The two questions block and may
    // throw ScreenshotTextRecognitionError or the service client's errors.
    struct Recognition {
        std::function<bool()> isAvailable;
        std::function<bool()> prepareForUserInitiatedRecognition;
        std::function<bool(const QImage&)> containsText;
        std::function<std::string(const QImage&, double timeout)> recognizeText;

        static Recognition of(std::shared_ptr<ScreenshotTextRecognizer>);
    };

    struct Environment {
        ScreenshotPreviewStackStore& stackStore;
        // Shows a message to the user.
        std::function<void(const std::string&)> presentError;
        // When present, it must be ready before text is copied.
        SharedRecoveryProcessLease* sharedRecoveryProcessLease = nullptr;
        Recognition recognition;
        PreviewPasteboard& pasteboard;
        MainExecutor& mainExecutor;
        WorkerPool& workers;
        // Receives the outcome notification, with a ScreenshotPreviewTextRecognitionOutcome.
        NotificationCenter& notifications;
        // Where handled failures go.
        std::function<void(HandledDiagnostics::ScreenshotOperation, const std::exception_ptr&)> reportFailure = HandledDiagnostics::screenshotFailure;
    };

    static constexpr const char* didFinishTextRecognitionNotification = "screenshotPreviewDidFinishTextRecognition";
    // How long a copy waits for the recognised text.
    static constexpr double copyTextTimeout = 9;

    static std::shared_ptr<ScreenshotPreviewTextRecognitionCoordinator> make(Environment);
    ~ScreenshotPreviewTextRecognitionCoordinator();
    ScreenshotPreviewTextRecognitionCoordinator(const ScreenshotPreviewTextRecognitionCoordinator&) = delete;
    ScreenshotPreviewTextRecognitionCoordinator& operator=(const ScreenshotPreviewTextRecognitionCoordinator&) = delete;

    // Starts, or starts again, the text check of a screenshot whose hint is unknown or unavailable.
    void prepareRecognizedTextAvailability(const Entry&);
    // Recognises the entry's text and puts it on the clipboard; replaces a running copy.
    void copyRecognizedTextToClipboard(const Entry&);
    // The copy when it is this entry's, and the entry's check.
    void cancelTextRecognition(const Uuid&);
    void cancelAllTextRecognition();

    // Whether a copy runs, and for which entry; how many checks run.
    std::optional<Uuid> textRecognitionTaskEntryID() const { return m_textRecognitionTaskEntryID; }
    std::size_t runningAvailabilityCheckCount() const { return m_textRecognitionAvailabilityTasks.size(); }

private:
    using Job = std::shared_ptr<std::stop_source>;

    explicit ScreenshotPreviewTextRecognitionCoordinator(Environment);

    void finishAvailabilityCheck(const Uuid&, const std::stop_source&, const std::exception_ptr&, bool containsText);
    void finishCopy(const Uuid&, const Uuid& token, const std::stop_source&, const std::exception_ptr&, const std::string& text);
    void writeRecognizedText(const Uuid&, const std::string& text);
    void clearCopyTaskIfCurrent(const Uuid&, const Uuid& token);
    // Whether the lease lets a copy go on; shows the lease's own message when not.
    bool leaseIsReady();
    void postOutcome(const Uuid&, bool copied, bool noTextFound, bool textUnavailable);
    void reportFailure(const std::exception_ptr&);

    Environment m_environment;
    Job m_textRecognitionTask;
    std::optional<Uuid> m_textRecognitionTaskEntryID;
    std::optional<Uuid> m_textRecognitionTaskToken;
    std::map<Uuid, Job> m_textRecognitionAvailabilityTasks;
};

}
