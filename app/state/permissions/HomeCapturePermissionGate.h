#pragma once

#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/permissions/HomeCapturePermissionKind.h"
#include "app/state/permissions/PermissionDisplayStatus.h"

#include <vector>

namespace kestrovane {

// Whether the capture toolbar may offer capture: blocked with what is missing, still checking, or
// ready. A blocked gate lists the missing permissions in the order screen recording, accessibility,
// never empty, and its primary one is the first of them. Two gates are equal when they are the same
// case with the same primary and the same list.
class HomeCapturePermissionGate {
public:
    enum class State { blocked, checking, ready };

    static HomeCapturePermissionGate checking() { return HomeCapturePermissionGate(State::checking, {}); }
    static HomeCapturePermissionGate ready() { return HomeCapturePermissionGate(State::ready, {}); }
    // An empty list is no blocked gate: it reads as ready.
    static HomeCapturePermissionGate blocked(std::vector<HomeCapturePermissionKind> missing);

    // Ready when screen recording is granted and accessibility allowed; otherwise blocked on what is
    // not. Never checking: only the toolbar sets that, before it has read the statuses.
    static HomeCapturePermissionGate resolved(ScreenRecorderControl::PermissionStatus screenRecording, PermissionDisplayStatus accessibility);

    State state() const { return m_state; }
    bool isBlocked() const { return m_state == State::blocked; }
    // The permission to fix first; screen recording on a gate that is not blocked.
    HomeCapturePermissionKind primary() const { return m_missing.empty() ? HomeCapturePermissionKind::screenRecording : m_missing.front(); }
    const std::vector<HomeCapturePermissionKind>& missing() const { return m_missing; }

    bool operator==(const HomeCapturePermissionGate&) const = default;

private:
    HomeCapturePermissionGate(State state, std::vector<HomeCapturePermissionKind> missing)
        : m_state(state)
        , m_missing(std::move(missing))
    {
    }

    State m_state;
    std::vector<HomeCapturePermissionKind> m_missing;
};

}
