#include "app/storage/durable/DurableTemporaryJournal.h"

#include "platform/fs/FileSystem.h"
#include "app/storage/durable/PathListAppend.h"

#include <algorithm>
#include <fcntl.h>

namespace kestrovane {

namespace {

// Only a path known to hold nothing stays out of a report; doubt keeps it in.
bool mayHoldData(const std::string& path, FileSystem& fileSystem)
{
    try {
        return fileSystem.statusAtIfPresent(AT_FDCWD, path).has_value();
    } catch (const std::exception&) {
        return true;
    }
}

}

void DurableTemporaryJournal::appendFailClosedRetainedPath(const std::optional<std::filesystem::path>& url, bool regularExport,
    SweepResult& result, FileSystem& fileSystem)
{
    if (!url || !mayHoldData(url->string(), fileSystem))
        return;
    appendOnce(result.preservedPaths, url->string());
    if (regularExport)
        appendOnce(result.regularExportRecoveryPaths, url->string());
}

void DurableTemporaryJournal::appendFailClosedRecordPaths(const Record& record, SweepResult& result, FileSystem& fileSystem)
{
    std::vector<std::string> paths;
    if (record.cleanupClaimPath)
        paths.push_back(*record.cleanupClaimPath);
    paths.push_back(record.recoveryPath.value_or(record.temporaryPath));
    paths.push_back(record.temporaryPath);
    for (const auto& path : paths) {
        if (mayHoldData(path, fileSystem))
            appendOnce(result.preservedPaths, path);
    }
}

}
