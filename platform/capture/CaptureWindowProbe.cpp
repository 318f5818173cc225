#include "platform/capture/CaptureWindowProbe.h"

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

std::optional<double> CaptureWindowProbe::number(const nlohmann::json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    const double result = value->get<double>();
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

std::optional<Rect> CaptureWindowProbe::boundsRect(const nlohmann::json* value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const auto x = number(valueAt(*value, "X"));
    const auto y = number(valueAt(*value, "Y"));
    const auto width = number(valueAt(*value, "Width"));
    const auto height = number(valueAt(*value, "Height"));
    if (!x || !y || !width || !height || !(*width > 0) || !(*height > 0))
        return std::nullopt;
    return Rect { *x, *y, *width, *height };
}

std::optional<CaptureWindowDescriptor> CaptureWindowProbe::descriptor(const nlohmann::json& entry)
{
    const auto* identifier = valueAt(entry, "number");
    if (!identifier || !identifier->is_number_unsigned() || identifier->get<std::uint64_t>() > UINT32_MAX)
        return std::nullopt;
    return CaptureWindowDescriptor { static_cast<std::uint32_t>(identifier->get<std::uint64_t>()), text(valueAt(entry, "owner")),
        text(valueAt(entry, "title")), boundsRect(valueAt(entry, "bounds")) };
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
