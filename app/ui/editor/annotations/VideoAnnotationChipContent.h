#pragma once

#include "app/editor/annotations/editing/VideoAnnotationChipSelectionState.h"
#include "app/editor/annotations/lane/VideoAnnotationChipLayoutResult.h"
#include "app/editor/annotations/lane/VideoAnnotationSnapping.h"
#include "app/model/annotations/Annotation.h"
#include "app/model/annotations/VideoAnnotationTiming.h"
#include "platform/uuid/Uuid.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrovane {

class EditorViewModel;

// The project's annotations by id; of two with one id the first in project order stands.
using AnnotationsByID = std::unordered_map<Uuid, const Annotation*>;
AnnotationsByID annotationsByID(const std::vector<Annotation>&);

// What a lane chip shows and speaks: the symbol and text of its leading annotation, and the kinds of
// annotation it groups. Texts come from the project and are shown as plain text.
struct VideoAnnotationChipContent {
    std::optional<std::string> symbol;
    std::string label;
    // The kinds' names in member order, each once, joined by ", ".
    std::string kindNames;

    // With `picked` one of the chip's present members (the annotation chosen on the canvas), the chip
    // speaks of that one alone.
    static VideoAnnotationChipContent make(const VideoAnnotationChip&, const AnnotationsByID&, const EditorViewModel&,
        const std::optional<Uuid>& picked);
    // The first text, else the first number, else the first member.
    static const Annotation* primary(const std::vector<const Annotation*>& members);
    static std::string labelOf(const Annotation& primary, const std::vector<const Annotation*>& members, const EditorViewModel&);

    bool operator==(const VideoAnnotationChipContent&) const = default;
};

// What the lane's accessibility reads for a chip: the label and kinds, then the range and selection.
std::string accessibilityTitle(const VideoAnnotationChipContent&);
std::string accessibilityValue(const VideoAnnotationTiming::DisplayRange&, VideoAnnotationChipSelectionState);

// The snap a dragged edge sits on, as the time bubble names it.
std::string guideTitle(VideoAnnotationSnapKind);
// The entrance's name in the motion menus and pickers, which list the entrances in this order.
std::string motionTitle(VideoAnnotationTiming::Entrance);
inline constexpr VideoAnnotationTiming::Entrance motionEntrances[] = {
    VideoAnnotationTiming::Entrance::automatic,
    VideoAnnotationTiming::Entrance::fade,
    VideoAnnotationTiming::Entrance::none,
};

}
