#pragma once

#include "app/ui/editor/annotations/ScreenshotSplitToolButton.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace kestrovane {

class EditorViewModel;

// A tool with variants in the drawing bar: the split button, and below it the variants popover while
// the host's flag says so. The flag belongs to the host; the chevron toggles it, a press outside or
// Escape clears it, and a choice in the picker clears it after arming the tool. What the button shows
// and which picker it opens is the concrete control's. It follows the editor's published changes.
class ScreenshotVariantToolControl : public QWidget {
public:
    ~ScreenshotVariantToolControl() override;

    ScreenshotSplitToolButton& button() const { return *m_button; }
    DSPopover* popover() const { return m_popover; }
    void refresh();

protected:
    ScreenshotVariantToolControl(EditorViewModel&, LiquidBinding<bool> isPresented, QWidget* parent);
    // Builds the button from the editor's state; called at every refresh.
    virtual ScreenshotSplitToolButton::Configuration configuration() = 0;
    virtual QWidget* makePicker() = 0;
    // Marks the current variant in the open picker.
    virtual void refreshPicker() = 0;
    // Arms through the action, then closes the popover.
    void choose(const std::function<void()>& arm);
    bool spaceActivates() const;
    bool isPresented() const { return m_isPresented.get(); }
    void togglePresented();
    EditorViewModel& editor() const { return m_viewModel; }
    void start();

private:
    EditorViewModel& m_viewModel;
    LiquidBinding<bool> m_isPresented;
    ScreenshotSplitToolButton* m_button = nullptr;
    QPointer<DSPopover> m_popover;
    NextTurnRefresh m_laterRefresh;
    std::vector<Connection> m_connections;
};

// The row of picker items a popover holds, padded and spaced as the drawing bar's pickers are.
QWidget* toolPickerRow(const std::vector<QWidget*>& items, int padding, QWidget* parent = nullptr);

}
