#include "app/model/project/ProjectDocument.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/PrivateConfiguration.h"

using namespace kestrovane;

// A package's project.json. The document has no equality of its own: two documents are the same
// when their file texts are.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& preferences = fuzz::privatePreferences();
    const std::string input(fuzz::text(data, size));
    auto document = fuzz::readOrNothing([&] { return ProjectDocument::decodeText(input, preferences); });
    if (!document)
        return 0;
    const std::string written = ProjectDocument::encodeText(*document);
    auto reread = fuzz::readOrNothing([&] { return ProjectDocument::decodeText(written, preferences); });
    fuzz::require(reread.has_value(), "a document reads back as written");
    fuzz::require(ProjectDocument::encodeText(*reread) == written, "a document reads back as written");
    return 0;
}
