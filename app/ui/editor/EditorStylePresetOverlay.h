#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrovane {

class DSMovementAnimator;
class DSPresentationEffect;
class LiquidStyleMenu;

// What the editor's root shows while the style dropdown is open and its trigger is there: a clear
// backdrop over the whole editor that closes the dropdown on a click, and the style menu 6 below the
// trigger, its plate's left edge on the trigger's but kept 12 inside the root's right edge and never
// left of 0. It follows the trigger, dissolves in, and once dismissed takes no input and dissolves out
// before it goes. The overlay owns the menu it is given.
class EditorStylePresetOverlay final : public QWidget {
public:
    static constexpr int gap = 6;
    static constexpr int trailingMargin = 12;

    EditorStylePresetOverlay(QWidget& root, QWidget& anchor, LiquidStyleMenu* menu, std::function<void()> onDismiss);

    // The menu plate's left edge for a trigger starting at x in a root that wide.
    static int menuX(int anchorMinX, int rootWidth);

    LiquidStyleMenu& menu() const { return *m_menu; }
    double shownOpacity() const;
    void dismiss();
    bool isDismissed() const { return m_dismissed; }
    void reposition();

    bool eventFilter(QObject*, QEvent*) override;

protected:
    void mousePressEvent(QMouseEvent*) override;

private:
    QPointer<QWidget> m_anchor;
    std::function<void()> m_onDismiss;
    LiquidStyleMenu* m_menu;
    DSPresentationEffect* m_effect;
    DSMovementAnimator* m_presence;
    bool m_dismissed = false;
};

}
