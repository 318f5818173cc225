#pragma once

#include "app/model/look/CursorStyle.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/log/ExpectedModalAppHangScope.h"
#include "platform/signal/Connection.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QLabel;

namespace kestrovane {

class DSButton;
class EditorViewModel;
class LiquidCursorTile;
class LiquidGroup;
class LiquidPillSlider;
class LiquidToggleRow;

// The inspector's interaction tab: how the recorded pointer is drawn (its style, size and smoothing),
// the ring at clicks and the keystroke overlay, and the removal of the recorded keystrokes after a
// confirmation. Without cursor data a placeholder stands in for the cursor groups; the "Keystrokes"
// group shows only for a project with recorded keystrokes. It reads the project at each change and
// writes only through the editor's look, which files the undo steps ("Cursor", "Keystrokes", "Remove
// Keystrokes"); a drag or run of keys on a size slider is one step.
class InspectorCursorTab final : public QWidget {
public:
    // What the placeholder says of a recording whose pointer the desktop drew into the movie.
    static constexpr const char* embeddedCursorDetail
        = "This recording\u2019s pointer is part of the picture: cursor styling, click effects and follow-zoom are unavailable for it.";

    InspectorCursorTab(EditorViewModel&, LiquidControlServices = {}, QWidget* parent = nullptr);
    ~InspectorCursorTab() override;

    // Reads the editor again now; published changes do it on the next turn of the event loop.
    void sync();

    LiquidGroup& styleGroup() const { return *m_style; }
    LiquidGroup& movementGroup() const { return *m_movement; }
    LiquidGroup& clickHighlightGroup() const { return *m_clickHighlight; }
    LiquidGroup& keystrokesGroup() const { return *m_keystrokes; }
    QWidget& placeholder() const { return *m_placeholder; }
    QWidget& tileRow() const { return *m_tileRow; }
    LiquidCursorTile& tile(CursorStyle) const;
    LiquidPillSlider& sizeSlider() const { return *m_size; }
    LiquidToggleRow& smoothMotionRow() const { return *m_smoothMotion; }
    LiquidToggleRow& showRingRow() const { return *m_showRing; }
    LiquidToggleRow& showKeystrokesRow() const { return *m_showKeystrokes; }
    LiquidPillSlider& keystrokeSizeSlider() const { return *m_keystrokeSize; }
    DSButton& removeKeystrokesButton() const { return *m_removeKeystrokes; }

    // The confirmation of the removal while it is shown.
    bool isShowingRemoveKeystrokesConfirmation() const { return m_confirmation; }
    QMessageBox* removeKeystrokesConfirmation() const { return m_confirmation; }
    void confirmRemovingKeystrokes();

private:
    bool hasRecordedKeystrokes() const;
    QWidget* makeTileRow();
    QWidget* makePlaceholder();
    static QString placeholderDetailText(bool cursorEmbeddedInVideo);

    EditorViewModel& m_editor;
    LiquidControlServices m_services;
    LiquidGroup* m_style;
    LiquidGroup* m_movement;
    LiquidGroup* m_clickHighlight;
    LiquidGroup* m_keystrokes;
    QWidget* m_placeholder;
    QLabel* m_placeholderDetail = nullptr;
    QWidget* m_tileRow;
    std::array<LiquidCursorTile*, 4> m_tiles {};
    LiquidPillSlider* m_size;
    LiquidToggleRow* m_smoothMotion;
    LiquidToggleRow* m_showRing;
    LiquidToggleRow* m_showKeystrokes;
    LiquidPillSlider* m_keystrokeSize;
    DSButton* m_removeKeystrokes;
    QPointer<QMessageBox> m_confirmation;
    // Held while the confirmation waits for the user.
    std::unique_ptr<ExpectedModalAppHangScope::Entered> m_modalScope;
    NextTurnRefresh m_laterSync;
    Connection m_projectChanges;
};

}
