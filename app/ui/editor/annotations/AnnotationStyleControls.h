#pragma once

#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"
#include "platform/uuid/Uuid.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

class AnnotationColorPopoverContent;
class DSHoverAnimation;
class EditorToolbarTooltip;
class EditorViewModel;
class LiquidCompactSlider;

// The 36 × 32 pt button of an annotation property: its glyph in the label colour while its popover is
// open (the control fill behind it), in the secondary colour otherwise with a lighter plate on hover.
// Return activates it; Space too in a screenshot project only, so a video's Space stays with playback.
// Its keyboard focus is recorded with the editor so the window's keys leave it alone, and the record is
// cleared when it goes.
class AnnotationPropertyButton final : public QAbstractButton {
public:
    static constexpr int width = 36;
    static constexpr int height = 32;
    static constexpr double cornerRadius = 6;
    // Draws the glyph in the frame in the foreground colour.
    using Content = std::function<void(QPainter&, const QRectF&, const QColor& foreground)>;

    AnnotationPropertyButton(EditorViewModel&, std::string tooltip, std::function<void()> action, Content, QWidget* parent = nullptr);
    ~AnnotationPropertyButton() override;

    bool isActive() const { return m_isActive; }
    void setActive(bool);
    void setTooltip(std::string);
    void setContent(Content);
    bool isHovering() const;
    double activeFillOpacity() const { return m_isActive ? 1 : 0; }
    double hoverFillOpacity() const;
    QColor foreground() const;
    const Uuid& focusID() const { return m_focusID; }
    EditorToolbarTooltip& tooltip() const { return *m_tooltip; }

protected:
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    EditorViewModel& m_viewModel;
    bool m_isActive = false;
    std::function<void()> m_action;
    Content m_content;
    Uuid m_focusID = Uuid::random();
    DSHoverAnimation* m_hover;
    EditorToolbarTooltip* m_tooltip;
};

// The style buttons of the annotation toolbar: colour (with its palette and custom picker), size (with
// its slider) and, for text, the text background. They show and write the effective style (the selected
// annotation, the selected lane chips or the tool's defaults) through the editor, and commit a pending
// edit at once when a swatch is chosen, the background is toggled, a slider drag ends or a popover goes.
// The host owns which popover is open and the annotation they opened for; it calls refresh() after it
// changes them, and the controls refresh themselves after the editor publishes.
class AnnotationStyleControls final : public QWidget {
public:
    struct Bindings {
        LiquidBinding<bool> showsColor;
        LiquidBinding<bool> showsSize;
        LiquidBinding<std::optional<Uuid>> popoverAnnotationID;
    };

    static constexpr int spacing = 4;
    static constexpr int sliderWidth = 140;
    static constexpr int sliderHeight = 22;

    AnnotationStyleControls(EditorViewModel&, Bindings, QWidget* parent = nullptr);
    ~AnnotationStyleControls() override;

    // "Font Size", "Size" or "Stroke Width".
    std::string sizeLabel() const;
    bool showsStyle() const;
    // The slider's range on ratio × 1000 for the effective kind.
    std::pair<double, double> sizeRange() const;
    void toggleColor();
    void toggleSize();
    void refresh();

    AnnotationPropertyButton& colorButton() const { return *m_color; }
    AnnotationPropertyButton& sizeButton() const { return *m_size; }
    AnnotationPropertyButton& textBackgroundButton() const { return *m_textBackground; }
    DSPopover* colorPopover() const { return m_colorPopover; }
    DSPopover* sizePopover() const { return m_sizePopover; }
    AnnotationColorPopoverContent* colorContent() const;
    LiquidCompactSlider* sizeSlider() const;
    bool showsCustomColor() const { return m_showsCustomColor; }

private:
    void syncPopovers();
    void closePopovers();
    QWidget* makeSizeContent();
    void toggleTextBackground();

    EditorViewModel& m_viewModel;
    Bindings m_bindings;
    bool m_showsCustomColor = false;
    AnnotationPropertyButton* m_color;
    AnnotationPropertyButton* m_size;
    AnnotationPropertyButton* m_textBackground;
    QPointer<DSPopover> m_colorPopover;
    QPointer<DSPopover> m_sizePopover;
    NextTurnRefresh m_laterRefresh;
    std::vector<Connection> m_connections;
};

}
