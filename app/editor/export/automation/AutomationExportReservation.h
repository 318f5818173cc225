#pragma once

#include "app/editor/export/runs/ImageExportLease.h"
#include "app/editor/export/runs/VideoExportLease.h"

#include <cstdint>

namespace kestrovane {

// The export slot automation holds between its checks and its start: the run identifier proposed for
// the run and the editor's export lease, whose owner is the automation run of that identifier. Each
// reservation serves one start; an abandoned one is given back by releasing its lease.
struct AutomationVideoExportReservation {
    std::uint64_t runID = 0;
    VideoExportLease lease;

    bool operator==(const AutomationVideoExportReservation&) const = default;
};

struct AutomationImageExportReservation {
    std::uint64_t runID = 0;
    ImageExportLease lease;

    bool operator==(const AutomationImageExportReservation&) const = default;
};

}
