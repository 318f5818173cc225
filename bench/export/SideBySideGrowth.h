#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kestrovane::bench {

// One figure of ours and of a peer doing the same work at several sizes of it (seconds of a recording,
// bytes of media), to read how each side's cost grows with the size and whether the ratio between them
// holds: a side that grows along a line has a fixed start and a cost per unit, and a middle size that
// lies off the line of the smallest and the largest shows growth faster (above) or slower (below).
struct SideBySideGrowth {
    struct Point {
        double size = 0;
        // Medians over the rounds; `ratio` is the median of the rounds' ratios, ours over the peer's.
        double ours = 0;
        double peer = 0;
        double ratio = 0;
    };

    std::string figure;
    std::string unit;
    std::string oursName;
    std::string peerName;
    std::vector<Point> points;

    // The fixed part and the part per unit of a side, through its smallest and largest sizes.
    struct Line {
        double start = 0;
        double perUnit = 0;
        double at(double size) const { return start + perUnit * size; }
    };
    Line oursLine() const;
    Line peerLine() const;

    // The ratio at the largest size over the ratio at `fromSize` (1 when it held).
    double ratioOfRatios(double fromSize) const;

    // The table of every size, each side's line and how far each size between lies off it, and the
    // ratio of ratios from `fromSize` to the largest size with how it stands against `tolerance` (0.1
    // for within 10 %; none for a side that is not meant to grow as the peer does).
    void print(std::FILE* to, double fromSize, double tolerance) const;
};

// Medians of each side's figure per round, and of the ratios round by round.
SideBySideGrowth::Point sideBySidePoint(double size, const std::vector<double>& ours, const std::vector<double>& peer);

}
