#pragma once

#include "app/ui/editor/annotations/AnnotationToolbarPopovers.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class AnnotationMotionControl;
class AnnotationStyleControls;
class DSPopover;
class DrawToolIconButton;
class EditorToolbarPrimaryButton;
class EditorViewModel;
class FirstFitLayout;
class ScreenshotMosaicToolControl;
class ScreenshotShapeToolControl;

// The floating bar of drawing tools both editors show while the user draws: the tools, the shape and
// mosaic pickers with the mosaic size, and while editing the style and motion controls, delete and
// "Done". It shows the wide row when that fits, else the compact one, else the compact one scrolling.
// It keeps no document state: everything goes through the editor; it only owns which popover is open.
class AnnotationToolbar final : public QWidget {
public:
    static constexpr int padding = 8;
    static constexpr int rowHeight = 32;
    static constexpr int rowSpacing = 4;
    static constexpr double cornerRadius = 14;
    static constexpr int wideToolWidth = 36;
    static constexpr int compactToolWidth = 32;

    // What one row form holds, for reading it back.
    struct Row {
        QWidget* widget = nullptr;
        std::vector<std::pair<DrawTool, DrawToolIconButton*>> tools;
        ScreenshotShapeToolControl* shapes = nullptr;
        ScreenshotMosaicToolControl* mosaic = nullptr;
        DrawToolIconButton* mosaicSize = nullptr;
        QPointer<DSPopover> mosaicSizePopover;
        AnnotationStyleControls* style = nullptr;
        AnnotationMotionControl* motion = nullptr;
        DrawToolIconButton* deleteButton = nullptr;
        EditorToolbarPrimaryButton* done = nullptr;
    };
    enum class Form { wide, compact, scrolling };

    explicit AnnotationToolbar(EditorViewModel&, QWidget* parent = nullptr);
    ~AnnotationToolbar() override;

    bool hasChipSelection() const;
    bool showsProperties() const;
    bool showsMotion() const;
    AnnotationToolbarPopovers& popovers() { return m_popovers; }
    const AnnotationToolbarPopovers& popovers() const { return m_popovers; }
    Form form() const;
    const Row& row(Form form) const { return m_rows[static_cast<std::size_t>(form)]; }
    const Row& shownRow() const { return row(form()); }
    // Reads the editor again; the bar does so by itself the turn after the editor publishes.
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Which items the rows hold; the rows are built anew only when this changes.
    struct Composition {
        bool showsTextRecognition = false;
        bool showsMosaicSize = false;
        bool showsEditingGroup = false;
        bool showsProperties = false;
        bool showsMotion = false;
        int deletes = 0;
        bool operator==(const Composition&) const = default;
    };
    Composition composition() const;
    void rebuild();
    Row makeRow(Form, QWidget* parent);
    LiquidBinding<bool> binding(Form, AnnotationToolbarPopovers::Popover);
    void setPopover(AnnotationToolbarPopovers::Popover, bool isOpen);
    void refreshControls();
    void syncMosaicSizePopover(Row&, Form);
    void deleteSelection();

    EditorViewModel& m_viewModel;
    AnnotationToolbarPopovers m_popovers;
    std::optional<Composition> m_composition;
    std::optional<Uuid> m_drawnSelectionID;
    QWidget* m_content = nullptr;
    FirstFitLayout* m_fit = nullptr;
    Row m_rows[3];
    NextTurnRefresh m_laterRefresh;
    std::vector<Connection> m_connections;
};

}
