#pragma once

#include "app/editor/export/clipboard/EditorClipboardPayload.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/screenshot/ScreenshotTextRecognizing.h"
#include "app/editor/screenshot/TextClipboard.h"
#include "app/editor/tests/EditorTestSupport.h"

#include <QImage>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrovane::test {

// The front end at the edge of the machine: it keeps each request until the test answers it.
class ScriptedTextRecognizer final : public ScreenshotTextRecognizing {
public:
    struct Request {
        std::shared_ptr<const QImage> image;
        double timeout = 0;
        std::stop_token stop;
        Completion completion;
    };

    bool isRecognitionUsable() override { return usable; }
    bool prepareForUserInitiatedRecognition() override
    {
        ++userInitiatedPreparations;
        return allowsUserInitiatedRecognition;
    }
    void recognizeLines(std::shared_ptr<const QImage> image, double timeout, std::stop_token stop, Completion completion) override
    {
        requests.push_back({ std::move(image), timeout, std::move(stop), std::move(completion) });
    }

    bool usable = true;
    bool allowsUserInitiatedRecognition = true;
    int userInitiatedPreparations = 0;
    std::vector<Request> requests;
};

// The clipboard at the edge of the machine: it keeps what it was given.
class RecordingTextClipboard final : public TextClipboard {
public:
    // A refused write keeps nothing, as a clipboard another program holds on to would.
    bool replaceText(const std::string& text) override
    {
        if (refusesWrites)
            return false;
        contents.push_back(text);
        return true;
    }
    void replaceImage(const EditorClipboardPayload& payload) override { images.push_back(payload); }

    bool refusesWrites = false;
    std::vector<std::string> contents;
    std::vector<EditorClipboardPayload> images;
};

// Surroundings whose editors recognise text through the scripted front end and copy to the recording
// clipboard.
struct TextRecognitionSurroundings : EditorSurroundings {
    std::shared_ptr<ScriptedTextRecognizer> recognizer = std::make_shared<ScriptedTextRecognizer>();
    std::shared_ptr<RecordingTextClipboard> clipboard = std::make_shared<RecordingTextClipboard>();

    // An editor of a screenshot (or of the media kind) showing a small image, with dirty tracking on.
    std::shared_ptr<EditorViewModel> openScreenshot(bool withImage = true, MediaKind mediaKind = MediaKind::screenshot)
    {
        auto services = EditorSurroundings::services();
        services.textRecognizer = recognizer;
        services.textClipboard = clipboard;
        Project screenshot = annotatedProject(*preferences.defaults, mediaKind);
        auto editor = EditorViewModel::make(std::move(screenshot), saveQueueID, std::nullopt, false, false, true, services);
        if (withImage)
            editor->sourceImage.set(std::make_shared<const QImage>(8, 6, QImage::Format_ARGB32));
        executor.runUntilIdle();
        return editor;
    }
};

inline RecognizedTextFragment textFragment(
    std::int64_t lineIndex, std::int64_t characterIndex, std::string text, Rect box, Uuid lineID = Uuid())
{
    return { .id = Uuid::random(), .lineID = lineID, .lineIndex = lineIndex, .characterIndex = characterIndex,
        .text = std::move(text), .boundingBox = box };
}

// A line of one-letter fragments side by side, each the line's width divided among them.
inline RecognizedTextLine textLine(std::int64_t index, const std::string& letters, Rect box)
{
    RecognizedTextLine line { .id = Uuid::random(), .index = index, .text = letters, .boundingBox = box, .fragments = {} };
    const double width = box.width / double(letters.size());
    for (std::size_t position = 0; position < letters.size(); ++position)
        line.fragments.push_back(textFragment(index, std::int64_t(position), std::string(1, letters[position]),
            { box.x + width * double(position), box.y, width, box.height }, line.id));
    return line;
}

inline std::string joinedTexts(const std::vector<RecognizedTextFragment>& fragments)
{
    std::string text;
    for (const auto& fragment : fragments)
        text += fragment.text;
    return text;
}

}
