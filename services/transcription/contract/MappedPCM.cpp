#include "services/transcription/contract/MappedPCM.h"

#include "platform/fs/RegularFileOpening.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionPCMLayout.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>

namespace kestrovane {

namespace {

[[noreturn]] void invalidAudio()
{
    throw TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::invalidAudio);
}

}

MappedPCM::MappedPCM(const Url& url, std::int64_t frameCount)
    : m_frameCount(frameCount)
    , m_byteCount(0)
{
    const auto path = url.localFilePath();
    if (frameCount < 1 || frameCount > TranscriptionPCMLayout::maximumFrameCount || !path)
        invalidAudio();
    m_byteCount = TranscriptionPCMLayout::headerByteCount + static_cast<std::size_t>(frameCount) * TranscriptionPCMLayout::bytesPerFrame;
    OpenedRegularFile opened;
    try {
        opened = openRegularFile(*path, O_RDONLY);
    } catch (const RegularFileOpeningError&) {
        invalidAudio();
    }
    if (opened.status.st_size < 0 || static_cast<std::size_t>(opened.status.st_size) != m_byteCount)
        invalidAudio();
    void* mapping = ::mmap(nullptr, m_byteCount, PROT_READ, MAP_PRIVATE, opened.descriptor.get(), 0);
    if (mapping == MAP_FAILED)
        invalidAudio();
    const auto header = TranscriptionPCMLayout::header(frameCount);
    if (std::memcmp(mapping, header.data(), header.size()) != 0) {
        ::munmap(mapping, m_byteCount);
        invalidAudio();
    }
    // The descriptor closes when `opened` goes; the mapping stays.
    m_mapping = mapping;
}

MappedPCM::~MappedPCM()
{
    ::munmap(m_mapping, m_byteCount);
}

std::span<const float> MappedPCM::samples() const
{
    const auto* first = static_cast<const unsigned char*>(m_mapping) + TranscriptionPCMLayout::headerByteCount;
    return { reinterpret_cast<const float*>(first), static_cast<std::size_t>(m_frameCount) };
}

}
