#pragma once

#include "platform/fs/FileSystem.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kestrovane::test {

// The real file system, except for the calls a test chooses to fail and the status flags it adds.
class FaultInjectingFileSystem : public FileSystem {
public:
    // The next `times` calls of `call` fail with errorNumber; with a name, only calls on names
    // that contain it count. A negative `times` fails every such call from now on.
    void fail(FileCall call, int errorNumber, int times = 1, std::string nameContains = {});
    // Flags added to every status record.
    void addFlags(std::uint32_t flags);
    // Status records carry no birth time from now on, as on file systems that report none.
    void withholdBirthTimes();
    // Moves the coarse clock by the given seconds (negative: into the past).
    void shiftClock(std::int64_t seconds);
    // How many times a call was asked for (failed ones included).
    int calls(FileCall call) const;

protected:
    int injectedError(FileCall, std::string_view name) override;
    std::uint32_t injectedFlags(const FileStatus&) override;
    bool reportsBirthTimes() override;
    FileTime coarseRealTime() override;

private:
    struct Fault {
        FileCall call;
        int errorNumber;
        int remaining;
        std::string nameContains;
    };

    mutable std::mutex m_mutex;
    std::vector<Fault> m_faults;
    std::map<FileCall, int> m_calls;
    std::uint32_t m_flags = 0;
    bool m_reportsBirthTimes = true;
    std::int64_t m_clockShift = 0;
};

}
