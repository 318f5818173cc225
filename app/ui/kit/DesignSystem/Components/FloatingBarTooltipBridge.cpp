#include "app/ui/kit/DesignSystem/Components/FloatingBarTooltipBridge.h"

#include "app/ui/kit/DesignSystem/Components/FloatingToolbarTooltipModifier.h"

#include <QEvent>

#include <algorithm>

namespace kestrovane {

namespace {

constexpr const char* bridgeModifierName = "kestrovaneFloatingBarTooltipBridge";

// Where the widget sits under the root in depth-first order: the index of each widget on the way
// down among its parent's children. Comparing two such paths orders the widgets as the walk meets them.
std::vector<qsizetype> treePath(const QWidget& root, const QWidget& widget)
{
    std::vector<qsizetype> path;
    for (const QObject* node = &widget; node && node != &root; node = node->parent()) {
        const QObject* parent = node->parent();
        path.push_back(parent ? parent->children().indexOf(node) : 0);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}

FloatingBarTooltipBridgeModifier::FloatingBarTooltipBridgeModifier(QWidget& root)
    : QObject(&root)
    , m_root(root)
{
    setObjectName(bridgeModifierName);
    root.installEventFilter(this);
    if (root.isVisible())
        publish(std::nullopt);
}

FloatingBarTooltipBridgeModifier* FloatingBarTooltipBridgeModifier::forWidget(const QWidget& widget)
{
    for (const QWidget* node = &widget; node; node = node->parentWidget()) {
        if (auto* modifier = node->findChild<FloatingBarTooltipBridgeModifier*>(bridgeModifierName, Qt::FindDirectChildrenOnly))
            return modifier;
    }
    return nullptr;
}

void FloatingBarTooltipBridgeModifier::setBridge(std::weak_ptr<FloatingBarTooltipBridge> bridge)
{
    m_bridge = std::move(bridge);
}

std::optional<FloatingBarTooltipRequest> FloatingBarTooltipBridgeModifier::request() const
{
    const FloatingToolbarTooltipModifier* last = nullptr;
    std::vector<qsizetype> lastPath;
    for (const FloatingToolbarTooltipModifier* modifier : m_showing) {
        auto path = treePath(m_root, modifier->control());
        if (!last || path >= lastPath) {
            last = modifier;
            lastPath = std::move(path);
        }
    }
    if (!last || !last->title())
        return std::nullopt;
    return FloatingBarTooltipRequest { *last->title(), &last->control() };
}

void FloatingBarTooltipBridgeModifier::setShowing(FloatingToolbarTooltipModifier& modifier, bool showing)
{
    std::erase(m_showing, &modifier);
    if (showing)
        m_showing.push_back(&modifier);
    publishIfChanged();
}

bool FloatingBarTooltipBridgeModifier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_root && event->type() == QEvent::Show && !m_hasPublished)
        publish(request());
    return false;
}

void FloatingBarTooltipBridgeModifier::publishIfChanged()
{
    auto current = request();
    if (m_hasPublished && current == m_published)
        return;
    publish(current);
}

void FloatingBarTooltipBridgeModifier::publish(const std::optional<FloatingBarTooltipRequest>& request)
{
    m_published = request;
    m_hasPublished = true;
    const auto bridge = m_bridge.lock();
    if (!bridge || !bridge->handler)
        return;
    if (!request || !request->anchor) {
        bridge->handler(std::nullopt, std::nullopt);
        return;
    }
    const QWidget& anchor = *request->anchor;
    const QPointF centre = anchor.mapTo(&m_root, QPointF(anchor.width() / 2.0, anchor.height() / 2.0));
    bridge->handler(request->title, centre.x());
}

FloatingBarTooltipBridgeModifier& floatingBarTooltipBridge(QWidget& root)
{
    if (auto* existing = root.findChild<FloatingBarTooltipBridgeModifier*>(bridgeModifierName, Qt::FindDirectChildrenOnly))
        return *existing;
    return *new FloatingBarTooltipBridgeModifier(root);
}

}
