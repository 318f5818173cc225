#include "platform/desktop/DesktopEntryIndex.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <string>
#include <tuple>
#include <vector>

namespace kestrovane::desktopEntryIndexTests {
namespace {

namespace fs = std::filesystem;

struct DataFolders {
    test::TemporaryDirectory root;
    fs::path home = root / "home";
    fs::path system = root / "system";
    fs::path vendor = root / "vendor";
    fs::path bin = root / "bin";

    fs::path program(const std::string& name)
    {
        auto path = root.write("bin/" + name, "#!/bin/sh\n");
        fs::permissions(path, fs::perms::owner_all);
        return fs::canonical(path);
    }
    fs::path entry(const fs::path& data, const std::string& relative, const std::string& body)
    {
        return root.write(fs::relative(data, root.path()) / "applications" / relative, "[Desktop Entry]\n" + body);
    }
    // A relative PATH folder that does hold the program: it must not be searched all the same.
    DesktopEntryIndex index(ProgramSearch::Clock now = FileContentIdentity::coarseRealTime) const
    {
        auto relative = fs::relative(root / "relative/bin", fs::current_path()).string();
        return DesktopEntryIndex({ home, system, vendor }, relative + ":" + bin.string(), std::move(now));
    }
};

TEST(DesktopEntryIndex, FindsTheFirstApplicationThatRunsTheProgram)
{
    DataFolders folders;
    auto console = folders.program("console");
    auto editor = folders.program("editor");
    folders.entry(folders.system, "link.desktop", "Type=Link\nExec=console\n");
    folders.entry(folders.system, "editor.desktop", "Type=Application\nExec=editor\n");
    auto nested = folders.entry(folders.system, "kde/console.desktop", "Type=Application\nName=Console\nTryExec=" + console.string() + "\nExec=other\n");
    folders.entry(folders.vendor, "later.desktop", "Type=Application\nExec=console\n");

    auto found = folders.index().entryFor(console);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, nested);
    EXPECT_EQ(found->id, "kde-console.desktop");
    EXPECT_EQ(found->entry.name, "Console");
    EXPECT_EQ(folders.index().entryFor(editor)->id, "editor.desktop");
    EXPECT_FALSE(folders.index().entryFor("/bin/sh"));

    // The user's entry of the same id hides the system's, even when it names another program.
    folders.entry(folders.home, "kde/console.desktop", "Type=Application\nExec=editor\n");
    found = folders.index().entryFor(console);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "later.desktop");
    EXPECT_EQ(folders.index().entryAt(folders.home / "applications/kde/console.desktop")->id, "kde-console.desktop");
    EXPECT_FALSE(folders.index().entryAt(folders.root / "elsewhere.desktop"));
}

TEST(DesktopEntryIndex, AnEntryRunsTheProgramOnlyWhenItsProgramResolvesToThatPath)
{
    DataFolders folders;
    auto console = folders.program("console");
    auto editor = folders.program("editor");
    fs::create_symlink(console, folders.bin / "console-link");
    // The same file under another name: one inode, another canonical path.
    fs::create_hard_link(console, folders.bin / "twin");
    folders.entry(folders.system, "twin.desktop", "Type=Application\nExec=twin\n");
    folders.entry(folders.system, "editor.desktop", "Type=Application\nExec=" + editor.string() + "\n");
    auto linked = folders.entry(folders.vendor, "linked.desktop", "Type=Application\nExec=console-link --new\n");

    const std::vector<std::tuple<std::string, fs::path, std::optional<std::string>>> cases {
        { "through a link to it", console, "linked.desktop" },
        { "by its own name beside another name of the same file", fs::canonical(folders.bin / "twin"), "twin.desktop" },
        { "by an absolute path", editor, "editor.desktop" },
        { "a link is no canonical path", folders.bin / "console-link", std::nullopt },
        { "a file no entry runs", folders.program("other"), std::nullopt },
        { "a path that names nothing", folders.bin / "missing", std::nullopt },
    };
    for (const auto& [name, executable, id] : cases) {
        SCOPED_TRACE(name);
        auto found = folders.index().entryFor(executable);
        EXPECT_EQ(found ? std::optional<std::string>(found->id) : std::nullopt, id);
        if (found && found->id == "linked.desktop") {
            EXPECT_EQ(found->path, linked);
        }
    }
}

TEST(DesktopEntryIndex, ResolvesProgramsAsTheLauncherDoes)
{
    DataFolders folders;
    auto console = folders.program("console");
    fs::create_symlink(console, folders.bin / "console-link");
    fs::permissions(folders.root.write("relative/bin/tool", "#!/bin/sh\n"), fs::perms::owner_all);
    const std::vector<std::tuple<std::string, std::string, std::optional<fs::path>>> cases {
        { "name through PATH", "Exec=console -x", console },
        { "absolute path", "Exec=" + console.string(), console },
        { "link resolved to the canonical file", "Exec=console-link", console },
        { "TryExec before Exec", "TryExec=console\nExec=missing", console },
        { "relative path with a slash", "Exec=bin/console", std::nullopt },
        { "relative PATH folders are not searched", "Exec=tool", std::nullopt },
        { "missing program", "Exec=missing", std::nullopt },
        { "no program", "Name=A", std::nullopt },
    };
    for (const auto& [name, body, expected] : cases) {
        SCOPED_TRACE(name);
        DesktopEntryIndex::Found found { .path = "/x.desktop", .id = "x.desktop", .entry = *DesktopEntry::parse("[Desktop Entry]\nType=Application\n" + body), .serviceFile = std::nullopt };
        EXPECT_EQ(folders.index().programOf(found), expected);
    }
}

TEST(DesktopEntryIndex, ADBusActivatableEntryRunsItsServiceProgram)
{
    DataFolders folders;
    auto client = folders.program("console");
    auto server = folders.program("console-server");
    auto entry = folders.entry(folders.system, "org.example.Console.desktop",
        "Type=Application\nName=Console\nExec=console --window\nDBusActivatable=true\n");
    auto service = folders.root.write("vendor/dbus-1/services/org.example.Console.service",
        "[D-BUS Service]\nName=org.example.Console\nExec=" + server.string() + " --app-id org.example.Console\n");

    auto found = folders.index().entryFor(server);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, entry);
    EXPECT_EQ(found->serviceFile, service);
    EXPECT_FALSE(folders.index().entryFor(client));

    fs::remove(service);
    EXPECT_FALSE(folders.index().entryFor(server));
}

// Each lookup sees the entries and service files as they are now: one rewritten in place to the same
// size, one added and one removed since the last lookup.
TEST(DesktopEntryIndex, EachLookupSeesTheEntriesAsTheyAreNow)
{
    DataFolders folders;
    auto console = folders.program("console");
    auto monitor = folders.program("monitor");
    auto rewritten = folders.entry(folders.system, "tool.desktop", "Type=Application\nExec=console\n");
    folders.entry(folders.vendor, "org.example.Bus.desktop", "Type=Application\nExec=other\nDBusActivatable=true\n");
    const auto service = [&](const fs::path& program) {
        return folders.root.write("vendor/dbus-1/services/org.example.Bus.service", "[D-BUS Service]\nName=org.example.Bus\nExec=" + program.string() + "\n");
    };
    service(monitor);
    struct stat before {};
    ASSERT_EQ(::stat(rewritten.c_str(), &before), 0);
    // Every file's times lie long before this clock, so what was read of them is kept; each rewrite below
    // stamps its file with a later time of its own, as a rewrite in a later tick would.
    const auto index = folders.index([] { return FileContentIdentity::coarseRealTime() + 3'600'000'000'000; });
    int ticks = 0;
    const auto stamped = [&](const fs::path& file) {
        const timespec times[2] = { { .tv_sec = 1'000'000 + ++ticks, .tv_nsec = 0 }, { .tv_sec = 1'000'000 + ticks, .tv_nsec = 0 } };
        EXPECT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };

    struct Step {
        std::string change;
        std::function<void()> make;
        std::optional<std::string> consoleEntry;
        std::optional<std::string> monitorEntry;
    };
    const std::vector<Step> steps {
        { "as written", [] {}, "tool.desktop", "org.example.Bus.desktop" },
        { "the entry rewritten in place to the same size",
            [&] { stamped(folders.entry(folders.system, "tool.desktop", "Type=Application\nExec=monitor\n")); }, std::nullopt, "tool.desktop" },
        { "the service file rewritten in place to the same size", [&] { stamped(service(console)); }, "org.example.Bus.desktop", "tool.desktop" },
        { "an entry added", [&] { folders.entry(folders.home, "tool.desktop", "Type=Application\nExec=console\n"); }, "tool.desktop",
            std::nullopt },
        { "the added entry removed", [&] { fs::remove(folders.home / "applications/tool.desktop"); }, "org.example.Bus.desktop",
            "tool.desktop" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        const auto id = [&](const fs::path& program) {
            auto found = index.entryFor(program);
            return found ? std::optional(found->id) : std::nullopt;
        };
        EXPECT_EQ(id(console), step.consoleEntry);
        EXPECT_EQ(id(monitor), step.monitorEntry);
    }
    struct stat after {};
    ASSERT_EQ(::stat(rewritten.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
}

TEST(DesktopEntryIndex, EachLookupFindsTheProgramInPathAsItIsNow)
{
    DataFolders folders;
    const auto later = folders.program("tool");
    const auto earlier = folders.root / "earlier";
    const auto elsewhere = folders.root / "elsewhere";
    fs::create_directories(earlier);
    fs::create_directories(elsewhere);
    folders.entry(folders.system, "tool.desktop", "Type=Application\nExec=tool\n");
    // Every folder's times lie long before this clock, as on a desktop whose PATH folders seldom change;
    // each change below then stamps the folder with a later time of its own, as a change in a later tick would.
    const auto clock = [] { return FileContentIdentity::coarseRealTime() + 3'600'000'000'000; };
    const DesktopEntryIndex index({ folders.home, folders.system, folders.vendor }, earlier.string() + ":" + folders.bin.string(), clock);
    int ticks = 0;
    const auto stamp = [&](const fs::path& folder) {
        const timespec times[2] = { { .tv_sec = 1'000'000 + ++ticks, .tv_nsec = 0 }, { .tv_sec = 1'000'000 + ticks, .tv_nsec = 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    };
    const auto runnable = [](const fs::path& path) {
        std::ofstream(path) << "#!/bin/sh\n";
        fs::permissions(path, fs::perms::owner_all);
    };
    stamp(earlier);

    struct Step {
        std::string change;
        std::function<void()> make;
        // The program the entry runs now.
        std::optional<fs::path> runs;
    };
    const std::vector<Step> steps {
        { "only the later folder holds it", [] {}, later },
        { "the earlier folder gains it", [&] { runnable(earlier / "tool"); stamp(earlier); }, earlier / "tool" },
        { "the earlier folder loses it", [&] { fs::remove(earlier / "tool"); stamp(earlier); }, later },
        { "the earlier folder holds a link to nothing", [&] { fs::create_symlink(elsewhere / "target", earlier / "tool"); stamp(earlier); }, later },
        // The link's folder is unchanged: only its target came.
        { "the link's target appears", [&] { runnable(elsewhere / "target"); }, elsewhere / "target" },
        { "the earlier folder is gone", [&] { fs::remove_all(earlier); }, later },
        { "the later folder loses it", [&] { fs::remove(later); stamp(folders.bin); }, std::nullopt },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        for (int lookup = 0; lookup < 2; ++lookup) {
            SCOPED_TRACE(lookup == 0 ? "first lookup" : "looked up again");
            DesktopEntryIndex::Found found { .path = "/x.desktop", .id = "x.desktop", .entry = *DesktopEntry::parse("[Desktop Entry]\nType=Application\nExec=tool\n"), .serviceFile = std::nullopt };
            EXPECT_EQ(index.programOf(found), step.runs);
            for (const auto& program : { later, fs::path(earlier / "tool"), fs::path(elsewhere / "target") }) {
                const bool runsIt = step.runs && fs::exists(program) && fs::canonical(program) == *step.runs;
                EXPECT_EQ(index.entryFor(fs::weakly_canonical(program)).has_value(), runsIt) << program;
            }
        }
    }
}

// Indexes of one PATH text share its folders: each index must still search the PATH it was made of,
// however many others were made since, and a folder listed twice is searched as if at its first place.
TEST(DesktopEntryIndex, EachIndexSearchesThePathItWasMadeOf)
{
    DataFolders folders;
    const auto lacking = folders.root / "lacking";
    const auto holding = folders.root / "holding";
    fs::create_directories(lacking);
    for (const auto& folder : { holding, folders.bin }) {
        const auto tool = folders.root.write(fs::relative(folder / "tool", folders.root.path()), "#!/bin/sh\n");
        fs::permissions(tool, fs::perms::owner_all);
    }
    const auto join = [](const std::vector<fs::path>& list) {
        std::string text;
        for (const auto& folder : list)
            text += (text.empty() ? "" : ":") + folder.string();
        return text;
    };
    const std::vector<std::tuple<std::string, std::string, std::optional<fs::path>>> cases {
        { "the later folder", join({ lacking, folders.bin }), fs::canonical(folders.bin / "tool") },
        { "another PATH", join({ holding, folders.bin }), fs::canonical(holding / "tool") },
        { "the first PATH again", join({ lacking, folders.bin }), fs::canonical(folders.bin / "tool") },
        { "a folder listed twice before the one that holds it", join({ lacking, lacking, holding, folders.bin }), fs::canonical(holding / "tool") },
        { "a folder listed again after it was passed", join({ lacking, holding, lacking, folders.bin }), fs::canonical(holding / "tool") },
        { "the holding folder listed again", join({ folders.bin, lacking, folders.bin }), fs::canonical(folders.bin / "tool") },
        { "only folders that lack it", join({ lacking, lacking }), std::nullopt },
    };
    const auto programOf = [](const DesktopEntryIndex& index) {
        DesktopEntryIndex::Found found { .path = "/x.desktop", .id = "x.desktop", .entry = *DesktopEntry::parse("[Desktop Entry]\nType=Application\nExec=tool\n"), .serviceFile = std::nullopt };
        return index.programOf(found);
    };
    std::vector<DesktopEntryIndex> made;
    for (const auto& [name, searchPath, runs] : cases) {
        SCOPED_TRACE(name);
        made.emplace_back(std::vector<fs::path> { folders.system }, searchPath);
        EXPECT_EQ(programOf(made.back()), runs);
    }
    // Every index made before still answers for its own PATH.
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(std::get<0>(cases[index]) + ", asked again");
        EXPECT_EQ(programOf(made[index]), std::get<2>(cases[index]));
    }
}

TEST(DesktopEntryIndex, ReadsItsFoldersFromTheEnvironment)
{
    test::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", "/data/home").set("XDG_DATA_DIRS", "/data/a:relative:/data/b/").set("PATH", "/usr/bin");
    EXPECT_EQ(DesktopEntryIndex::fromEnvironment().dataDirectories(), (std::vector<fs::path> { "/data/home", "/data/a", "/data/b/" }));
    environment.set("XDG_DATA_HOME", "relative").unset("XDG_DATA_DIRS");
    EXPECT_EQ(DesktopEntryIndex::fromEnvironment().dataDirectories(), (std::vector<fs::path> { "/usr/local/share", "/usr/share" }));
}

}
}
