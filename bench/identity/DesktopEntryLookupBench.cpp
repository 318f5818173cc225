#include "platform/desktop/DesktopEntryIndex.h"

#include <benchmark/benchmark.h>

#include "tests/support/TemporaryDirectory.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int entryCount = 200;

// A data folder shaped like a real desktop's: 200 application entries, most naming a bare program found
// in PATH, some an absolute path, some with TryExec, a few in a vendor subfolder and a few D-Bus
// activatable ones with their service files; every program a real file. The last entry, alone in a
// second data folder so that every other entry is walked before it, runs "last-program".
struct BenchDesktop {
    kestrovane::test::TemporaryDirectory base;
    fs::path data = base / "share";
    fs::path system = base / "system";
    fs::path bin = base / "bin";
    fs::path lastProgram;
    fs::path terminalAgent;

    fs::path program(const std::string& name)
    {
        auto path = base.write("bin/" + name, "#!/bin/sh\n");
        fs::permissions(path, fs::perms::owner_all);
        return fs::canonical(path);
    }

    BenchDesktop()
    {
        terminalAgent = program("terminal-agent");
        for (int index = 0; index < entryCount; ++index) {
            const bool last = index == entryCount - 1;
            const auto name = last ? std::string("last-program") : "program-" + std::to_string(index);
            auto path = program(name);
            if (last)
                lastProgram = path;
            std::string body = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Program " + std::to_string(index)
                + "\nGenericName=Application\nComment=Does the work of program " + std::to_string(index)
                + "\nIcon=" + name + "\nTerminal=false\nCategories=Utility;Development;\nMimeType=text/plain;inode/directory;\n";
            std::string relative = name + ".desktop";
            if (index % 50 == 7) {
                // D-Bus activatable: the program is the service file's.
                body += "DBusActivatable=true\nExec=" + name + " --gapplication-service\n";
                base.write("share/dbus-1/services/" + name + ".service",
                    "[D-BUS Service]\nName=org.example." + name + "\nExec=" + path.string() + " --gapplication-service\n");
            } else if (index % 3 == 0) {
                body += "Exec=" + path.string() + " %U\n";
            } else if (index % 5 == 1) {
                body += "TryExec=" + name + "\nExec=" + name + " --new-window %U\n";
            } else {
                body += "Exec=" + name + " %U\n";
            }
            for (const char* locale : { "de", "fr", "ja", "pt_BR" })
                body += std::string("Name[") + locale + "]=Program " + std::to_string(index) + "\n";
            body += "\n[Desktop Action new-window]\nName=New Window\nExec=" + name + " --new-window\n";
            if (index % 40 == 3 && !last)
                relative = "vendor/" + relative;
            base.write((last ? "system/applications/" : "share/applications/") + relative, body);
        }
        // A desktop's PATH folders were last changed long ago: wait until this one's times count as settled.
        std::this_thread::sleep_for(std::chrono::nanoseconds(kestrovane::FileContentIdentity::settledNanoseconds) + std::chrono::milliseconds(100));
    }

    kestrovane::DesktopEntryIndex index() const { return kestrovane::DesktopEntryIndex({ data, system }, "/usr/local/bin:" + bin.string() + ":/usr/bin"); }
    // The PATH a desktop session is given (Debian's and Ubuntu's, with the user's own folder first), the
    // programs' folder where /usr/bin stands.
    kestrovane::DesktopEntryIndex desktopPathIndex() const
    {
        const auto own = (base / "home/.local/bin").string();
        return kestrovane::DesktopEntryIndex({ data, system }, own + ":/usr/local/sbin:/usr/local/bin:/usr/sbin:" + bin.string() + ":/sbin:/bin:/usr/games:/usr/local/games:/snap/bin");
    }
};

BenchDesktop& desktop()
{
    static BenchDesktop fixture;
    return fixture;
}

}

// The terminal agent looked up in the index that makeIndex gives: no entry runs it, so every entry is looked at.
static void lookUpTheTerminalAgent(benchmark::State& state, kestrovane::DesktopEntryIndex (BenchDesktop::*makeIndex)() const)
{
    auto& fixture = desktop();
    for (auto _ : state) {
        auto found = (fixture.*makeIndex)().entryFor(fixture.terminalAgent);
        if (found)
            state.SkipWithError("an entry runs the terminal agent");
        benchmark::DoNotOptimize(found);
    }
}

// The common case: the peer is a terminal agent that no entry runs.
static void entryForAProgramNoEntryRuns(benchmark::State& state)
{
    lookUpTheTerminalAgent(state, &BenchDesktop::index);
}
BENCHMARK(entryForAProgramNoEntryRuns)->Unit(benchmark::kMicrosecond);

static void entryForTheProgramOfTheLastEntry(benchmark::State& state)
{
    auto& fixture = desktop();
    for (auto _ : state) {
        auto found = fixture.index().entryFor(fixture.lastProgram);
        if (!found)
            state.SkipWithError("no entry runs the last program");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(entryForTheProgramOfTheLastEntry)->Unit(benchmark::kMicrosecond);

// The same on a desktop session's PATH, where most programs are found in the fifth folder.
static void entryForAProgramNoEntryRunsOnADesktopPath(benchmark::State& state)
{
    lookUpTheTerminalAgent(state, &BenchDesktop::desktopPathIndex);
}
BENCHMARK(entryForAProgramNoEntryRunsOnADesktopPath)->Unit(benchmark::kMicrosecond);
