#pragma once

#include "platform/fs/Url.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrovane {

// A canonical PCM file mapped read-only for one recognition job: the samples stay in the mapping,
// which lives as long as the object, and are never copied.
class MappedPCM {
public:
    // Throws TranscriptionEngineFailure::invalidAudio unless the URL names a regular file (not through a
    // final symbolic link, and without waiting on a FIFO or a device) of exactly 44 + 4 × frameCount
    // bytes, 1 ≤ frameCount ≤ 57,600,000, whose header is the canonical one for that count.
    MappedPCM(const Url&, std::int64_t frameCount);
    ~MappedPCM();
    MappedPCM(const MappedPCM&) = delete;
    MappedPCM& operator=(const MappedPCM&) = delete;

    std::int64_t frameCount() const { return m_frameCount; }
    std::size_t byteCount() const { return m_byteCount; }
    // The first sample lies right after the header.
    std::span<const float> samples() const;

private:
    std::int64_t m_frameCount;
    std::size_t m_byteCount;
    void* m_mapping = nullptr;
};

}
