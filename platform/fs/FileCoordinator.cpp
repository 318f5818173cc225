#include "platform/fs/FileCoordinator.h"

#include "platform/fs/FileError.h"
#include "platform/fs/PathResolution.h"

#include <cassert>
#include <condition_variable>
#include <mutex>
#include <set>

namespace kestrovane {

namespace {

struct CoordinatedItems {
    std::mutex mutex;
    std::condition_variable released;
    std::set<std::string> held;
};

CoordinatedItems& coordinatedItems()
{
    static CoordinatedItems items;
    return items;
}

// The items this thread holds, to tell a nested coordination from an ordinary wait for another thread.
thread_local std::set<std::string> heldByThisThread;

class HeldItem {
public:
    explicit HeldItem(std::string key)
        : m_key(std::move(key))
    {
        auto& items = coordinatedItems();
        std::unique_lock lock(items.mutex);
        items.released.wait(lock, [&] { return !items.held.contains(m_key); });
        items.held.insert(m_key);
        heldByThisThread.insert(m_key);
    }
    ~HeldItem()
    {
        auto& items = coordinatedItems();
        {
            std::lock_guard lock(items.mutex);
            items.held.erase(m_key);
            heldByThisThread.erase(m_key);
        }
        items.released.notify_all();
    }
    HeldItem(const HeldItem&) = delete;
    HeldItem& operator=(const HeldItem&) = delete;

private:
    std::string m_key;
};

}

std::string FileCoordinator::canonicalKey(const std::filesystem::path& url)
{
    auto absolute = url.is_absolute() ? url : std::filesystem::absolute(url);
    auto normal = absolute.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    auto parent = resolveSymbolicLinks(normal.parent_path().string());
    return (std::filesystem::path(parent).lexically_normal() / normal.filename()).string();
}

void FileCoordinator::coordinateWritingForReplacing(const std::filesystem::path& url, const Accessor& accessor)
{
    auto key = canonicalKey(url);
    if (heldByThisThread.contains(key)) {
        assert(!"an item is coordinated again from inside its own accessor");
        throw FileError(FileError::Code::fileWriteUnknown, "nested file coordination of " + key);
    }
    HeldItem held(std::move(key));
    accessor(url);
}

}
