#include "app/storage/durable/DurableTemporaryOutput.h"

#include "app/storage/durable/DurableOutputFile.h"

#include <utility>

namespace kestrovane {

DurableTemporaryOutput::DurableTemporaryOutput(std::filesystem::path url, FileSystem& fileSystem, UserDefaults& defaults, RemovalFailure removalFailure)
    : m_url(std::move(url))
    , m_fileSystem(fileSystem)
    , m_defaults(defaults)
    , m_removalFailure(std::move(removalFailure))
{
}

DurableTemporaryOutput::~DurableTemporaryOutput()
{
    remove();
}

void DurableTemporaryOutput::remove() noexcept
{
    if (std::exchange(m_done, true))
        return;
    try {
        DurableOutputFile::removeTemporaryFile(m_url, m_fileSystem, m_defaults, std::nullopt);
    } catch (...) {
        if (m_removalFailure) {
            try {
                m_removalFailure(std::current_exception());
            } catch (...) {
            }
        }
    }
}

}
