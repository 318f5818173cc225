#pragma once

#include "app/model/export/ExportSettings.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrovane {

class DSMovementAnimator;
class DSPresentationEffect;
class EditorHeaderAspectMenu;

// What the editor's root shows while the aspect dropdown is open: a clear backdrop over the whole
// editor that closes the dropdown on a click, and above it the aspect menu, its plate's top-left at
// (the button's right edge − 240, the button's bottom + 6), so it hangs 6 below the button with the
// right edges aligned. It follows the button when the header moves or changes size. It fades in, and
// once dismissed it no longer takes input and fades out before it goes.
class EditorAspectPresetOverlay final : public QWidget {
public:
    static constexpr int gap = 6;

    EditorAspectPresetOverlay(QWidget& root, QWidget& anchor, ExportPreset selection, std::function<void(ExportPreset)> onSelect,
        std::function<void()> onDismiss);

    EditorHeaderAspectMenu& menu() const { return *m_menu; }
    double shownOpacity() const;
    // Fades out, then deletes itself.
    void dismiss();
    bool isDismissed() const { return m_dismissed; }
    // Places the menu under the anchor again.
    void reposition();

    bool eventFilter(QObject*, QEvent*) override;

protected:
    void mousePressEvent(QMouseEvent*) override;

private:
    QPointer<QWidget> m_anchor;
    std::function<void()> m_onDismiss;
    EditorHeaderAspectMenu* m_menu;
    DSPresentationEffect* m_effect;
    DSMovementAnimator* m_presence;
    bool m_dismissed = false;
};

}
