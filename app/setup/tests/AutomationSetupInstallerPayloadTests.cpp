#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/AutomationSetupInstallerPayload.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "app/setup/tests/AppBundleTrees.h"
#include "app/setup/tests/SetupFolderEntries.h"
#include "platform/paths/Paths.h"
#include "tests/support/ChildProcess.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kestrovane::automationSetupInstallerPayloadTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationSetupInstaller;

// The bytes of a PNG file's signature and a little more, which are not UTF-8.
const std::string iconBytes = std::string("\x89PNG\r\n\x1a\n\xff\xfe", 10);

std::vector<std::string> skillResourceNames()
{
    std::vector<std::string> names;
    for (const auto& resource : bundledSkillResources)
        names.push_back(std::string(resource.resourceName) + fs::path(resource.relativePath).extension().native());
    return names;
}

// The running application installed into the home folder's ".local", carrying the command and the
// instructions as shipped; Paths answers for the home folder and the tree.
struct PayloadScene {
    test::AgentHome agent;
    fs::path tree = test::makeAppBundle(agent.home / ".local");
    fs::path resources = tree / "share/kestrovane";
    std::optional<Paths::ScopedOverrides> overrides;

    PayloadScene()
    {
        for (const auto& name : skillResourceNames())
            test::writeFileAt(resources / name, name.ends_with(".png") ? iconBytes : test::shippedSetupResource(name));
        runFrom(tree);
    }
    // Moves the tree to the place below the home folder; the program still runs from where it was.
    fs::path moveTree(const std::string& relative)
    {
        const auto to = agent.home / relative;
        fs::create_directories(to.parent_path());
        fs::rename(tree, to);
        resources = to / "share/kestrovane";
        return to;
    }
    void runFrom(const fs::path& installTree)
    {
        overrides.reset();
        overrides.emplace(Paths::Overrides { .home = agent.home, .installTree = installTree });
    }
};

// "" for the payload of the scene's tree, or the failure's case.
std::string outcomeOf(const PayloadScene& scene, bool requiresStableAppLocation)
{
    try {
        const auto payload = bundledPayload(requiresStableAppLocation);
        EXPECT_EQ(payload.commandURL, fs::canonical(scene.resources / "kestrovane"));
        std::vector<std::string> paths;
        for (const auto& file : payload.skillFiles)
            paths.push_back(file.relativePath);
        EXPECT_EQ(paths, (std::vector<std::string> { "SKILL.md", "references/capture.md", "references/editing.md", "references/export.md",
                             "references/troubleshooting.md", "agents/openai.yaml", "assets/icon.png" }));
        EXPECT_EQ(payload.skillFiles.back().contents, iconBytes);
        EXPECT_EQ(payload.skillFiles.front().contents, test::shippedSetupResource("kestrovane-automation-skill.md"));
        return "";
    } catch (const Failure& failure) {
        return std::string(rawValue(failure.kind()));
    }
}

TEST(AutomationSetupInstallerPayload, TheCommandAndTheInstructionsAreTakenOnlyFromTheirPlacesInAStableTree)
{
    struct Case {
        const char* name;
        std::function<void(PayloadScene&)> arrange;
        bool requiresStableAppLocation;
        std::string outcome;
    };
    const auto asShipped = [](PayloadScene&) {};
    const std::vector<Case> cases = {
        { "as shipped", asShipped, true, "" },
        { "an instruction resource missing", [](PayloadScene& scene) { fs::remove(scene.resources / "kestrovane-automation-reference-export.md"); },
            true, "payloadMissing" },
        { "instructions that are not UTF-8",
            [](PayloadScene& scene) { test::writeFileAt(scene.resources / "kestrovane-automation-skill.md", "# Kestrovane \xff\n"); }, true,
            "payloadMissing" },
        { "an agent descriptor that is not UTF-8",
            [](PayloadScene& scene) { test::writeFileAt(scene.resources / "kestrovane-automation-openai.yaml", "name: \xc0\n"); }, true,
            "payloadMissing" },
        { "an instruction resource that is a link",
            [](PayloadScene& scene) {
                const auto file = scene.resources / "kestrovane-automation-reference-editing.md";
                fs::rename(file, scene.agent.home / "editing.md");
                fs::create_symlink(scene.agent.home / "editing.md", file);
            },
            true, "payloadMissing" },
        { "an instruction resource that is a FIFO",
            [](PayloadScene& scene) {
                const auto file = scene.resources / "kestrovane-automation-reference-capture.md";
                fs::remove(file);
                ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
            },
            true, "payloadMissing" },
        { "no command", [](PayloadScene& scene) { fs::remove(scene.resources / "kestrovane"); }, true,
            "payloadMissing" },
        { "a command that is a link out of the tree",
            [](PayloadScene& scene) {
                const auto outside = test::writeFileAt(scene.agent.home / "kestrovane", "#!/bin/sh\n");
                fs::remove(scene.resources / "kestrovane");
                fs::create_symlink(outside, scene.resources / "kestrovane");
            },
            true, "payloadMissing" },
        { "a command that is a folder",
            [](PayloadScene& scene) {
                fs::remove(scene.resources / "kestrovane");
                fs::create_directory(scene.resources / "kestrovane");
            },
            true, "payloadMissing" },
        { "a tree in the download folder",
            [](PayloadScene& scene) { scene.runFrom(scene.moveTree("Downloads/kestrovane")); },
            true, "appLocationNotStable" },
        { "a tree in the download folder, where no stable place is asked for",
            [](PayloadScene& scene) { scene.runFrom(scene.moveTree("Downloads/kestrovane")); },
            false, "" },
        { "a tree run through a link at the stable place",
            [](PayloadScene& scene) { fs::create_directory_symlink(scene.moveTree("Downloads/kestrovane"), scene.tree); },
            true, "appLocationNotStable" },
        { "a tree in an Applications folder",
            [](PayloadScene& scene) { scene.runFrom(scene.moveTree("Applications/Kestrovane.app")); },
            true, "appLocationNotStable" },
        { "a tree whose resources others may change",
            [](PayloadScene& scene) { fs::permissions(scene.resources, fs::perms(0777)); },
            true, "appLocationNotStable" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PayloadScene scene;
        testCase.arrange(scene);
        EXPECT_EQ(outcomeOf(scene, testCase.requiresStableAppLocation), testCase.outcome);
    }
}

TEST(AutomationSetupInstallerPayload, TheBuildTreeCarriesTheCommandAndTheInstructions)
{
    const auto payload = bundledPayload(false);
    EXPECT_EQ(payload.commandURL, fs::canonical(Paths::resourceDirectory() / "kestrovane"));
    EXPECT_EQ(test::readFile(payload.commandURL), test::shippedSetupResource("kestrovane"));
    EXPECT_NE(fs::status(payload.commandURL).permissions() & fs::perms::owner_exec, fs::perms::none) << "the command is a program";
    ASSERT_EQ(payload.skillFiles.size(), std::size(bundledSkillResources));
    for (std::size_t index = 0; index + 1 < payload.skillFiles.size(); ++index) {
        SCOPED_TRACE(payload.skillFiles[index].relativePath);
        EXPECT_EQ(payload.skillFiles[index].contents, test::shippedSetupResource(skillResourceNames()[index]));
    }
    EXPECT_TRUE(payload.skillFiles.back().contents.starts_with("\x89PNG\r\n\x1a\n")) << "the icon is a picture";
}

TEST(AutomationSetupInstallerPayload, TheSkillFoldersAreTheAgentsOwnInTheHomeFolder)
{
    test::AgentHome agent;
    EXPECT_EQ(skillRootURLs(), (std::vector<fs::path> { agent.home / ".claude/skills/kestrovane-automation/",
                                   agent.home / ".agents/skills/kestrovane-automation/" }));
}

TEST(AutomationSetupInstallerPayload, TheCommandWordIsBoundToTheInstalledCommandWhereTheTextRunsIt)
{
    const fs::path command = "/home/ann/.local/bin/kestrovane";
    const std::string bound = "'/home/ann/.local/bin/kestrovane'";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "a call", "run kestrovane call record", "run " + bound + " call record" },
        { "a tab before the sub-command", "kestrovane\tstatus", bound + "\tstatus" },
        { "several spaces before an option", "kestrovane   --project-id 7", bound + "   --project-id 7" },
        { "every invocation of a line", "kestrovane tools && kestrovane help capture", bound + " tools && " + bound + " help capture" },
        { "after punctuation", "(kestrovane tools) `kestrovane help`", "(" + bound + " tools) `" + bound + " help`" },
        { "a sub-command followed by punctuation", "kestrovane help.", bound + " help." },
        { "around other text", "é kestrovane call ü\n", "é " + bound + " call ü\n" },
        { "the tool's own name", "kestrovane-mcp help", "kestrovane-mcp help" },
        { "a word ending in it", "my.kestrovane help and xkestrovane tools and _kestrovane tools and -kestrovane tools",
            "my.kestrovane help and xkestrovane tools and _kestrovane tools and -kestrovane tools" },
        { "a longer word after it", "kestrovane helpdesk, kestrovane tools-list, kestrovane call_x",
            "kestrovane helpdesk, kestrovane tools-list, kestrovane call_x" },
        { "no sub-command", "the kestrovane command", "the kestrovane command" },
        { "at the end of a line", "kestrovane\nhelp", "kestrovane\nhelp" },
        { "at the end of the text", "kestrovane", "kestrovane" },
        { "spaces then a line break", "kestrovane \n help", "kestrovane \n help" },
        { "another case", "Kestrovane tools", "Kestrovane tools" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(skillContents(testCase.text, command), testCase.expected);
    }
}

// The words a POSIX shell makes of the text, each in brackets.
std::string shellWords(const std::string& text)
{
    const auto script = "for word in " + text + "; do printf '[%s]' \"$word\" >&3; done; echo >&3";
    const auto child = test::spawnReportingOnDescriptorThree({ "/bin/sh", "-c", script }, {}, 30'000);
    EXPECT_TRUE(child.pid > 0 && test::waitForChild(child.pid).finished());
    return child.firstLine;
}

TEST(AutomationSetupInstallerPayload, ACommandPathIsBoundAsOneShellWordTakenLiterally)
{
    const std::vector<std::string> commands = {
        "/home/o'brien/.local/bin/kestrovane",
        "/home/ann/My Apps/kestrovane",
        "/opt/$HOME/`id`/kestrovane",
        "/opt/back\\slash/\\1/$0/kestrovane",
        "/opt/\"quoted\"; rm -rf x/kestrovane",
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command);
        const auto bound = skillContents("kestrovane help", command);
        EXPECT_EQ(shellWords(bound), "[" + command + "][help]");
    }
}

TEST(AutomationSetupInstallerPayload, OnlyInstructionTextIsBoundAndEveryFileLandsInEachSkillFolder)
{
    const fs::path command = "/usr/local/bin/kestrovane";
    const std::vector<BundledSkillFile> files = {
        { "SKILL.md", "Run kestrovane call status.\n" },
        { "references/notes.md", "kestrovane tools \xff\n" },
        { "agents/openai.yaml", "default_prompt: \"kestrovane call status\"\n" },
        { "assets/icon.png", "kestrovane help " + iconBytes },
    };
    const std::vector<fs::path> roots = { "/home/ann/.claude/skills/kestrovane-automation/", "/home/ann/.agents/skills/kestrovane-automation/" };
    std::vector<SkillFileInstallation> expected;
    for (const auto& root : roots) {
        expected.push_back(SkillFileInstallation::text(root / "SKILL.md", "Run '/usr/local/bin/kestrovane' call status.\n"));
        expected.push_back(SkillFileInstallation::text(root / "references/notes.md", files[1].contents));
        expected.push_back(SkillFileInstallation::text(root / "agents/openai.yaml", files[2].contents));
        expected.push_back(SkillFileInstallation::text(root / "assets/icon.png", files[3].contents));
    }
    EXPECT_EQ(skillFileInstallations(files, command, roots), expected);
}

// The shipped command program in a tree, with a tool that writes its program path and arguments on
// descriptor 3.
struct LauncherScene {
    test::AgentHome agent;
    fs::path tree = test::makeAppBundle(agent.home / "Applications" / "Kestrovane.app");
    fs::path tool = test::writeFileAt(tree / "bin/kestrovane-mcp", "#!/bin/sh\nprintf '[%s]' \"$0\" \"$@\" >&3\necho >&3\n");
    fs::path commandFolder = test::AgentHome::makeFolder(agent.home / ".local" / "bin");

    LauncherScene() { fs::permissions(tool, fs::perms(0755)); }
};

TEST(AutomationSetupInstallerPayload, TheCommandRunsTheToolOfItsOwnTreeWithTheArgumentsAsGiven)
{
    struct Case {
        const char* name;
        // Places the command in the scene's command folder.
        std::function<void(const LauncherScene&)> arrange;
        bool runsTool;
    };
    const std::vector<Case> cases = {
        { "through the link",
            [](const LauncherScene& scene) { fs::create_symlink(scene.tree / "share/kestrovane/kestrovane", scene.commandFolder / "kestrovane"); },
            true },
        { "through a link into a linked tree",
            [](const LauncherScene& scene) {
                fs::create_directory_symlink(scene.tree, scene.agent.home / "Linked.app");
                fs::create_symlink(scene.agent.home / "Linked.app/share/kestrovane/kestrovane", scene.commandFolder / "kestrovane");
            },
            true },
        { "a copy outside any tree",
            [](const LauncherScene& scene) { fs::copy_file(scene.tree / "share/kestrovane/kestrovane", scene.commandFolder / "kestrovane"); },
            false },
    };
    const std::vector<std::string> arguments = { "call", "status", R"({"a b": "it's $HOME"})", "" };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LauncherScene scene;
        testCase.arrange(scene);
        // Run by its name from a shell, as an agent runs it: found on the shell's search path.
        std::vector<std::string> line { "/bin/sh", "-c", "kestrovane \"$@\"", "sh" };
        line.insert(line.end(), arguments.begin(), arguments.end());
        const auto child = test::spawnReportingOnDescriptorThree(line, { "PATH=" + scene.commandFolder.native() + ":/usr/bin:/bin" }, 30'000);
        ASSERT_GT(child.pid, 0);
        const auto end = test::waitForChild(child.pid);
        if (testCase.runsTool) {
            EXPECT_EQ(child.firstLine, "[" + fs::canonical(scene.tool).native() + "][call][status][" + arguments[2] + "][]");
            EXPECT_TRUE(end.finished());
        } else {
            EXPECT_EQ(child.firstLine, "");
            EXPECT_EQ(end.exitCode, 2);
        }
    }
}

}
}
