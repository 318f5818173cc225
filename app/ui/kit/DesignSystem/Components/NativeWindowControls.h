#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace kestrovane {

// The place of a window's close, minimise and zoom buttons in a custom header: a 54 × 16 placeholder
// that the header lays out like any other item, over which the window's standard buttons
// (StandardWindowButtons) are kept, shown and enabled, 20 points apart from its left edge and centred
// in its height. It takes no clicks itself: they reach the buttons and what lies around them.
//
// Every change that may move it (its own geometry and that of the widgets holding it) and every change
// of its window (resize, move, screen, activation, window state) requests a sync: one at once, then up
// to three more on the main loop's next turns, for the newest request only. While the window is full
// screen the buttons are left where they are; leaving full screen places them again.
class NativeWindowControls final : public QWidget {
public:
    static constexpr QSize placeholderSize { 54, 16 };
    static constexpr int buttonSpacing = 20;
    static constexpr int deferredPasses = 3;

    // The window whose buttons to place: the one given, else the native window that holds the
    // placeholder. The
    // close button takes the identifier as its name when one is given and it is not empty.
    explicit NativeWindowControls(QWidget* window = nullptr, std::optional<QString> closeAccessibilityIdentifier = std::nullopt,
        QWidget* parent = nullptr);

    // The values a header passes again when it is rebuilt.
    void update(QWidget* window, std::optional<QString> closeAccessibilityIdentifier);

    QSize sizeHint() const override { return placeholderSize; }
    QSize minimumSizeHint() const override { return placeholderSize; }

    void requestWindowButtonSync();
    // How many times the buttons were synced; for diagnostics.
    int syncCount() const { return m_syncCount; }
    bool isFullScreenChromeActive() const { return m_isFullScreenChromeActive; }

protected:
    bool event(QEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    QWidget* windowToPlace() const;
    void observeWindowIfNeeded(QWidget*);
    // Watches the widgets that hold the placeholder, up to its window, and the window to place.
    void watch();
    void scheduleDeferredWindowButtonSync(int generation, int remainingPasses);
    void syncWindowButtons();
    void handleWindowStateChange();

    QPointer<QWidget> m_configuredWindow;
    bool m_configuredExplicitly = false;
    QPointer<QWidget> m_observedWindow;
    std::vector<QPointer<QWidget>> m_watched;
    std::optional<QString> m_closeAccessibilityIdentifier;
    int m_syncGeneration = 0;
    int m_syncCount = 0;
    bool m_isFullScreenChromeActive = false;
};

}
