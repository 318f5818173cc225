#include "app/transcription/TranscriptionWorkDirectory.h"

#include "platform/fs/FileSystem.h"
#include "platform/paths/Paths.h"

#include <system_error>

namespace kestrovane {

TranscriptionWorkDirectory::TranscriptionWorkDirectory(const std::filesystem::path& parent)
    : m_path(FileSystem::real().makeTemporaryDirectory(parent, namePrefix))
{
}

TranscriptionWorkDirectory::TranscriptionWorkDirectory()
    : TranscriptionWorkDirectory(Paths::temporaryDirectory())
{
}

TranscriptionWorkDirectory::~TranscriptionWorkDirectory()
{
    cleanup();
}

void TranscriptionWorkDirectory::cleanup()
{
    {
        std::lock_guard guard(m_lock);
        if (m_cleaned)
            return;
        m_cleaned = true;
    }
    // remove_all removes a symbolic link inside the folder, never what it points to.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

bool TranscriptionWorkDirectory::isCleaned() const
{
    std::lock_guard guard(m_lock);
    return m_cleaned;
}

}
