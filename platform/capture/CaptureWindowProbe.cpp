#include "platform/capture/CaptureWindowProbe.h"

#include "platform/capture/WindowListEntry.h"

#include <cmath>

namespace kestrovane {

namespace {

const nlohmann::json* valueAt(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool isSpaceOrLineBreak(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\v' || character == '\f';
}

}

std::optional<std::string> CaptureWindowProbe::text(const nlohmann::json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const auto& whole = value->get_ref<const std::string&>();
    std::size_t begin = 0, end = whole.size();
    while (begin < end && isSpaceOrLineBreak(whole[begin]))
        ++begin;
    while (end > begin && isSpaceOrLineBreak(whole[end - 1]))
        --end;
    if (begin == end)
        return std::nullopt;
    return whole.substr(begin, end - begin);
}

std::optional<CaptureWindowDescriptor> CaptureWindowProbe::descriptor(const nlohmann::json& entry)
{
    const auto window = WindowListEntry::read(entry);
    if (!window.number)
        return std::nullopt;
    // A frame without area names no place on screen.
    auto bounds = window.bounds;
    if (bounds && !(bounds->width > 0 && bounds->height > 0))
        bounds.reset();
    return CaptureWindowDescriptor { *window.number, text(valueAt(entry, "owner")), text(valueAt(entry, "title")), bounds };
}

std::optional<CaptureWindowDescriptor> CaptureWindowProbe::capturedWindow(std::uint32_t id, const std::vector<nlohmann::json>& entries)
{
    for (const auto& entry : entries) {
        auto found = descriptor(entry);
        if (found && found->id == id)
            return found;
    }
    return std::nullopt;
}

std::vector<CaptureWindowDescriptor> CaptureWindowProbe::coveringWindows(const Rect& area, const std::vector<nlohmann::json>& entries)
{
    const Rect probed = area.standardized();
    if (!std::isfinite(probed.x) || !std::isfinite(probed.y) || !std::isfinite(probed.width) || !std::isfinite(probed.height)
        || !(probed.width > 0) || !(probed.height > 0))
        return {};
    std::vector<CaptureWindowDescriptor> covering;
    for (const auto& entry : entries) {
        if (covering.size() == maximumCoveringWindows)
            break;
        const auto* layer = valueAt(entry, "layer");
        if (!layer || !layer->is_number() || std::trunc(layer->get<double>()) != 0)
            continue;
        if (const auto* alpha = valueAt(entry, "alpha"); alpha && alpha->is_number() && !(alpha->get<double>() > 0))
            continue;
        auto window = descriptor(entry);
        if (window && window->rect && window->rect->intersects(probed))
            covering.push_back(std::move(*window));
    }
    return covering;
}

}
