#include "app/zoom/CursorReferenceMemo.h"

#include "app/zoom/ZoomInterpolatorCursorVisibility.h"

namespace kestrovane {

namespace {

constexpr std::size_t initialSlots = 1024;

}

CursorReferenceMemo::CursorReferenceMemo(const CursorRecording& recording)
    : m_reader(recording)
    , m_slots(initialSlots)
    , m_shift(64 - std::countr_zero(initialSlots))
{
}

std::optional<Point> CursorReferenceMemo::remember(Slot& slot, std::uint64_t key, double time)
{
    slot = { key, true, ZoomInterpolator::cursorReferencePosition(m_reader, time) };
    auto pointer = slot.pointer;
    if (++m_used * 2 > m_slots.size())
        grow();
    return pointer;
}

void CursorReferenceMemo::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    --m_shift;
    for (const Slot& slot : old) {
        if (slot.used)
            find(slot.key) = slot;
    }
}

}
