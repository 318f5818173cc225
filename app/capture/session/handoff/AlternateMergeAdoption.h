#pragma once

#include <filesystem>
#include <functional>

namespace kestrovane {

// Whether the merge wrote another file than asked, both standardized.
bool isAlternateMergeResult(const std::filesystem::path& returned, const std::filesystem::path& requested);

// A merge that wrote its movie under another name than asked: the recorder takes the written file as
// the recording. The file is held and named in the journal; if the journal cannot name it, only that
// file is rescued (the segments stay where and as they are) and the journal's failure is rethrown.
// Only once the journal names it is the requested name let go, since until then that name was what
// protected it.
void adoptAlternateMergeResult(const std::filesystem::path& merged, const std::filesystem::path& requested,
    const std::function<void()>& nameMergedInJournal, const std::function<void()>& rescueMerged);

}
