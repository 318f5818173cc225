#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/AutomationSetupInstallerLegacySkills.h"
#include "app/setup/AutomationSetupInstallerOperationLock.h"
#include "app/setup/AutomationSetupInstallerPayload.h"
#include "app/setup/AutomationSetupInstallerSkillLedger.h"
#include "app/setup/AutomationSetupInstallerSnapshots.h"
#include "app/setup/AutomationSetupInstallerStandaloneRetirement.h"
#include "app/setup/tests/SkillHomeScene.h"
#include "platform/fs/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kestrovane::automationSetupInstallerStandaloneRetirementTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationSetupInstaller;
using Agent = AutomationMCPRegistration::Agent;

const std::string usersOwnNotes = "My own notes on the recorder.\n";

// A home folder of the test's own with the running application's instructions and the setup lock held,
// and the agents' standalone folders, none of them made yet.
struct RetirementScene {
    test::AgentHome agent;
    test::InterposingFileSystem fileSystem;
    SetupFileAccess access = test::strictAccounts(fileSystem);
    Payload payload = bundledPayload(false);
    fs::path command = agent.home / ".local/bin/kestrovane";
    fs::path claude = agent.home / ".claude/skills/kestrovane-automation";
    fs::path agents = agent.home / ".agents/skills/kestrovane-automation";
    fs::path codex = agent.home / ".codex/skills/kestrovane-automation";
    std::shared_ptr<OperationLockLease> lease = acquireOperationLock(std::nullopt, 0, 0.005, test::strictAccounts());

    std::vector<SkillFileInstallation> filesFor(const fs::path& root) const
    {
        return standaloneSkillFileInstallations(payload.skillFiles, command, root);
    }
    // The files setup would have written there, as it wrote them.
    void install(const fs::path& root) const
    {
        for (const auto& file : filesFor(root))
            write(file.url, file.contents);
    }
    static void write(const fs::path& path, std::string_view bytes, mode_t mode = 0600)
    {
        test::writeFileAt(path, bytes);
        fs::permissions(path, fs::perms(mode));
    }
    // A copy setup kept of the expected file: named after its digest, private.
    static fs::path preserveCopy(const fs::path& expected, std::string_view bytes)
    {
        const auto copy = expected.parent_path() / (expected.filename().native() + std::string(preservedSkillBackupInfix) + sha256(bytes));
        write(copy, bytes);
        return copy;
    }
    void recordInLedger(const fs::path& path, std::string_view bytes) const
    {
        recordInstalledSkillDigests({ SkillFileInstallation::text(path, bytes) }, agent.home, test::strictAccounts());
    }

    std::vector<fs::path> retire(Agent which) const { return retireStandaloneSkills(which, command, *lease, access); }
    bool retireOne(const fs::path& root, const std::function<void(const fs::path&)>& afterRemoval = {}) const
    {
        return retireStandaloneSkill(root, filesFor(root), agent.home, [&] { requireActiveOperationLock(*lease); }, afterRemoval, access);
    }

    static std::map<std::string, std::string> entries(const fs::path& folder) { return test::setupTreeEntries(folder); }
    // What the folder should hold once retired: its entries but the expected files; or, left in place,
    // its entries as they are now.
    std::map<std::string, std::string> expectedAfter(const fs::path& root, bool retired) const
    {
        auto left = entries(root);
        for (const auto& file : filesFor(root)) {
            if (retired)
                left.erase(file.url.lexically_relative(root).native());
        }
        return left;
    }
};

const SkillFileInstallation& fileAt(const std::vector<SkillFileInstallation>& files, std::string_view relativePath, const fs::path& root)
{
    for (const auto& file : files) {
        if (file.url == root / relativePath)
            return file;
    }
    throw std::logic_error("no such payload file");
}

TEST(AutomationSetupInstallerStandaloneRetirement, TheAgentsFoldersAreTheirOwnWithTheEarlierCodexFolderLast)
{
    test::AgentHome agent;
    EXPECT_EQ(standaloneSkillRootURLs(Agent::claudeCode), (std::vector<fs::path> { agent.home / ".claude/skills/kestrovane-automation/" }));
    EXPECT_EQ(standaloneSkillRootURLs(Agent::codex),
        (std::vector<fs::path> { agent.home / ".agents/skills/kestrovane-automation/", agent.home / ".codex/skills/kestrovane-automation/" }));

    const auto payload = bundledPayload(false);
    const auto command = agent.home / ".local/bin/kestrovane";
    std::vector<std::string> legacyFiles;
    for (const auto& file : standaloneSkillFileInstallations(payload.skillFiles, command, legacyCodexSkillRootURL()))
        legacyFiles.push_back(file.url.lexically_relative(legacyCodexSkillRootURL()).native());
    EXPECT_EQ(legacyFiles, (std::vector<std::string> { "SKILL.md", "references/capture.md", "references/editing.md", "references/export.md",
                               "references/troubleshooting.md" }));
    EXPECT_EQ(standaloneSkillFileInstallations(payload.skillFiles, command, skillRootURLs().at(1)).size(), payload.skillFiles.size());
}

TEST(AutomationSetupInstallerStandaloneRetirement, RetiresAFolderOnlyWhenEveryEntryIsProvablySetupsOwn)
{
    struct Case {
        const char* name;
        std::function<void(const RetirementScene&)> arrange;
        bool retired;
    };
    const auto inClaude = [](const std::string& name) { return [name](const RetirementScene& scene) { return scene.claude / name; }; };
    const auto skill = inClaude("SKILL.md");
    const std::vector<Case> cases {
        { "exactly the current files", [](const RetirementScene&) {}, true },
        { "a file whose bytes the ownership record holds for its path",
            [&](const RetirementScene& scene) {
                RetirementScene::write(skill(scene), "instructions an earlier setup wrote");
                scene.recordInLedger(skill(scene), "instructions an earlier setup wrote");
            },
            true },
        { "the earlier instructions bound to the system command",
            [&](const RetirementScene& scene) { RetirementScene::write(skill(scene), test::legacySkillBoundTo("/usr/local/bin/kestrovane")); }, true },
        { "a preserved copy beside a file",
            [&](const RetirementScene& scene) { RetirementScene::preserveCopy(skill(scene), "what the user had before"); }, true },
        { "a file missing with its folder", [&](const RetirementScene& scene) { fs::remove_all(scene.claude / "assets"); }, true },
        { "an extra markdown file of the user's", [&](const RetirementScene& scene) { RetirementScene::write(scene.claude / "notes.md", usersOwnNotes); },
            false },
        { "a file the user edited",
            [&](const RetirementScene& scene) { RetirementScene::write(skill(scene), usersOwnNotes); }, false },
        { "a file whose bytes the record holds for another path",
            [&](const RetirementScene& scene) {
                RetirementScene::write(skill(scene), "instructions an earlier setup wrote");
                scene.recordInLedger(scene.agents / "SKILL.md", "instructions an earlier setup wrote");
            },
            false },
        { "a current file others may read", [&](const RetirementScene& scene) { fs::permissions(skill(scene), fs::perms(0644)); }, false },
        { "a current file with a second name",
            [&](const RetirementScene& scene) { fs::create_hard_link(skill(scene), scene.agent.home / "second-name"); }, false },
        { "a copy named with a digest that is not its own",
            [&](const RetirementScene& scene) {
                RetirementScene::write(skill(scene).native() + std::string(preservedSkillBackupInfix) + sha256("other bytes"), "what the user had");
            },
            false },
        { "a preserved copy others may read",
            [&](const RetirementScene& scene) { fs::permissions(RetirementScene::preserveCopy(skill(scene), "before"), fs::perms(0644)); }, false },
        { "a link in place of a file",
            [&](const RetirementScene& scene) {
                fs::remove(skill(scene));
                fs::create_symlink(scene.agent.home / "elsewhere.md", skill(scene));
            },
            false },
        { "an unexpected folder", [&](const RetirementScene& scene) { test::AgentHome::makeFolder(scene.claude / "drafts"); }, false },
        { "a named pipe", [&](const RetirementScene& scene) { ASSERT_EQ(::mkfifo(inClaude("pipe")(scene).c_str(), 0600), 0); }, false },
        { "a name that is not UTF-8", [&](const RetirementScene& scene) { RetirementScene::write(scene.claude / "\xff\xfe.md", "bytes"); }, false },
        { "a folder of the skill others may write",
            [&](const RetirementScene& scene) { fs::permissions(scene.claude / "references", fs::perms(0777)); }, false },
        { "a skill folder that is a link to a folder",
            [&](const RetirementScene& scene) {
                fs::rename(scene.claude, scene.agent.home / "real-skill");
                fs::create_symlink(scene.agent.home / "real-skill", scene.claude);
            },
            false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RetirementScene scene;
        scene.install(scene.claude);
        testCase.arrange(scene);
        const auto expectedAfter = scene.expectedAfter(scene.claude, testCase.retired);

        const auto left = scene.retire(Agent::claudeCode);
        EXPECT_EQ(left, testCase.retired ? std::vector<fs::path> {} : std::vector<fs::path> { skillRootURLs().at(0) });
        EXPECT_EQ(RetirementScene::entries(scene.claude), expectedAfter);
    }
}

TEST(AutomationSetupInstallerStandaloneRetirement, CodexRetiresItsFolderAndTheEarlierFolderOfOnlyInstructionFiles)
{
    struct Case {
        const char* name;
        std::function<void(const RetirementScene&)> arrange;
        std::vector<std::string> left;
    };
    const std::vector<Case> cases {
        { "the earlier instructions bound to the system command",
            [](const RetirementScene& scene) { RetirementScene::write(scene.codex / "SKILL.md", test::legacySkillBoundTo("/usr/local/bin/kestrovane")); },
            {} },
        { "the earlier instructions bound to the home folder's command",
            [](const RetirementScene& scene) {
                RetirementScene::write(scene.codex / "SKILL.md", test::legacySkillBoundTo((scene.agent.home / ".local/bin/kestrovane").native()));
            },
            {} },
        { "the current instruction files",
            [](const RetirementScene& scene) { scene.install(scene.codex); }, {} },
        { "a descriptor of the payload, which the earlier folder never held",
            [](const RetirementScene& scene) {
                scene.install(scene.codex);
                const auto descriptor = fileAt(scene.filesFor(scene.agents), "agents/openai.yaml", scene.agents);
                RetirementScene::write(scene.codex / "agents/openai.yaml", descriptor.contents);
            },
            { "codex" } },
        { "the earlier instructions bound to another command",
            [](const RetirementScene& scene) { RetirementScene::write(scene.codex / "SKILL.md", test::legacySkillBoundTo("/opt/bin/kestrovane")); },
            { "codex" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RetirementScene scene;
        scene.install(scene.agents);
        testCase.arrange(scene);
        const auto expectedAgents = scene.expectedAfter(scene.agents, true);
        const auto expectedCodex = scene.expectedAfter(scene.codex, testCase.left.empty());

        std::vector<fs::path> expectedLeft;
        for (const auto& which : testCase.left)
            expectedLeft.push_back(which == "codex" ? legacyCodexSkillRootURL() : skillRootURLs().at(1));
        EXPECT_EQ(scene.retire(Agent::codex), expectedLeft);
        EXPECT_EQ(RetirementScene::entries(scene.agents), expectedAgents);
        EXPECT_EQ(RetirementScene::entries(scene.codex), expectedCodex);
    }
}

TEST(AutomationSetupInstallerStandaloneRetirement, AFolderThatDoesNotExistIsRetiredWithoutMakingAnything)
{
    RetirementScene scene;
    test::AgentHome::makeFolder(scene.agent.home / ".agents");
    EXPECT_EQ(scene.retire(Agent::claudeCode), std::vector<fs::path> {});
    EXPECT_EQ(scene.retire(Agent::codex), std::vector<fs::path> {});
    EXPECT_FALSE(fs::exists(scene.agent.home / ".claude"));
    EXPECT_FALSE(fs::exists(scene.agent.home / ".codex"));
    EXPECT_EQ(RetirementScene::entries(scene.agent.home / ".agents"), (std::map<std::string, std::string> {}));
}

TEST(AutomationSetupInstallerStandaloneRetirement, AChangeDuringTheRemovalPutsBackEverythingRemovedSoFar)
{
    const std::string editedSkill = "~/.claude/skills/kestrovane-automation/SKILL.md";
    struct Case {
        const char* name;
        // What someone else does once the first file is gone, or just before the second is moved aside.
        std::function<void(RetirementScene&)> arrange;
        std::string outcome;
        std::map<std::string, std::string> changed;
    };
    const std::vector<Case> cases {
        { "a file not yet removed is edited after the first removal",
            [](RetirementScene&) {}, "stateChanged", { { "references/capture.md", usersOwnNotes + " 384" } } },
        { "a file is edited just before it is moved aside",
            [](RetirementScene& scene) {
                scene.fileSystem.before(FileCall::renameNoReplace, "capture.md", 0,
                    [&scene] { RetirementScene::write(scene.claude / "references/capture.md", usersOwnNotes); });
            },
            "stateChanged", { { "references/capture.md", usersOwnNotes + " 384" } } },
        { "something new takes the removed file's name",
            [](RetirementScene&) {}, "writeFailed: legacy instruction rollback failed: " + editedSkill + " changed after setup; left it untouched",
            { { "SKILL.md", usersOwnNotes + " 384" } } },
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& testCase = cases[index];
        SCOPED_TRACE(testCase.name);
        RetirementScene scene;
        scene.install(scene.claude);
        testCase.arrange(scene);
        auto expected = RetirementScene::entries(scene.claude);
        for (const auto& [path, held] : testCase.changed)
            expected[path] = held;
        int removals = 0;
        const auto afterRemoval = [&](const fs::path& removed) {
            if (removals++ != 0)
                return;
            EXPECT_EQ(removed, scene.claude / "SKILL.md");
            if (index == 0)
                RetirementScene::write(scene.claude / "references/capture.md", usersOwnNotes);
            if (index == 2)
                RetirementScene::write(removed, usersOwnNotes);
        };
        EXPECT_EQ(test::setupOutcomeOf([&] { scene.retireOne(scene.claude, afterRemoval); }), testCase.outcome);
        EXPECT_EQ(RetirementScene::entries(scene.claude), expected);
    }
}

TEST(AutomationSetupInstallerStandaloneRetirement, ALeaseLostBeforeARemovalRollsBackAndStops)
{
    RetirementScene scene;
    scene.install(scene.claude);
    const auto before = RetirementScene::entries(scene.claude);
    try {
        scene.retireOne(scene.claude, [&](const fs::path&) { scene.lease->release(); });
        ADD_FAILURE() << "the retirement went on without the lock";
    } catch (const OperationLockFailure& failure) {
        EXPECT_EQ(failure, OperationLockFailure::unsafe("~/.local/state/Kestrovane/.kestrovane-automation-setup-lock-v1"));
    }
    EXPECT_EQ(RetirementScene::entries(scene.claude), before);

    // Without the lock nothing is looked at.
    EXPECT_THROW(scene.retire(Agent::claudeCode), OperationLockFailure);
    EXPECT_EQ(RetirementScene::entries(scene.claude), before);
}

TEST(AutomationSetupInstallerStandaloneRetirement, AFolderOfAtMost128EntriesIsListedAndAFullerOneIsLeftInPlace)
{
    for (const int copies : { 124, 125 }) {
        SCOPED_TRACE(copies);
        RetirementScene scene;
        scene.install(scene.claude);
        // SKILL.md and three folders, then preserved copies of SKILL.md with contents of their own.
        for (int index = 0; index < copies; ++index)
            RetirementScene::preserveCopy(scene.claude / "SKILL.md", "copy " + std::to_string(index));
        const bool fits = 4 + copies <= 128;
        const auto expected = scene.expectedAfter(scene.claude, fits);
        EXPECT_EQ(scene.retire(Agent::claudeCode).empty(), fits);
        EXPECT_EQ(RetirementScene::entries(scene.claude), expected);
    }
}

TEST(AutomationSetupInstallerStandaloneRetirement, ListsAFolderInTextOrderOrSaysItChanged)
{
    struct Case {
        const char* name;
        std::vector<std::string> names;
        // A call of the listing that fails.
        std::optional<FileCall> failing;
        std::string outcome;
        std::vector<std::string> listed;
    };
    std::vector<std::string> full;
    for (int index = 0; index < 128; ++index)
        full.push_back("entry-" + std::to_string(1000 + index));
    auto overFull = full;
    overFull.push_back("entry-2000");
    const std::vector<Case> cases {
        { "names in text order", { "b.md", "a.md", "Z.md", "references" }, std::nullopt, "", { "Z.md", "a.md", "b.md", "references" } },
        { "an empty folder", {}, std::nullopt, "", {} },
        { "128 entries", full, std::nullopt, "", full },
        { "129 entries", overFull, std::nullopt, "stateChanged", {} },
        { "a name that is not UTF-8", { "a.md", "\xc3\x28.md" }, std::nullopt, "stateChanged", {} },
        { "a folder that cannot be opened again", { "a.md" }, FileCall::open, "stateChanged", {} },
        { "a folder that cannot be read", { "a.md" }, FileCall::readDirectory, "stateChanged", {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::SkillHomeScene scene;
        for (const auto& name : testCase.names)
            scene.write(name, "bytes");
        const FileDescriptor folder(::open(scene.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(folder.get(), 0);
        if (testCase.failing)
            scene.fileSystem.fail(*testCase.failing, EIO);
        std::vector<std::string> listed;
        EXPECT_EQ(test::setupOutcomeOf([&] { listed = standaloneDirectoryNames(folder.get(), scene.fileSystem); }), testCase.outcome);
        EXPECT_EQ(listed, testCase.listed);
    }
}

TEST(AutomationSetupInstallerStandaloneRetirement, APreservedCopyIsAPrivateFileNamedAfterAnExpectedFileAndItsOwnDigest)
{
    test::SkillHomeScene scene;
    const std::set<std::string> expected { scene.at("SKILL.md").native() };
    const auto copyName = "SKILL.md" + std::string(preservedSkillBackupInfix) + sha256("kept");
    struct Case {
        const char* name;
        std::string fileName;
        std::string bytes;
        mode_t mode;
        bool preserved;
    };
    const std::vector<Case> cases {
        { "named after its digest", copyName, "kept", 0600, true },
        { "named after another digest", copyName, "changed", 0600, false },
        { "others may read it", copyName, "kept", 0644, false },
        { "named after a file not expected", "notes.md" + std::string(preservedSkillBackupInfix) + sha256("kept"), "kept", 0600, false },
        { "with more after the digest", copyName + ".old", "kept", 0600, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto path = scene.write(testCase.fileName, testCase.bytes, testCase.mode);
        EXPECT_EQ(isPreservedStandaloneSkillBackup(path, setupEntrySnapshot(path), expected), testCase.preserved);
        fs::remove(path);
    }
    fs::create_symlink(scene.at("SKILL.md"), scene.at(copyName));
    EXPECT_FALSE(isPreservedStandaloneSkillBackup(scene.at(copyName), setupEntrySnapshot(scene.at(copyName)), expected)) << "a link";
}

}
}
