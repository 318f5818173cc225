#pragma once

#include "app/editor/tools/DrawTool.h"
#include "app/model/coding/RGBAColor.h"
#include "app/model/project/AppPreferences.h"
#include "platform/signal/PublishedProperty.h"

#include <map>
#include <memory>
#include <optional>

namespace kestrovane {

class DefaultsReading;
class UserDefaults;

// What the drawing tools of an editor draw with next: a colour and a size for each tool, and whether text
// sits on a plate. Sizes are fractions of the content height: the font size of text, the badge size of
// numbers, the stroke width of the stroked shapes. Colours are saved in the preferences and read back
// by the next editor; sizes live as long as the editor. Reading a tool without a default of its own
// gives the arrow's; writing one is ignored. Main thread only, owned by its editor.
class AnnotationToolDefaults {
public:
    using ColorSlot = AppPreferences::AnnotationColorSlot;
    static constexpr RGBAColor startingAnnotationColor { 1, 0.18, 0.18, 1 };

    // Colours are saved to the preferences given.
    AnnotationToolDefaults(Signal<>& objectWillChange, std::shared_ptr<UserDefaults> preferences);
    AnnotationToolDefaults(const AnnotationToolDefaults&) = delete;
    AnnotationToolDefaults& operator=(const AnnotationToolDefaults&) = delete;

    PublishedProperty<RGBAColor>& textColor() { return m_textColor; }
    const PublishedProperty<RGBAColor>& textColor() const { return m_textColor; }
    PublishedProperty<RGBAColor>& numberColor() { return m_numberColor; }
    const PublishedProperty<RGBAColor>& numberColor() const { return m_numberColor; }
    PublishedProperty<RGBAColor>& arrowColor() { return m_arrowColor; }
    const PublishedProperty<RGBAColor>& arrowColor() const { return m_arrowColor; }
    PublishedProperty<RGBAColor>& rectangleColor() { return m_rectangleColor; }
    const PublishedProperty<RGBAColor>& rectangleColor() const { return m_rectangleColor; }
    PublishedProperty<RGBAColor>& ellipseColor() { return m_ellipseColor; }
    const PublishedProperty<RGBAColor>& ellipseColor() const { return m_ellipseColor; }
    PublishedProperty<RGBAColor>& lineColor() { return m_lineColor; }
    const PublishedProperty<RGBAColor>& lineColor() const { return m_lineColor; }
    PublishedProperty<RGBAColor>& freehandColor() { return m_freehandColor; }
    const PublishedProperty<RGBAColor>& freehandColor() const { return m_freehandColor; }
    PublishedProperty<double>& arrowLineWidth() { return m_arrowLineWidth; }
    const PublishedProperty<double>& arrowLineWidth() const { return m_arrowLineWidth; }
    PublishedProperty<double>& rectangleLineWidth() { return m_rectangleLineWidth; }
    const PublishedProperty<double>& rectangleLineWidth() const { return m_rectangleLineWidth; }
    PublishedProperty<double>& ellipseLineWidth() { return m_ellipseLineWidth; }
    const PublishedProperty<double>& ellipseLineWidth() const { return m_ellipseLineWidth; }
    PublishedProperty<double>& lineLineWidth() { return m_lineLineWidth; }
    const PublishedProperty<double>& lineLineWidth() const { return m_lineLineWidth; }
    PublishedProperty<double>& freehandLineWidth() { return m_freehandLineWidth; }
    const PublishedProperty<double>& freehandLineWidth() const { return m_freehandLineWidth; }
    PublishedProperty<double>& annotationFontSize() { return m_annotationFontSize; }
    const PublishedProperty<double>& annotationFontSize() const { return m_annotationFontSize; }
    PublishedProperty<double>& annotationNumberSize() { return m_annotationNumberSize; }
    const PublishedProperty<double>& annotationNumberSize() const { return m_annotationNumberSize; }
    PublishedProperty<bool>& annotationTextBackground() { return m_annotationTextBackground; }
    const PublishedProperty<bool>& annotationTextBackground() const { return m_annotationTextBackground; }

    RGBAColor defaultAnnotationColor(DrawTool) const;
    double defaultAnnotationSizeRatio(DrawTool) const;
    // Sets the tool's colour and saves it, also when it did not change.
    void setDefaultAnnotationColor(const RGBAColor&, DrawTool);
    void setDefaultAnnotationSizeRatio(double, DrawTool);
    // The colour and the stroke width of the tool in hand (none is the arrow's). Text and number tools
    // have no width of their own: reading gives the arrow's, writing is ignored.
    RGBAColor annotationColor(std::optional<DrawTool> activeTool) const;
    void setAnnotationColor(const RGBAColor&, std::optional<DrawTool> activeTool);
    double annotationLineWidth(std::optional<DrawTool> activeTool) const;
    void setAnnotationLineWidth(double, std::optional<DrawTool> activeTool);

    // The shape the shared shape picker offers: the shape tool chosen last, a rectangle before any.
    DrawTool lastShapeTool() const { return m_lastShapeTool; }
    // A chosen shape tool becomes the last shape tool; any other tool, or none, leaves it.
    void noteChosenTool(std::optional<DrawTool>);

    std::map<ColorSlot, RGBAColor> annotationColorsBySlot() const;
    // Sets each slot's colour from its saved value, or the starting red when none can be read.
    void restoreStoredAnnotationColors(const DefaultsReading&);
    // Saves every slot whose colour is missing from the map or differs from it.
    void persistStoredAnnotationColors(const std::map<ColorSlot, RGBAColor>& changedFrom);

private:
    PublishedProperty<RGBAColor>& colorProperty(ColorSlot);
    const PublishedProperty<RGBAColor>& colorProperty(ColorSlot) const;
    PublishedProperty<double>* sizeProperty(std::optional<DrawTool>);
    const PublishedProperty<double>* sizeProperty(std::optional<DrawTool>) const;
    PublishedProperty<double>* lineWidthProperty(std::optional<DrawTool> activeTool);
    const PublishedProperty<double>* lineWidthProperty(std::optional<DrawTool> activeTool) const;
    void storeAnnotationColor(ColorSlot);

    std::shared_ptr<UserDefaults> m_preferences;
    PublishedProperty<RGBAColor> m_textColor;
    PublishedProperty<RGBAColor> m_numberColor;
    PublishedProperty<RGBAColor> m_arrowColor;
    PublishedProperty<RGBAColor> m_rectangleColor;
    PublishedProperty<RGBAColor> m_ellipseColor;
    PublishedProperty<RGBAColor> m_lineColor;
    PublishedProperty<RGBAColor> m_freehandColor;
    PublishedProperty<double> m_arrowLineWidth;
    PublishedProperty<double> m_rectangleLineWidth;
    PublishedProperty<double> m_ellipseLineWidth;
    PublishedProperty<double> m_lineLineWidth;
    PublishedProperty<double> m_freehandLineWidth;
    PublishedProperty<double> m_annotationFontSize;
    PublishedProperty<double> m_annotationNumberSize;
    PublishedProperty<bool> m_annotationTextBackground;
    DrawTool m_lastShapeTool = DrawTool::rectangle;
};

}
