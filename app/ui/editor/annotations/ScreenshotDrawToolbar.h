#pragma once

#include "app/editor/tools/DrawTool.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class AnnotationToolbar;
class EditorViewModel;
class ScreenshotCropBar;
class ScreenshotOCRToolbar;
class SharedRecoveryProcessLease;

// The drawing bar of a screenshot, and of a video while the user draws on it, centred in the width it
// is given: the crop bar while cropping, the text bar while the text tool is in hand, the annotation
// toolbar otherwise. Leaving one of them removes it with its state; coming back builds it anew.
class ScreenshotDrawToolbar final : public QWidget {
public:
    enum class Bar { annotations, crop, text };
    static constexpr int padding = 8;
    static constexpr int barHeight = 32;
    static constexpr double cornerRadius = 14;

    ScreenshotDrawToolbar(std::shared_ptr<EditorViewModel>, SharedRecoveryProcessLease&, QWidget* parent = nullptr);
    // With the application's shared recovery lease.
    explicit ScreenshotDrawToolbar(std::shared_ptr<EditorViewModel>, QWidget* parent = nullptr);
    ~ScreenshotDrawToolbar() override;

    Bar bar() const { return m_bar; }
    AnnotationToolbar* annotationToolbar() const;
    ScreenshotCropBar* cropBar() const;
    ScreenshotOCRToolbar* textBar() const;
    void refresh();

private:
    static Bar barFor(const std::optional<DrawTool>&);
    void build();

    std::shared_ptr<EditorViewModel> m_viewModel;
    SharedRecoveryProcessLease& m_lease;
    Bar m_bar = Bar::annotations;
    QWidget* m_shown = nullptr;
    NextTurnRefresh m_laterRefresh;
    std::vector<Connection> m_connections;
};

}
