#pragma once

#include "app/editor/screenshot/RecognizedTextLine.h"
#include "app/editor/screenshot/RecognizedTextSelectionRange.h"
#include "app/editor/screenshot/ScreenshotTextRecognizing.h"
#include "app/editor/screenshot/TextRecognitionToolbarState.h"
#include "app/model/project/MediaKind.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/uuid/Uuid.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

namespace kestrovane {

class DefaultsReading;
class MainExecutor;
class SharedRecoveryProcessLease;
class TextClipboard;
struct Project;

// The recognised text of an editor's screenshot: the runs of the text-recognition front end over the
// current image, the lines they found, the user's selection of them and copying it as text. Boxes of
// the recognised text are fractions of the image, origin top-left. Lines are numbered for carets in
// display line order; fragments follow reading order.
//
// The published properties are what the text tool's view follows; the view also writes the two
// selections. Main thread only, owned by its editor.
class ScreenshotTextRecognition {
public:
    // What the recognition needs of its editor.
    class Host {
    public:
        virtual ~Host() = default;
        virtual const Project& project() const = 0;
        virtual std::shared_ptr<const QImage> sourceImage() const = 0;
        // Stores the hint in the project without making the project dirty.
        virtual void writeTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint) = 0;
        // Puts down the drawing tool in hand, or only the text tool.
        virtual void clearActiveDrawTool() = 0;
        virtual void leaveTextRecognitionTool() = 0;
        // Keeps the editor alive while a late answer of the front end is applied.
        virtual std::weak_ptr<void> lifetime() const = 0;
    };

    struct Services {
        std::shared_ptr<DefaultsReading> preferences;
        MainExecutor* mainExecutor = nullptr;
        // Without a front end, text recognition is unavailable; without a clipboard nothing is copied.
        std::shared_ptr<ScreenshotTextRecognizing> recognizer;
        std::shared_ptr<TextClipboard> clipboard;
    };

    ScreenshotTextRecognition(Host&, Signal<>& objectWillChange, Services);
    // Stops the run in flight; safe on any thread.
    ~ScreenshotTextRecognition();
    ScreenshotTextRecognition(const ScreenshotTextRecognition&) = delete;
    ScreenshotTextRecognition& operator=(const ScreenshotTextRecognition&) = delete;

    PublishedProperty<std::vector<RecognizedTextLine>>& recognizedTextLines() { return m_recognizedTextLines; }
    const PublishedProperty<std::vector<RecognizedTextLine>>& recognizedTextLines() const { return m_recognizedTextLines; }
    PublishedProperty<bool>& recognizedTextIsLoading() { return m_recognizedTextIsLoading; }
    const PublishedProperty<bool>& recognizedTextIsLoading() const { return m_recognizedTextIsLoading; }
    PublishedProperty<bool>& recognizedTextScanCompleted() { return m_recognizedTextScanCompleted; }
    const PublishedProperty<bool>& recognizedTextScanCompleted() const { return m_recognizedTextScanCompleted; }
    PublishedProperty<std::optional<RecognizedTextSelectionRange>>& recognizedTextSelectionRange() { return m_recognizedTextSelectionRange; }
    const PublishedProperty<std::optional<RecognizedTextSelectionRange>>& recognizedTextSelectionRange() const
    {
        return m_recognizedTextSelectionRange;
    }
    PublishedProperty<std::unordered_set<Uuid>>& recognizedTextSelectedFragmentIDs() { return m_recognizedTextSelectedFragmentIDs; }
    const PublishedProperty<std::unordered_set<Uuid>>& recognizedTextSelectedFragmentIDs() const { return m_recognizedTextSelectedFragmentIDs; }

    // Starts a run over the current image, cancelling the one in flight; when recognition is not usable,
    // records that instead.
    void refreshRecognizedText();
    // Readies the text tool: lets a run the user asked for lift a suspension, and starts a run when the
    // image has no lines yet.
    void prepareTextRecognitionMode();
    // Before a run the user (or an agent acting for them) asked for: lets the front end lift a suspension
    // or a pause, and answers whether a run can start; false with the preference off or no front end.
    bool prepareForUserInitiatedRecognition();
    // Forgets the recognised text of an image that changed, and leaves the text tool.
    void handleSourceImageChangeForTextRecognition();
    // Stores the hint in the project; never makes the project dirty by itself.
    void setTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint);
    // Whether the drawing tool bar offers the text tool: a screenshot with its image, and the preference on.
    bool shouldShowTextRecognitionTool() const;
    TextRecognitionToolbarState textRecognitionToolbarState() const;

    // The whole-fragment selection, else the fragments of the caret selection; in reading order.
    std::vector<RecognizedTextFragment> selectedRecognizedTextFragments() const;
    // Replaces the whole-fragment selection; the caret selection stays.
    void selectRecognizedTextFragments(const std::vector<RecognizedTextFragment>&);
    // Copies the fragments as text: one line of text per run of fragments of one recognised line, their
    // texts joined with nothing between them. The copied fragments become the selection. False when the
    // lease is given and not ready, or nothing with text is left to copy.
    bool copyRecognizedTextFragments(const std::vector<RecognizedTextFragment>&,
        SharedRecoveryProcessLease* sharedRecoveryProcessLease = nullptr);
    bool copyRecognizedText(const std::string&, SharedRecoveryProcessLease* sharedRecoveryProcessLease = nullptr);
    // The fragments between the two carets; a line between the carets' lines counts only when it lies
    // in their column.
    std::vector<RecognizedTextFragment> recognizedTextFragments(const RecognizedTextSelectionRange& in) const;

    // The line of a recognition result at the position, with fresh identifiers and boxes turned to origin
    // top-left and kept within the image.
    static RecognizedTextLine displayTextLine(const RecognizedScreenshotLine&, std::int64_t offset);
    // Rows first, top to bottom, with centres closer than the row tolerance counting as one row; then
    // left to right, or within one recognised line by the fragments' own order.
    static bool displayLineOrder(const RecognizedTextLine&, const RecognizedTextLine&);
    static bool displayReadingOrder(const RecognizedTextFragment&, const RecognizedTextFragment&);

private:
    bool isTextRecognitionEnabled() const;
    bool isTextRecognitionUsable() const;
    void clearRecognizedTextSelection();
    void applyTextRecognitionResult(ScreenshotTextRecognizing::Result);

    Host& m_host;
    Services m_services;
    PublishedProperty<std::vector<RecognizedTextLine>> m_recognizedTextLines;
    PublishedProperty<bool> m_recognizedTextIsLoading;
    PublishedProperty<bool> m_recognizedTextScanCompleted;
    PublishedProperty<std::optional<RecognizedTextSelectionRange>> m_recognizedTextSelectionRange;
    PublishedProperty<std::unordered_set<Uuid>> m_recognizedTextSelectedFragmentIDs;
    // The running recognition, cancelled through its stop source.
    std::optional<std::stop_source> m_task;
};

}
