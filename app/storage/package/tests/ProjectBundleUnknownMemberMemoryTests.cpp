#include "app/model/project/ProjectDocument.h"
#include "app/storage/package/ProjectBundleIO.h"
#include "app/storage/tests/ProjectPackageFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace projectBundleUnknownMemberMemoryTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// A member of a later release: its value is `repeated` many times over between `opening` and
// `closing`, about 200 MB in all, written in pieces so that the test never holds it whole.
struct FutureMember {
    const char* name;
    // Where it sits: the document's top level, or inside its project.
    bool inProject;
    const char* key;
    std::string opening;
    std::string repeated;
    std::size_t repeats;
    std::string closing;

    std::size_t valueSize() const { return opening.size() + repeated.size() * repeats + closing.size(); }
};

constexpr std::size_t hundredMillion = 100'000'000;

// The package's document with the member spliced in as the first member of its object, with the
// layout of the rest left as the writer made it.
void writeDocumentWith(const ProjectPackageFixture& package, const FutureMember& member)
{
    const std::string document = ProjectPackageFixture::documentText(ProjectPackageFixture::project("media/clip.mov"));
    const std::string anchor = member.inProject ? "\n  \"project\": {" : "{";
    const std::size_t at = document.find(anchor) + anchor.size();
    std::ofstream file(package.bundle() / "project.json", std::ios::binary | std::ios::trunc);
    file << document.substr(0, at) << "\n\"" << member.key << "\": " << member.opening;
    std::string piece;
    for (std::size_t index = 0; index < (1u << 16); ++index)
        piece += member.repeated;
    std::size_t left = member.repeats;
    for (; left >= (1u << 16); left -= (1u << 16))
        file << piece;
    for (; left > 0; --left)
        file << member.repeated;
    file << member.closing << "," << document.substr(at);
}

// Whether the text at `position` of `text` is the member's value, compared piece by piece.
bool holdsValueAt(const std::string& text, std::size_t position, const FutureMember& member)
{
    if (text.compare(position, member.opening.size(), member.opening) != 0)
        return false;
    position += member.opening.size();
    for (std::size_t index = 0; index < member.repeats; ++index, position += member.repeated.size()) {
        if (text.compare(position, member.repeated.size(), member.repeated) != 0)
            return false;
    }
    return text.compare(position, member.closing.size(), member.closing) == 0;
}

long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field))
            return std::stol(line.substr(std::strlen(field)));
    }
    return -1;
}

struct OpenOutcome {
    long residentGrowthKilobytes = -1;
    bool writtenBackUnchanged = false;
    char failure[256] = {};
};

// Opens the package in a child process, whose peak resident size then counts this open alone, and
// writes the document back as a save writes it.
OpenOutcome openInAChild(const ProjectPackageFixture& package, const FutureMember& member)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        OpenOutcome outcome;
        try {
            // Writing 5 starts the peak resident size again from the present size.
            std::ofstream("/proc/self/clear_refs") << "5";
            const long before = statusKilobytes("VmRSS:");
            auto document = ProjectBundleIO::load(package.bundleURL(), package.preferences());
            outcome.residentGrowthKilobytes = statusKilobytes("VmHWM:") - before;
            const std::string saved = ProjectDocument::encodeText(document);
            const std::string keyText = std::string("\"") + member.key + "\": ";
            const std::size_t found = saved.find(keyText);
            outcome.writtenBackUnchanged = found != std::string::npos && holdsValueAt(saved, found + keyText.size(), member);
        } catch (const std::exception& error) {
            std::strncpy(outcome.failure, error.what(), sizeof outcome.failure - 1);
        }
        [[maybe_unused]] auto written = ::write(channel[1], &outcome, sizeof outcome);
        ::_exit(0);
    }
    ::close(channel[1]);
    OpenOutcome outcome;
    if (::read(channel[0], &outcome, sizeof outcome) != static_cast<ssize_t>(sizeof outcome))
        std::strncpy(outcome.failure, "the child ended without an answer", sizeof outcome.failure - 1);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return outcome;
}

}

TEST(ProjectBundleUnknownMembers, AHugeMemberOfALaterReleaseCostsLittleMoreThanItsTextAndIsWrittenBackByteForByte)
{
    const std::vector<FutureMember> members = {
        { "an array of 100 million numbers in the document", false, "futureSamples", "[", "1,", hundredMillion - 1, "1]" },
        { "a 200 MB string in the project", true, "futureNotes", "\"", "abcdefghij", hundredMillion / 5, "\"" },
    };
    for (const auto& member : members) {
        SCOPED_TRACE(member.name);
        ProjectPackageFixture package;
        package.write("media/clip.mov", "recording");
        writeDocumentWith(package, member);
        const auto fileSize = std::filesystem::file_size(package.bundle() / "project.json");
        ASSERT_GT(fileSize, member.valueSize());

        const auto outcome = openInAChild(package, member);
        ASSERT_STREQ(outcome.failure, "");
        ASSERT_GE(outcome.residentGrowthKilobytes, 0);
        EXPECT_LE(static_cast<std::uintmax_t>(outcome.residentGrowthKilobytes) * 1024, 4 * fileSize)
            << outcome.residentGrowthKilobytes << " KiB for a document of " << fileSize << " bytes";
        EXPECT_TRUE(outcome.writtenBackUnchanged);
    }
}

}
