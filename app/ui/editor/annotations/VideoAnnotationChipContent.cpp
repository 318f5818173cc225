#include "app/ui/editor/annotations/VideoAnnotationChipContent.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tools/DrawTool.h"
#include "app/model/annotations/MosaicStyle.h"
#include "app/model/coding/TimeFormatting.h"
#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane {

namespace {

const Localizer& localizer() { return Localizer::shared(); }

template<typename Kind>
bool isKind(const Annotation& annotation) { return std::holds_alternative<Kind>(annotation.kind); }

// Line breaks of every convention (CR LF, CR, LF and the Unicode line and paragraph separators) become one
// space each, so the chip's one line shows neither control characters nor a run of blanks per break.
std::string oneLine(const std::string& text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '\r') {
            if (index + 1 < text.size() && text[index + 1] == '\n')
                ++index;
            line += ' ';
        } else if (c == '\n') {
            line += ' ';
        } else if (c == '\xE2' && index + 2 < text.size() && text[index + 1] == '\x80' && (text[index + 2] == '\xA8' || text[index + 2] == '\xA9')) {
            index += 2;
            line += ' ';
        } else {
            line += c;
        }
    }
    return line;
}

bool isBlank(const std::string& text)
{
    return std::ranges::all_of(text, [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; });
}

std::string kindName(DrawTool tool, const EditorViewModel& viewModel)
{
    if (tool == DrawTool::mosaic)
        return localizedName(*viewModel.annotations().mosaicStyle());
    return accessibilityName(tool);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

}

AnnotationsByID annotationsByID(const std::vector<Annotation>& annotations)
{
    AnnotationsByID byID;
    byID.reserve(annotations.size());
    for (const auto& annotation : annotations)
        byID.emplace(annotation.id, &annotation);
    return byID;
}

VideoAnnotationChipContent VideoAnnotationChipContent::make(
    const VideoAnnotationChip& chip, const AnnotationsByID& annotations, const EditorViewModel& viewModel, const std::optional<Uuid>& picked)
{
    const auto lookUp = [&](const Uuid& id) -> const Annotation* {
        const auto found = annotations.find(id);
        return found == annotations.end() ? nullptr : found->second;
    };
    std::vector<const Annotation*> members;
    const bool picksMember = picked && std::ranges::find(chip.memberIDs, *picked) != chip.memberIDs.end() && lookUp(*picked);
    if (picksMember) {
        members.push_back(lookUp(*picked));
    } else {
        for (const auto& id : chip.memberIDs)
            if (const auto* annotation = lookUp(id))
                members.push_back(annotation);
    }

    std::vector<DrawTool> tools;
    for (const auto* member : members)
        if (const DrawTool tool = drawToolFor(member->kind); std::ranges::find(tools, tool) == tools.end())
            tools.push_back(tool);
    std::vector<std::string> names;
    for (const DrawTool tool : tools)
        names.push_back(kindName(tool, viewModel));

    VideoAnnotationChipContent content;
    content.kindNames = joined(names, ", ");
    if (const auto* lead = primary(members)) {
        content.symbol = viewModel.annotations().annotationSymbol(*lead);
        content.label = labelOf(*lead, members, viewModel);
    }
    return content;
}

const Annotation* VideoAnnotationChipContent::primary(const std::vector<const Annotation*>& members)
{
    if (const auto text = std::ranges::find_if(members, [](const Annotation* a) { return isKind<Annotation::Text>(*a); }); text != members.end())
        return *text;
    if (const auto number = std::ranges::find_if(members, [](const Annotation* a) { return isKind<Annotation::Number>(*a); }); number != members.end())
        return *number;
    return members.empty() ? nullptr : members.front();
}

std::string VideoAnnotationChipContent::labelOf(const Annotation& primary, const std::vector<const Annotation*>& members, const EditorViewModel& viewModel)
{
    if (isKind<Annotation::Number>(primary)) {
        std::vector<std::string> values;
        for (const auto* member : members)
            if (const auto* number = std::get_if<Annotation::Number>(&member->kind))
                values.push_back(std::to_string(number->value));
        return joined(values, "\u30FB");
    }
    if (const auto* text = std::get_if<Annotation::Text>(&primary.kind)) {
        std::string line = oneLine(text->content);
        return isBlank(line) ? localizer().localizedString("Text") : line;
    }
    return viewModel.annotations().annotationLabel(primary);
}

std::string accessibilityTitle(const VideoAnnotationChipContent& content)
{
    const auto& label = content.label;
    const auto& kinds = content.kindNames;
    if (label.empty())
        return kinds;
    if (label == kinds || kinds.empty())
        return label;
    return label + ", " + kinds;
}

std::string accessibilityValue(const VideoAnnotationTiming::DisplayRange& range, VideoAnnotationChipSelectionState selection)
{
    std::string value = fillPlaceholders(localizer().localizedString("%@ to %@"),
        { TimeFormatting::preciseTime(range.lowerBound), TimeFormatting::preciseTime(range.upperBound) });
    if (selection != VideoAnnotationChipSelectionState::none)
        value += ", " + localizer().localizedString("Selected");
    return value;
}

std::string guideTitle(VideoAnnotationSnapKind kind)
{
    const char* title = "Playhead";
    switch (kind) {
    case VideoAnnotationSnapKind::playhead:
        break;
    case VideoAnnotationSnapKind::clipEdge:
        title = "Clip Edge";
        break;
    case VideoAnnotationSnapKind::zoomEdge:
        title = "Zoom";
        break;
    case VideoAnnotationSnapKind::click:
        title = "Click";
        break;
    case VideoAnnotationSnapKind::annotation:
        title = "Annotation";
        break;
    case VideoAnnotationSnapKind::caption:
        title = "Caption";
        break;
    }
    return localizer().localizedString(title);
}

std::string motionTitle(VideoAnnotationTiming::Entrance entrance)
{
    switch (entrance) {
    case VideoAnnotationTiming::Entrance::automatic:
        break;
    case VideoAnnotationTiming::Entrance::fade:
        return localizer().localizedString("annotationMotion.fade", "Fade");
    case VideoAnnotationTiming::Entrance::none:
        return localizer().localizedString("annotationMotion.none", "None");
    }
    return localizer().localizedString("annotationMotion.auto", "Auto");
}

}
