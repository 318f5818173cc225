#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/editor/captions/InspectorCaptionSegmentEditor.h"

#include <QWidget>

namespace kestrovane {

class DSHoverAnimation;
class MotionPreferences;

// One caption of the captions tab's list: the card around its segment editor, filled more strongly
// when selected, playing or under the pointer, bordered while selected (brightly while its text is
// being typed), with a click on its padding asking for text focus and a context menu of the caption's
// commands. Busy, its content is disabled and its border hidden.
class InspectorCaptionRow final : public QWidget {
public:
    struct Fields {
        InspectorCaptionSegmentEditor::Fields editor;
        bool isBusy = false;
        bool operator==(const Fields&) const = default;
    };
    struct Border {
        RGBAColor color;
        double opacity = 0;
        double lineWidth = 1;
        bool operator==(const Border&) const = default;
    };

    static constexpr const char* coordinateSpaceName = InspectorCaptionSegmentEditor::rowCoordinateSpaceName;
    static constexpr qreal cornerRadius = 10;
    static constexpr int horizontalPadding = 14;
    static constexpr int verticalPadding = 12;
    static constexpr double fillOpacity = 0.18;

    InspectorCaptionRow(Fields, InspectorCaptionSegmentEditor::Actions, QWidget* parent = nullptr);

    void setFields(const Fields&);
    const Fields& fields() const { return m_fields; }
    InspectorCaptionSegmentEditor& editor() const { return *m_editor; }
    bool isHovered() const;
    // How far the hover look has come (0 to 1): it eases in and out, at once under reduced motion.
    double hoverAmount() const;
    // Whose reduced-motion setting the hover follows; the application's unless told.
    void followMotion(const MotionPreferences&);
    bool isTextFocused() const { return m_isTextFocused; }
    // The menu a secondary click opens, with the commands as they are now; the caller owns it.
    QMenu* buildContextMenu();

    // The share of the fill's label-colour alpha: selection wins over playing, playing over hover.
    static double fillFactor(bool selected, bool playing, bool hovered);
    // Partway into hover, between the factors without and with it.
    static double fillFactor(bool selected, bool playing, double hoverAmount);
    static Border border(bool selected, bool textFocused, bool busy);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void setTextFocused(bool);

    Fields m_fields;
    InspectorCaptionSegmentEditor::Actions m_actions;
    InspectorCaptionSegmentEditor* m_editor;
    DSHoverAnimation* m_hover;
    bool m_isTextFocused = false;
};

}
