#pragma once

#include "platform/defaults/DefaultsReading.h"
#include "platform/error/Error.h"
#include "platform/fs/LeftoverTemporaryNames.h"
#include "platform/signal/Signal.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class MainExecutor;

struct DefaultsError : Error {
    using Error::Error;
};

// A named suite of user preferences, kept in one JSON file and written durably on every change.
// Safe to use from several threads. A file that cannot be read or parsed is moved aside (never
// deleted) and the suite starts empty.
class UserDefaults final : public DefaultsReading {
public:
    static constexpr const char* standardSuiteName = "standard";

    // The shared instance of a suite in the configuration folder ("standard" is the main one).
    // Throws DefaultsError for a name that is not a plain file name.
    static std::shared_ptr<UserDefaults> suite(const std::string& name);
    static std::shared_ptr<UserDefaults> standard();

    // A suite backed by the given file, for tests and tools. Change signals are delivered on the
    // given executor, else on the application's.
    explicit UserDefaults(std::filesystem::path file);
    UserDefaults(std::filesystem::path file, MainExecutor&);

    std::optional<DefaultsValue> value(std::string_view key) const override;
    std::vector<std::string> keys() const;

    // Stores and persists the value. Throws PosixError when the file cannot be written; the value
    // then stays in memory and is written with the next successful change.
    void set(const std::string& key, DefaultsValue);
    void remove(const std::string& key);

    const std::filesystem::path& file() const { return m_file; }

    // Emitted after every set() or remove(), from whatever thread, in a task on the executor: observers
    // always continue on the main thread. Connect on the main thread.
    const Signal<>& didChange() const { return *m_didChange; }

    // Every change is written to ".<suite file name>.tmp-<number>" beside the suite's file and renamed
    // over it; a process that ends in between leaves that name. These are such names of any suite.
    static LeftoverTemporaryNames leftoverWrites();
    // Removes the leftover writes in a suites folder that were last changed before the given time;
    // answers those that could not be removed. A missing folder holds none; one that cannot be read
    // throws PosixError.
    static std::vector<std::filesystem::path> removeLeftoverWrites(const std::filesystem::path& folder, FileTime olderThan);
    // Where an unreadable file found at start was moved, if one was.
    std::optional<std::filesystem::path> movedAsideFile() const { return m_movedAsideFile; }

private:
    void load();
    void persist(std::uint64_t generation);
    void announceChange();

    std::filesystem::path m_file;
    MainExecutor& m_executor;
    // Shared with the tasks that announce changes, which find it gone once this suite is.
    std::shared_ptr<Signal<>> m_didChange = std::make_shared<Signal<>>();
    std::optional<std::filesystem::path> m_movedAsideFile;

    mutable std::mutex m_stateMutex;
    std::map<std::string, DefaultsValue, std::less<>> m_values;
    std::uint64_t m_generation = 0;

    std::mutex m_writeMutex;
    std::uint64_t m_persistedGeneration = 0;
};

}
