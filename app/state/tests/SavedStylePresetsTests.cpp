#include "app/state/SavedStylePresets.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace kestrovane::SavedStylePresetsTests {

struct SavedStylePresetsTest : ::testing::Test {
    test::TemporaryDirectory folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
    double now = 100;
    SavedStylePresets::Clock clock = [this] { return now; };

    std::vector<std::string> names(const std::vector<UserStylePreset>& presets) const
    {
        std::vector<std::string> result;
        for (const auto& preset : presets)
            result.push_back(preset.name);
        return result;
    }
};

TEST_F(SavedStylePresetsTest, NewPresetsTakeTheFirstFreeNameAndEveryChangeIsStoredWholeAndAnnounced)
{
    SavedStylePresets list(defaults, clock);
    int announced = 0;
    auto connection = list.changed().connect([&] { ++announced; });
    StylePresetSnapshot wide;
    wide.exportPreset = ExportPreset::wide16x9;

    const auto first = list.saveNew(wide);
    now = 200;
    const auto second = list.saveNew({});
    EXPECT_EQ(names(list.presets()), (std::vector<std::string> { "Style 1", "Style 2" }));
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.snapshot, wide);
    EXPECT_EQ(first.createdAt, 100);
    EXPECT_EQ(first.updatedAt, 100);

    now = 300;
    EXPECT_TRUE(list.rename(first.id, "Intro"));
    EXPECT_EQ(list.presets().front().updatedAt, 300);
    EXPECT_EQ(list.presets().front().createdAt, 100);
    EXPECT_EQ(list.saveNew({}).name, "Style 1") << "the first name is free again";
    EXPECT_TRUE(list.rename(second.id, "Intro")) << "names need not be unique";
    EXPECT_EQ(announced, 5);
    EXPECT_EQ(UserStylePresetStore::load(*defaults), list.presets());

    EXPECT_TRUE(list.remove(first.id));
    EXPECT_EQ(names(list.presets()), (std::vector<std::string> { "Intro", "Style 1" }));
    EXPECT_EQ(UserStylePresetStore::load(*defaults), list.presets());
    // A list read again is the stored one.
    EXPECT_EQ(SavedStylePresets(defaults, clock).presets(), list.presets());
}

TEST_F(SavedStylePresetsTest, APresetAlreadyGoneIsNeitherRenamedNorRemovedAndNothingIsStored)
{
    SavedStylePresets list(defaults, clock);
    const auto kept = list.saveNew({});
    int announced = 0;
    auto connection = list.changed().connect([&] { ++announced; });
    const auto gone = Uuid::random();
    EXPECT_FALSE(list.rename(gone, "Other"));
    EXPECT_FALSE(list.remove(gone));
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(names(list.presets()), std::vector<std::string> { "Style 1" });
    EXPECT_EQ(list.presets().front().id, kept.id);
}

TEST_F(SavedStylePresetsTest, AnUnreadableStoredListReadsAsEmptyAndIsKeptAsideBeforeTheFirstChange)
{
    const std::string garbage = "not a preset list";
    const DefaultsData stored(garbage.begin(), garbage.end());
    defaults->set(UserStylePresetStore::key, stored);
    SavedStylePresets list(defaults, clock);
    EXPECT_TRUE(list.presets().empty());
    EXPECT_EQ(defaults->dataValue(UserStylePresetStore::key), stored) << "reading changes nothing";
    list.saveNew({});
    EXPECT_EQ(UserStylePresetStore::load(*defaults), list.presets());
}

}
