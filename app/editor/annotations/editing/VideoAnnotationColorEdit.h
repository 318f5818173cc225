#pragma once

#include "app/model/annotations/Annotation.h"
#include "platform/uuid/Uuid.h"

#include <unordered_set>
#include <vector>

namespace kestrovane {

// The undo step of a continuous colour change: the step's undo and redo share it and read it when they
// run, so changes merged into the step after it was filed are what redo brings back. Main thread only.
struct VideoAnnotationColorEdit {
    std::unordered_set<Uuid> ids;
    // Before the step's first change, in project order.
    std::vector<Annotation> originals;
    // After its latest change.
    std::vector<Annotation> latest;
    // Seconds of the uptime clock.
    double lastChange = 0;
};

}
