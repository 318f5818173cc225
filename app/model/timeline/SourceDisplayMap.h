#pragma once

#include "app/model/timeline/Clip.h"

#include <vector>

namespace kestrovane {

// TimeMapping::sourceToDisplay for many source times over one clip list: built once in linear time,
// then each lookup is a binary search instead of a walk over every clip. The search holds when the
// clips' source starts and source ends each never decrease in list order (as on an edited timeline,
// gaps and overlaps included); any other list is answered by the walk itself, so the answer is always
// exactly sourceToDisplay's. The clips must outlive the map and stay unchanged while it is used.
class SourceDisplayMap {
public:
    explicit SourceDisplayMap(const std::vector<Clip>& clips);

    double displayTime(double sourceTime) const;

private:
    const std::vector<Clip>& m_clips;
    std::vector<double> m_sourceEnds;
    // The display length of the clips before each index, summed in list order as the walk sums it;
    // one entry more than there are clips.
    std::vector<double> m_displayBefore;
    bool m_searchable = true;
};

}
