#include "bench/export/SideBySideGrowth.h"

#include "bench/export/SeparateProcessCase.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kestrovane::bench {

namespace {

SideBySideGrowth::Line lineThrough(const std::vector<SideBySideGrowth::Point>& points, double SideBySideGrowth::Point::*side)
{
    if (points.size() < 2 || points.back().size == points.front().size)
        throw std::invalid_argument("a line needs two sizes");
    const auto& first = points.front();
    const auto& last = points.back();
    SideBySideGrowth::Line line;
    line.perUnit = (last.*side - first.*side) / (last.size - first.size);
    line.start = first.*side - line.perUnit * first.size;
    return line;
}

std::string offTheLine(const SideBySideGrowth::Line& line, double measured, double size)
{
    const double expected = line.at(size);
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f %%", expected != 0 ? 100 * (measured / expected - 1) : 0.0);
    return text;
}

}

SideBySideGrowth::Line SideBySideGrowth::oursLine() const
{
    return lineThrough(points, &Point::ours);
}

SideBySideGrowth::Line SideBySideGrowth::peerLine() const
{
    return lineThrough(points, &Point::peer);
}

double SideBySideGrowth::ratioOfRatios(double fromSize) const
{
    const auto from = std::find_if(points.begin(), points.end(), [&](const Point& point) { return point.size == fromSize; });
    if (from == points.end() || from->ratio == 0)
        throw std::invalid_argument("no ratio at the size to compare from");
    return points.back().ratio / from->ratio;
}

void SideBySideGrowth::print(std::FILE* to, double fromSize, double tolerance) const
{
    const Line ours = oursLine();
    const Line peer = peerLine();
    std::fprintf(to, "\n%s by size (%s)\n%10s %14s %14s %12s %14s %14s\n", figure.c_str(), unit.c_str(), "size", oursName.c_str(),
        peerName.c_str(), "ours/peer", "ours off line", "peer off line");
    for (const auto& point : points)
        std::fprintf(to, "%10g %14.4g %14.4g %12.4f %14s %14s\n", point.size, point.ours, point.peer, point.ratio,
            offTheLine(ours, point.ours, point.size).c_str(), offTheLine(peer, point.peer, point.size).c_str());
    std::fprintf(to, "line of %s: %.4g + %.4g per %s\nline of %s: %.4g + %.4g per %s\n", oursName.c_str(), ours.start, ours.perUnit,
        unit.c_str(), peerName.c_str(), peer.start, peer.perUnit, unit.c_str());
    const double change = ratioOfRatios(fromSize);
    std::fprintf(to, "ours/peer at %g %s over ours/peer at %g %s: %.4f", points.back().size, unit.c_str(), fromSize, unit.c_str(), change);
    if (tolerance > 0)
        std::fprintf(to, " (%s %g %%)", std::abs(change - 1) <= tolerance ? "within" : "NOT within", 100 * tolerance);
    std::fprintf(to, "\n");
}

SideBySideGrowth::Point sideBySidePoint(double size, const std::vector<double>& ours, const std::vector<double>& peer)
{
    return { size, median(ours), median(peer), medianRatio(ours, peer) };
}

}
