#pragma once

#include "platform/uuid/Uuid.h"

#include <optional>
#include <utility>
#include <vector>

namespace kestrovane {

// What a change of the captions did: whether the transcript or the captions switch changed, and the
// caption selected afterwards, fixed when it is made; the captions it touched and made, which the
// caption operations that know them fill in.
class CaptionChangeResult {
public:
    CaptionChangeResult(bool changed, std::optional<Uuid> selectedCaptionID)
        : m_changed(changed)
        , m_selectedCaptionID(std::move(selectedCaptionID))
    {
    }

    bool changed() const { return m_changed; }
    const std::optional<Uuid>& selectedCaptionID() const { return m_selectedCaptionID; }

    std::vector<Uuid> affectedCaptionIDs;
    std::vector<Uuid> createdCaptionIDs;

    bool operator==(const CaptionChangeResult&) const = default;

private:
    bool m_changed;
    std::optional<Uuid> m_selectedCaptionID;
};

}
