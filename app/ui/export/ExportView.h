#pragma once

#include "app/ui/export/ExportSheetPanel.h"
#include "platform/signal/Connection.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace kestrovane {

class DSMovementAnimator;
class DSPresentationEffect;
class MotionPreferences;
struct DSPresentation;
class EditorViewModel;
class ExportSheetController;
class SheetContainer;
class VideoExporting;

// What an export sheet may be given in place of the application's own.
struct ExportViewOptions {
    // The scale of the screen the sheet is on; the window's screen when none is given.
    std::function<std::optional<double>()> screenScale;
    // The sheet's own video exporter; a new one when none is given.
    std::shared_ptr<VideoExporting> exporter;
    // Whether to reduce motion; the application's setting when none is given.
    const MotionPreferences* motion = nullptr;
};

// The export sheet of an editor window: a dimmed scrim over the whole window and one floating panel
// titled "Export" whose gap above it follows the first height its content measured, and whose scroll
// area follows every measurement. The panel shows the settings, a run in progress or the finished
// export. A click on the scrim, Escape and the close button call onDismiss, except during a run, which
// only Cancel leaves. Showing and removing it start and end the editor's settings session.
class ExportView final : public QWidget {
public:
    using Options = ExportViewOptions;

    ExportView(std::shared_ptr<EditorViewModel>, std::function<void()> onDismiss, QWidget* parent = nullptr, Options = {});
    ~ExportView() override;

    ExportSheetController& controller() const { return *m_controller; }
    SheetContainer& sheet() const { return *m_sheet; }
    QScrollArea& panelScroller() const { return *m_scroller; }
    // The panel's entrance: 0 before, 1 once it has faded in and grown from 0.985 about its top edge.
    double panelPresence() const;
    // The sheet is on its way out: the panel fades and shrinks back to 0.985 about its top edge, as it
    // came in. The host removes the view once its own fade is over.
    void beginRemoval();
    const DSPresentation& panelPresentation() const;
    // A content's fade: it fades in as it takes over from another.
    double contentOpacity(ExportSheetPanel) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    // Claims every key with a shortcut before the editor's window and menu shortcuts see it, except
    // the menu's Quit and Close (Ctrl+Q, Ctrl+W): saving, undoing, copying or playing must not act on the editor
    // below the scrim.
    bool event(QEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;
    // Tab and Backtab go round the panel's controls only.
    bool focusNextPrevChild(bool next) override;

private:
    void dismissUnlessExporting();
    // Once per turn of the event loop, however many changes came.
    void scheduleRefresh();
    void refresh();
    void layoutPanel();
    void measurePanel();
    std::optional<double> defaultScreenScale() const;

    std::shared_ptr<EditorViewModel> m_viewModel;
    std::function<void()> m_onDismiss;
    std::unique_ptr<ExportSheetController> m_controller;
    QScrollArea* m_scroller;
    DSPresentationEffect* m_panelEffect;
    DSMovementAnimator* m_panelPresence;
    const MotionPreferences* m_motion;
    SheetContainer* m_sheet;
    QWidget* m_panels[3];
    DSMovementAnimator* m_panelFades[3];
    std::optional<ExportSheetPanel> m_shownPanel;
    bool m_refreshScheduled = false;
    bool m_shown = false;
    Connection m_changes;
};

}
