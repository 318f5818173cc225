#include "app/recovery/notices/DurableRecoveryNoticeJournal.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFolder.h"

using namespace kestrovane;

// The journal of recovery notices shown and acknowledged, read at every start from the support folder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const auto& folder = fuzz::freshScratchFolder();
    const auto file = fuzz::writePrivateFile(folder / DurableRecoveryNoticeJournal::defaultFilename, input);
    const DurableRecoveryNoticeJournal journal(file, nullptr);
    const auto payload = fuzz::readOrNothing([&] { return journal.payload(); });
    if (!payload) {
        fuzz::require(test::readFile(file) == input, "a journal that cannot be read is left as it is");
        return 0;
    }
    // A report rewrites the journal; everything it held before stays.
    const std::string kept = folder / "kept.mov";
    if (!fuzz::readOrNothing([&] { journal.report({ kept }, 1000); return true; }))
        return 0;
    const auto after = journal.payload();
    fuzz::require(after.acknowledgements == payload->acknowledgements, "a report keeps every acknowledgement");
    const auto before = payload->reportedRecoveries.value_or(std::vector<DurableRecoveryNoticeJournal::ReportedRecovery> {});
    fuzz::require(after.reportedRecoveries && after.reportedRecoveries->size() == before.size() + 1, "a report adds one reported recovery and keeps every other");
    return 0;
}
