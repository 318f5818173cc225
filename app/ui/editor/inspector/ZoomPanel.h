#pragma once

#include "app/ui/editor/inspector/ManualFocusEditor.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"

#include <QWidget>

#include <vector>

class QAbstractButton;
class QLabel;

namespace kestrovane {

class DSButton;
class EditorViewModel;
class LiquidPillSlider;
class LiquidSegmentedControlView;

// What the panel's controls and its focus editor use of the application; its own unless a test gives them.
struct ZoomPanelServices {
    ManualFocusEditorServices focusEditor;
    LiquidControlServices controls;
};

// The inspector's panel for the selected zoom span, in place of the tabs while one is selected: a way back
// ("Selected Region"), the zoom level, the mode (Auto or Manual) with the manual focus editor or a hint
// below it, and "Remove Zoom Region". It keeps no copy of the project: it reads the selected span at each
// change and writes through the editor's zoom operations, which record the undo steps. Without a selected
// span (or with an id that names none) it shows nothing.
class ZoomPanel final : public QWidget {
public:
    using Services = ZoomPanelServices;

    explicit ZoomPanel(EditorViewModel&, Services = {}, QWidget* parent = nullptr);
    ~ZoomPanel() override;

    // Reads the editor again now; published changes do it on the next turn of the event loop.
    void sync();
    bool showsSpan() const { return m_spanID.has_value(); }

    QAbstractButton& backButton() const { return *m_back; }
    LiquidPillSlider& zoomLevelSlider() const { return *m_level; }
    LiquidSegmentedControlView& modeSwitch() const { return *m_mode; }
    // The focus editor while the span is manual.
    ManualFocusEditor* focusEditor() const { return m_focusEditor; }
    QLabel& autoHint() const { return *m_hint; }
    DSButton& removeButton() const { return *m_remove; }

private:
    EditorViewModel& m_editor;
    Services m_services;
    std::optional<Uuid> m_spanID;
    // The mode the panel shows, so that a change of it fades its content in.
    std::optional<ZoomMode> m_shownMode;
    QAbstractButton* m_back;
    LiquidPillSlider* m_level;
    LiquidSegmentedControlView* m_mode;
    QWidget* m_modeSection;
    ManualFocusEditor* m_focusEditor = nullptr;
    QLabel* m_hint;
    DSButton* m_remove;
    NextTurnRefresh m_laterSync;
    std::vector<Connection> m_connections;
};

}
