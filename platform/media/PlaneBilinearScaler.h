#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrovane {

// Resizes one plane of 8-bit samples (the luma or a chroma plane of a picture) with the bilinear
// filter of FFmpeg's scaler: a tent one source sample wide on each side of a target sample's centre,
// widened by the scale where the plane shrinks, so that every source sample counts; sample centres map
// onto sample centres, and the edge samples repeat past the edges. Each row is resized across first,
// with weights exact to 1/128 and the sums kept, then rows are blended with weights exact to 1/4096,
// rounded as the scaler's fast path rounds, so that a plane halved here is the one it gives. What to
// read and with which weights is worked out once for a pair of sizes and kept, so that the frames of a
// movie resize without allocating; one thread at a time.
class PlaneBilinearScaler {
public:
    // Whether a side of `source` samples resizes to `target` here: larger, or smaller down to half,
    // where four samples on a side hold the tent.
    static bool scales(int source, int target);

    // Writes the `targetWidth` × `targetHeight` resized samples at `target`, rows `targetStride`
    // apart, from `sourceWidth` × `sourceHeight` at `source`. False when a side does not scale.
    bool scale(const std::uint8_t* source, std::ptrdiff_t sourceStride, int sourceWidth, int sourceHeight, std::uint8_t* target,
        std::ptrdiff_t targetStride, int targetWidth, int targetHeight);

    static constexpr int taps = 4;

private:
    void prepare(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);
    // The source row resized across, from the rows kept or made now.
    const std::int16_t* resizedRow(const std::uint8_t* source, std::ptrdiff_t sourceStride, int row, bool wide);

    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    // For each target row, its four source rows and their weights in 4096ths.
    std::vector<std::array<int, taps>> m_rows;
    std::vector<std::array<std::int16_t, taps>> m_rowWeights;
    // For each run of four target columns, where its source samples start, which four of them each
    // column takes and with what weights in 128ths.
    std::vector<std::int32_t> m_groupStarts;
    std::vector<std::uint8_t> m_columns;
    std::vector<std::int8_t> m_columnWeights;
    // A source row with room on both sides for its edge samples repeated.
    std::vector<std::uint8_t> m_padded;
    // The last source rows resized across, 128 times their samples, and which rows they are: a target
    // row's four source rows are the next one's, moved on by a row or two.
    static constexpr int keptRows = 8;
    std::vector<std::int16_t> m_resized;
    std::array<int, keptRows> m_resizedRows {};
};

}
