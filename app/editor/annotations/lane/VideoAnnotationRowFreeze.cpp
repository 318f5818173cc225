#include "app/editor/annotations/lane/VideoAnnotationRowFreeze.h"

namespace kestrovane {

VideoAnnotationRowFreeze::VideoAnnotationRowFreeze(const VideoAnnotationChipLayoutResult& layout)
    : rowCount(layout.rowCount)
{
    for (const VideoAnnotationChip& chip : layout.chips) {
        for (const Uuid& member : chip.memberIDs)
            placements[member] = chip.row;
    }
    for (const VideoAnnotationChip& chip : layout.hiddenChips) {
        for (const Uuid& member : chip.memberIDs)
            placements[member] = hiddenRow;
    }
}

}
