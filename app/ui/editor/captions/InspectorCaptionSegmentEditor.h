#pragma once

#include "app/model/captions/CaptionCaretSnapshot.h"
#include "app/model/captions/TranscriptCaptionCue.h"
#include "app/ui/editor/captions/InspectorCaptionAction.h"
#include "platform/uuid/Uuid.h"

#include <QMargins>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace kestrovane {

class CaptionInputTextView;
class CaptionTextInputCoordinator;
struct InspectorCaptionTextInput;
class InspectorCaptionTimeLabel;
class InspectorMoreMenu;

// The content of one caption row: a header with the caption's time label ("New Caption" for one being
// added) and its options menu, and the caption's text field below it. It decides when the field takes
// and loses the keyboard focus: a focus request for this caption focuses it while enabled (and never
// removes focus), deselecting or disabling ends it at once. It commits the text, once, when it goes
// away, and tells the field how far its row reaches beyond it so that clicks there keep editing.
class InspectorCaptionSegmentEditor final : public QWidget {
public:
    struct Fields {
        Uuid captionID;
        std::optional<std::string> language;
        std::optional<TranscriptCaptionCue> cue;
        bool isSelected = false;
        bool isPlaying = false;
        bool mappingFailed = false;
        std::int64_t focusRequestID = 0;
        bool requestsTextFocus = false;
        bool isFocusHandoffPending = false;
        std::optional<Uuid> recognitionID;
        bool isInsertionDraft = false;
        bool operator==(const Fields&) const = default;
    };
    struct Actions {
        std::function<bool()> onSelect;
        // true when the field asked for it (Return, Esc), false when the editor goes away.
        std::function<bool(bool fromInput)> onCommitText;
        std::function<bool(int step)> onNavigate;
        std::function<void(std::function<bool()> commit, bool isComposing)> onCompositionHandler;
        std::function<void(bool)> onTextFocusChange;
        std::function<std::vector<InspectorCaptionAction>()> actions;
        std::function<void(const std::optional<CaptionCaretSnapshot>&)> onCaretChange;
        std::function<void()> onRequestTextFocus;
        std::function<void()> onCancel;
        // Each keystroke's whole text.
        std::function<void(const std::string&)> onTextChange;
        std::function<bool()> captionExists;
    };

    // The property by which a caption row names itself as the space the outsets are measured in.
    static constexpr const char* rowCoordinateSpaceName = "InspectorCaptionRow";
    static constexpr int spacing = 4;
    static constexpr int headerSpacing = 8;
    static constexpr double placeholderSize = 13;

    InspectorCaptionSegmentEditor(Fields, Actions, QWidget* parent = nullptr);
    ~InspectorCaptionSegmentEditor() override;

    // Applies the focus rules to what changed since the last fields.
    void setFields(const Fields&);
    const Fields& fields() const { return m_fields; }
    // The text as bound: shown without a commit.
    void setText(const std::string&);
    std::string text() const;

    bool isTextFocused() const { return m_textFocused; }
    QMargins rowOutsets() const { return m_rowOutsets; }
    QWidget* timing() const { return m_timing; }
    InspectorCaptionTimeLabel* timeLabel() const { return m_timeLabel; }
    InspectorMoreMenu* optionsMenu() const { return m_menu; }
    CaptionInputTextView* textInput() const { return m_input; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void changeEvent(QEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    void applyHeader();
    void applyPlaceholder();
    void applyFocusRequest();
    void setTextFocused(bool);
    // The field gained or lost focus itself.
    void reportTextFocus(bool);
    InspectorCaptionTextInput inputValue();
    // Hands the field the current value.
    void pushInput();
    void updateRowOutsets();
    void disappear();

    Fields m_fields;
    Actions m_actions;
    QWidget* m_timing;
    InspectorCaptionTimeLabel* m_timeLabel;
    QLabel* m_newCaption;
    InspectorMoreMenu* m_menu;
    std::string m_text;
    bool m_textFocused = false;
    bool m_dismantling = false;
    QMargins m_rowOutsets;
    std::shared_ptr<CaptionTextInputCoordinator> m_coordinator;
    CaptionInputTextView* m_input;
    bool m_isShown = false;
    bool m_hasAppeared = false;
};

}
