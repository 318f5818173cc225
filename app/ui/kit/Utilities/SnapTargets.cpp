#include "app/ui/kit/Utilities/SnapTargets.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kestrovane {

namespace {

bool isSkipped(std::size_t position, SnapTargets::Skip skip) { return position - skip.first < skip.count; }

}

SnapTargets::SnapTargets(std::span<const double> targetsInOrder)
{
    m_entries.reserve(targetsInOrder.size());
    for (std::size_t position = 0; position < targetsInOrder.size(); ++position)
        if (std::isfinite(targetsInOrder[position]))
            m_entries.push_back({ targetsInOrder[position], position });
    std::sort(m_entries.begin(), m_entries.end(),
        [](const Entry& a, const Entry& b) { return a.value < b.value || (a.value == b.value && a.position < b.position); });
}

SnapTargets::Iterator SnapTargets::firstKeptOf(double value, Skip skip) const
{
    auto entry = std::lower_bound(m_entries.begin(), m_entries.end(), value, [](const Entry& e, double v) { return e.value < v; });
    while (entry != m_entries.end() && entry->value == value && isSkipped(entry->position, skip))
        ++entry;
    return entry != m_entries.end() && entry->value == value ? entry : m_entries.end();
}

SnapEngine::Result SnapTargets::snap(double time, double threshold, Skip skip) const
{
    if (std::isnan(time) || !(threshold > 0))
        return { time, std::nullopt };
    const auto split = std::lower_bound(m_entries.begin(), m_entries.end(), time, [](const Entry& e, double v) { return e.value < v; });
    // The nearest kept target at or above the time: the first kept entry from the split on, which is
    // also the first given of its value, since entries of one value are in the order given.
    auto above = split;
    while (above != m_entries.end() && isSkipped(above->position, skip))
        ++above;
    // The nearest kept value below, then the first given of that value.
    auto below = m_entries.end();
    for (auto entry = split; entry != m_entries.begin();) {
        --entry;
        if (!isSkipped(entry->position, skip)) {
            below = firstKeptOf(entry->value, skip);
            break;
        }
    }
    std::optional<Entry> chosen;
    double best = threshold;
    for (const auto candidate : { above, below }) {
        if (candidate == m_entries.end())
            continue;
        const double distance = std::fabs(time - candidate->value);
        if (distance < best || (chosen && distance == best && candidate->position < chosen->position)) {
            best = distance;
            chosen = *candidate;
        }
    }
    if (chosen)
        return { chosen->value, chosen->value };
    return { time, std::nullopt };
}

}
