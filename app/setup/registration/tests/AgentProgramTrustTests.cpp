#include "app/setup/registration/AgentProgramTrust.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"

#include <elf.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::agentProgramTrustTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationMCPRegistration;

constexpr const char* codexPackage = ".local/lib/node_modules/@openai/codex";

struct Placement {
    const char* name;
    fs::path relative;
    bool codex;
    bool claude;
    bool needsRoot = false;
    bool needsAcls = false;
};

TEST(AgentProgramTrust, TheStaticCheckOfAProgramInItsPlaces)
{
    test::AgentHome fixture;
    const auto& home = fixture.home;
    fixture.place(std::string(codexPackage) + "/bin/codex");
    fixture.place(".local/share/claude/versions/2.0.0");
    fixture.place(".local/bin/codex");
    fixture.place(".local/bin/codex-beta");
    fixture.place("Downloads/codex");
    const auto linked = fixture.place(std::string(codexPackage) + "/bin/linked");
    ASSERT_EQ(::link(linked.c_str(), (home / "second-name").c_str()), 0);
    const auto foreignGroup = fixture.place(std::string(codexPackage) + "/bin/foreign-group", "/usr/bin/sleep", 0775);
    const auto foreignOwner = fixture.place(std::string(codexPackage) + "/bin/foreign-owner");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(foreignGroup.c_str(), 0, static_cast<gid_t>(test::unusedUserID())), 0);
        ASSERT_EQ(::chmod(foreignGroup.c_str(), 0775), 0);
        ASSERT_EQ(::chown(foreignOwner.c_str(), test::unusedUserID(), 0), 0);
    }
    const auto allowed = fixture.place(std::string(codexPackage) + "/bin/allowed");
    const bool aclsWork = test::setAccessList(allowed, "u::rwx,u:54321:r-x,g::r-x,m::r-x,o::r-x");
    test::writeFileAt(home / codexPackage / "bin/script", "#!/bin/sh\nexec sleep 30\n");
    ::chmod((home / codexPackage / "bin/script").c_str(), 0755);
    auto elf = test::readFile("/usr/bin/sleep");
    elf[EI_NIDENT + 2] = static_cast<char>(EM_ARM);
    elf[EI_NIDENT + 3] = 0;
    test::writeFileAt(home / codexPackage / "bin/arm", elf);
    ::chmod((home / codexPackage / "bin/arm").c_str(), 0755);
    fixture.place(std::string(codexPackage) + "/bin/plain", "/usr/bin/sleep", 0644);
    ASSERT_EQ(::mkfifo((home / codexPackage / "bin/fifo").c_str(), 0755), 0);
    fixture.place("bun-elsewhere/install/global/node_modules/@openai/codex/codex");
    fs::create_symlink(home / "bun-elsewhere", home / ".bun");
    fs::create_symlink(home / codexPackage / "bin/codex", home / ".local/bin/claude");

    const std::vector<Placement> cases {
        { "an ELF in Codex's package", std::string(codexPackage) + "/bin/codex", true, false },
        { "an ELF in Claude Code's installer folder", ".local/share/claude/versions/2.0.0", false, true },
        { "an ELF by its name in a candidate folder", ".local/bin/codex", true, false },
        { "an ELF misnamed in a candidate folder", ".local/bin/codex-beta", false, false },
        { "an ELF outside every place", "Downloads/codex", false, false },
        { "an ELF with a second hard link", std::string(codexPackage) + "/bin/linked", false, false },
        { "an ELF that another group may write", std::string(codexPackage) + "/bin/foreign-group", false, false, true },
        { "an ELF of another user", std::string(codexPackage) + "/bin/foreign-owner", false, false, true },
        { "an ELF whose access list lets another user in", std::string(codexPackage) + "/bin/allowed", false, false, false, true },
        { "a script", std::string(codexPackage) + "/bin/script", false, false },
        { "an ELF for another machine", std::string(codexPackage) + "/bin/arm", false, false },
        { "an ELF without an execute bit", std::string(codexPackage) + "/bin/plain", false, false },
        { "a FIFO", std::string(codexPackage) + "/bin/fifo", false, false },
        { "an ELF in a package reached through a linked folder", ".bun/install/global/node_modules/@openai/codex/codex", false, false },
        { "a link to a trusted ELF", ".local/bin/claude", false, false },
        { "nothing there", std::string(codexPackage) + "/bin/missing", false, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if ((testCase.needsRoot && ::geteuid() != 0) || (testCase.needsAcls && !aclsWork))
            continue;
        EXPECT_EQ(isTrustedStaticCLI(home / testCase.relative, Agent::codex), testCase.codex);
        EXPECT_EQ(isTrustedStaticCLI(home / testCase.relative, Agent::claudeCode), testCase.claude);
    }
    EXPECT_FALSE(isTrustedStaticCLI(fs::path(std::string(codexPackage) + "/bin/codex"), Agent::codex));
    EXPECT_FALSE(isTrustedStaticCLI(fs::path((home / codexPackage).string() + "/bin/codex" + std::string(1, '\0')), Agent::codex));
    // Spelt with dots, the path is standardized before it is judged.
    EXPECT_TRUE(isTrustedStaticCLI(home / ".local/bin/../bin/./codex", Agent::codex));
}

TEST(AgentProgramTrust, SpawnableExecutablesAndPinnedPaths)
{
    test::AgentHome fixture;
    const auto program = fixture.place("bin/program");
    struct stat status {};
    ASSERT_EQ(::lstat(program.c_str(), &status), 0);
    EXPECT_TRUE(isSecureSpawnExecutable(status));
    EXPECT_TRUE(pathNamesPinnedCLI(program, status));

    struct Case {
        const char* name;
        void (*change)(struct stat&);
    };
    for (const auto& testCase : std::vector<Case> {
             { "no execute bit", [](struct stat& s) { s.st_mode &= ~static_cast<mode_t>(0111); } },
             { "only the other execute bit", [](struct stat& s) { s.st_mode = (s.st_mode & ~static_cast<mode_t>(0777)) | 0641; } },
             { "other write", [](struct stat& s) { s.st_mode |= S_IWOTH; } },
             { "two links", [](struct stat& s) { s.st_nlink = 2; } },
             { "a folder", [](struct stat& s) { s.st_mode = S_IFDIR | 0755; } },
             { "another user", [](struct stat& s) { s.st_uid = s.st_uid == 0 ? 54321 : s.st_uid + 1; } },
         }) {
        SCOPED_TRACE(testCase.name);
        auto changed = status;
        testCase.change(changed);
        const bool stillSecure = std::string(testCase.name) == "only the other execute bit";
        EXPECT_EQ(isSecureSpawnExecutable(changed), stillSecure);
    }

    // Replaced under its name, or reached through a link, the path no longer names the opened file.
    const auto replacement = fixture.place("bin/replacement");
    const auto link = fixture.home / "bin/link";
    fs::create_symlink(program, link);
    EXPECT_FALSE(pathNamesPinnedCLI(link, status));
    fs::rename(replacement, program);
    EXPECT_FALSE(pathNamesPinnedCLI(program, status));
    EXPECT_FALSE(pathNamesPinnedCLI("bin/program", status));
}

}
}
