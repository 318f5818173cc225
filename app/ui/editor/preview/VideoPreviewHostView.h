#pragma once

#include "app/ui/editor/preview/VideoPreviewHostConfiguration.h"
#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"
#include "platform/signal/Connection.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace kestrovane {

class EditorViewModel;

// The live video preview as the canvas embeds it: it owns the host container, takes the canvas's
// configuration, and applies the editor and the configuration to the container once per turn of the
// main loop however many changes of the editor arrived meanwhile.
class VideoPreviewHostView final : public QWidget {
public:
    // Without an environment the container runs on the editor's main executor with Qt's windows.
    VideoPreviewHostView(std::shared_ptr<EditorViewModel>, QWidget* parent = nullptr,
        std::optional<VideoPreviewHostContainerView::Environment> = std::nullopt);
    ~VideoPreviewHostView() override;

    // Takes the configuration of this update; an equal one changes nothing.
    void apply(const VideoPreviewHostConfiguration&);
    const VideoPreviewHostConfiguration& configuration() const { return m_configuration; }
    // How many configurations that differed from the one before were applied.
    int appliedConfigurationCount() const { return m_applied; }

    VideoPreviewHostContainerView& container() { return *m_container; }
    // Applies the editor and the configuration now instead of at the next turn.
    void refresh();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void scheduleRefresh();

    std::shared_ptr<EditorViewModel> m_viewModel;
    VideoPreviewHostContainerView* m_container = nullptr;
    VideoPreviewHostConfiguration m_configuration;
    int m_applied = 0;
    bool m_isRefreshScheduled = false;
    Connection m_changes;
};

}
