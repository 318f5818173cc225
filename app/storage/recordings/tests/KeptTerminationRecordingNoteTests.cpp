#include "app/storage/recordings/KeptTerminationRecordingNote.h"

#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kestrovane;
namespace fs = std::filesystem;

TEST(KeptTerminationRecordingNote, TheKeptRecordingIsToldOnceAndOnlyWhileItIsStillThere)
{
    struct Case {
        const char* name;
        // What happens to the kept file before the next launch reads the note.
        bool removed;
        bool replacedByAFolder;
        bool told;
    };
    const std::vector<Case> cases {
        { "still there", false, false, true },
        { "removed meanwhile", true, false, false },
        { "a folder in its place", true, true, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        test::TemporaryDirectory folder;
        const fs::path kept = folder.path() / "Videos" / "Kestrovane" / "Demo_2027-01-02_21-27-28.mov";
        fs::create_directories(kept.parent_path());
        std::ofstream(kept) << "frames";
        {
            UserDefaults defaults(folder.path() / "standard.json");
            KeptTerminationRecordingNote::remember(kept, defaults);
        }
        if (entry.removed)
            fs::remove(kept);
        if (entry.replacedByAFolder)
            fs::create_directory(kept);
        // The next launch reads the preferences from their file.
        UserDefaults nextLaunch(folder.path() / "standard.json");
        const auto told = KeptTerminationRecordingNote::take(nextLaunch);
        EXPECT_EQ(told, entry.told ? std::optional(kept) : std::nullopt);
        EXPECT_EQ(KeptTerminationRecordingNote::take(nextLaunch), std::nullopt) << "told once";
        EXPECT_EQ(UserDefaults(folder.path() / "standard.json").stringValue(KeptTerminationRecordingNote::key), std::nullopt);
    }
}

TEST(KeptTerminationRecordingNote, TheMessageNamesTheFileAndItsFolder)
{
    EXPECT_EQ(KeptTerminationRecordingNote::message("/home/ada/Videos/Kestrovane/Demo_2027-01-02_21-27-28.mov"),
        "Kestrovane was closed while recording. The recording was kept as \u201CDemo_2027-01-02_21-27-28.mov\u201D in /home/ada/Videos/Kestrovane.");
}
