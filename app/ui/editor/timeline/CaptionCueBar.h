#pragma once

#include "app/model/captions/TranscriptCaptionCue.h"
#include "app/ui/editor/timeline/CaptionPointerGesture.h"
#include "app/ui/editor/timeline/CaptionTimingDrag.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanChrome.h"

#include <QFont>
#include <QWidget>

#include <optional>

namespace kestrovane {

class CaptionTimingHandle;
class CaptionTrackView;

// One cue of the caption lane: its glass bar with the caption's text on one line, and, on the selected
// cue whose timing may change, its two timing handles above it. The bar takes the keyboard: Return
// opens the text, Space plays or pauses, Left and Right select the neighbouring caption; a click selects,
// a double click opens the text, and a drag from the bar's middle moves the whole cue (Escape cancels
// it). Its objectName is its accessibility identifier.
class CaptionCueBar final : public QWidget, public DSAccessible {
public:
    // How the bar looks now, as the lane works it out.
    struct Look {
        CaptionTimingDrag::Span range;
        CaptionTimingDrag::BarGeometry geometry;
        bool isSelected = false;
        bool isHovered = false;
        bool isOutlined = false;
        bool isEmphasized = false;
        bool hasHandleRow = false;
        LiquidSpanEdges engagedEdges;
        QFont font;

        bool operator==(const Look&) const = default;
    };

    static constexpr double cornerRadius = 10;
    static constexpr double restFill = 0.18;
    static constexpr double textPaddingWithHandles = 18;
    static constexpr double textPadding = 8;

    CaptionCueBar(CaptionTrackView&, TranscriptCaptionCue);
    ~CaptionCueBar() override;

    const TranscriptCaptionCue& cue() const { return m_cue; }
    const Look& look() const { return m_look; }
    void setCue(const TranscriptCaptionCue&, const Look&);
    // The handles, while the bar has its handle row.
    CaptionTimingHandle* handle(CaptionTimingDrag::Edge) const;
    // The caption's text as the bar shows it: line feeds as spaces.
    QString shownText() const;
    // The chrome as it is painted now.
    LiquidSpanChrome chrome() const;

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void syncHandles();

    CaptionTrackView& m_lane;
    TranscriptCaptionCue m_cue;
    Look m_look;
    CaptionTimingHandle* m_leading = nullptr;
    CaptionTimingHandle* m_trailing = nullptr;
    // The press of a drag of the whole cue.
    CaptionPointerGesture m_gesture { m_lane };
};

}
