#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class FloatingToolbarTooltipModifier;

// What a hovered control of a floating bar asks the bar to show: a title (a localizable key) over its
// bounds. Two requests are equal when their titles are; where the control sits is not compared.
struct FloatingBarTooltipRequest {
    std::string title;
    QPointer<QWidget> anchor;

    bool operator==(const FloatingBarTooltipRequest& other) const { return title == other.title; }
};

// The path from a floating bar to the window that shows its tooltips. The window controller owns it and
// sets the handler: (title, the control's centre x in the bar's coordinates) to show, (none, none) to
// hide. Main thread only.
struct FloatingBarTooltipBridge {
    using Handler = std::function<void(std::optional<std::string> title, std::optional<double> midX)>;
    Handler handler;
};

// Carried by a floating bar's root, above all its controls: it gathers the requests of the controls
// beneath it (the last one in the widgets' depth-first order wins) and passes the merged one to the
// bridge when the bar is first shown and every time it changes. Without a bridge, or without a handler,
// nothing is passed on. It belongs to the root.
class FloatingBarTooltipBridgeModifier final : public QObject {
public:
    explicit FloatingBarTooltipBridgeModifier(QWidget& root);

    // The modifier of the root, or of the nearest ancestor of the widget that carries one.
    static FloatingBarTooltipBridgeModifier* forWidget(const QWidget&);

    // The bridge of the hosting window; held weakly, so a controller that is gone is never called.
    void setBridge(std::weak_ptr<FloatingBarTooltipBridge>);
    QWidget& root() const { return m_root; }
    // The merged request now.
    std::optional<FloatingBarTooltipRequest> request() const;

    // A control's tooltip shows, or no longer does.
    void setShowing(FloatingToolbarTooltipModifier&, bool showing);

    bool eventFilter(QObject*, QEvent*) override;

private:
    void publishIfChanged();
    void publish(const std::optional<FloatingBarTooltipRequest>&);

    QWidget& m_root;
    std::weak_ptr<FloatingBarTooltipBridge> m_bridge;
    std::vector<FloatingToolbarTooltipModifier*> m_showing;
    std::optional<FloatingBarTooltipRequest> m_published;
    bool m_hasPublished = false;
};

// Attaches the bridge modifier to the root once; returns it.
FloatingBarTooltipBridgeModifier& floatingBarTooltipBridge(QWidget& root);

}
