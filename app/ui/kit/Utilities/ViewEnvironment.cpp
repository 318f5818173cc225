#include "app/ui/kit/Utilities/ViewEnvironment.h"

#include <map>
#include <set>
#include <string>

namespace kestrovane {

namespace {

constexpr const char* environmentNodeName = "kv.viewEnvironment";

// The values a widget set, and its popover anchor, held by a hidden child that goes with the widget.
class EnvironmentNode final : public QObject {
public:
    explicit EnvironmentNode(QWidget& owner)
        : QObject(&owner)
    {
        setObjectName(environmentNodeName);
    }

    std::map<std::string, void*, std::less<>> values;
    QPointer<QWidget> anchor;
};

EnvironmentNode* nodeOf(const QWidget& widget)
{
    return widget.findChild<EnvironmentNode*>(environmentNodeName, Qt::FindDirectChildrenOnly);
}

EnvironmentNode& ensureNode(QWidget& widget)
{
    if (auto* node = nodeOf(widget))
        return *node;
    return *new EnvironmentNode(widget);
}

}

void ViewEnvironment::setRawValue(QWidget& widget, std::string_view key, void* value)
{
    auto& node = ensureNode(widget);
    if (value)
        node.values.insert_or_assign(std::string(key), value);
    else if (auto found = node.values.find(key); found != node.values.end())
        node.values.erase(found);
}

void ViewEnvironment::setAnchor(QWidget& popoverContent, QWidget* anchor)
{
    ensureNode(popoverContent).anchor = anchor;
}

void* ViewEnvironment::findRawValue(const QWidget& from, std::string_view key)
{
    const QWidget* widget = &from;
    // An anchor that leads back into its own popover ends the search instead of circling.
    std::set<const QWidget*> visited;
    while (widget && visited.insert(widget).second) {
        const auto* node = nodeOf(*widget);
        if (node) {
            if (auto found = node->values.find(key); found != node->values.end())
                return found->second;
            if (node->anchor) {
                widget = node->anchor;
                continue;
            }
        }
        widget = widget->parentWidget();
    }
    return nullptr;
}

}
