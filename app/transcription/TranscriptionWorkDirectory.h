#pragma once

#include <filesystem>
#include <mutex>
#include <string>

namespace kestrovane {

// A private folder (mode 0700) made fresh for one piece of transcription work, owned by this object:
// cleanup() removes it with everything inside once, and so does the destructor if nobody did. A
// removal that fails is left at that; the folder lies under the temporary folder, which the system
// clears. Any thread.
class TranscriptionWorkDirectory {
public:
    // Makes the folder inside parent, by default "$TMPDIR" (else "/tmp"). Throws PosixError.
    explicit TranscriptionWorkDirectory(const std::filesystem::path& parent);
    TranscriptionWorkDirectory();
    ~TranscriptionWorkDirectory();
    TranscriptionWorkDirectory(const TranscriptionWorkDirectory&) = delete;
    TranscriptionWorkDirectory& operator=(const TranscriptionWorkDirectory&) = delete;

    static constexpr const char* namePrefix = "KestrovaneTranscription-";

    const std::filesystem::path& path() const { return m_path; }

    void cleanup();
    bool isCleaned() const;

private:
    std::filesystem::path m_path;
    mutable std::mutex m_lock;
    bool m_cleaned = false;
};

}
