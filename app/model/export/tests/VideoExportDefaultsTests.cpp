#include "app/model/export/VideoExportDefaults.h"
#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/ProjectTestSupport.h"

namespace videoExportDefaultsTests {

using namespace kestrovane;

namespace {

void store(UserDefaults& defaults, const std::string& text)
{
    defaults.set(VideoExportDefaultsStore::key, DefaultsData(text.begin(), text.end()));
}

std::string storedText(const UserDefaults& defaults)
{
    auto data = defaults.dataValue(VideoExportDefaultsStore::key);
    return data ? std::string(data->begin(), data->end()) : std::string();
}

}

TEST(VideoExportDefaultsStore, OnlyPresentFieldsAreWritten)
{
    TestPreferences preferences;
    ASSERT_TRUE(VideoExportDefaultsStore::save({ .resolution = ExportResolution::twoThirds }, preferences.defaults));
    EXPECT_EQ(storedText(preferences.defaults), R"({"resolution":"twoThirds"})");
    ASSERT_TRUE(VideoExportDefaultsStore::save({ ExportResolution::one, 250, -3 }, preferences.defaults));
    EXPECT_EQ(parseJson(storedText(preferences.defaults)), parseJson(R"({"resolution": "one", "videoQualityPercent": 100, "gifQualityPercent": 0})"));
    ASSERT_TRUE(VideoExportDefaultsStore::save({}, preferences.defaults));
    EXPECT_FALSE(preferences.defaults.value(VideoExportDefaultsStore::key));
    EXPECT_EQ(VideoExportDefaultsStore::load(preferences.defaults), std::nullopt);
}

TEST(VideoExportDefaultsStore, PercentagesAreClampedOnLoad)
{
    TestPreferences preferences;
    struct Case {
        const char* text;
        std::optional<StoredVideoExportDefaults> record;
    };
    const Case cases[] = {
        { R"({"videoQualityPercent": 140})", StoredVideoExportDefaults { .videoQualityPercent = 100 } },
        { R"({"videoQualityPercent": -5, "gifQualityPercent": 62.5})", StoredVideoExportDefaults { std::nullopt, 0, 62.5 } },
        { R"({"gifQualityPercent": -0.0})", StoredVideoExportDefaults { .gifQualityPercent = 0 } },
        { R"({"resolution": "0.67x", "other": true})", StoredVideoExportDefaults { .resolution = ExportResolution::twoThirds } },
        { R"({"resolution": "8k"})", StoredVideoExportDefaults { .resolution = ExportResolution::one } },
        { R"({"resolution": null})", StoredVideoExportDefaults {} },
        { "{}", StoredVideoExportDefaults {} },
        { "[]", std::nullopt },
        { "not json", std::nullopt },
        { R"({"resolution": 2})", std::nullopt },
        { R"({"videoQualityPercent": "high"})", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        store(preferences.defaults, testCase.text);
        EXPECT_EQ(VideoExportDefaultsStore::load(preferences.defaults), testCase.record);
    }
}

TEST(VideoExportDefaultsStore, ANonFiniteRecordIsNotWritten)
{
    TestPreferences preferences;
    ASSERT_TRUE(VideoExportDefaultsStore::save({ .videoQualityPercent = 40 }, preferences.defaults));
    EXPECT_FALSE(VideoExportDefaultsStore::save({ .videoQualityPercent = std::numeric_limits<double>::quiet_NaN() }, preferences.defaults));
    EXPECT_EQ(VideoExportDefaultsStore::load(preferences.defaults), (StoredVideoExportDefaults { .videoQualityPercent = 40 }));
}

TEST(VideoExportDefaultsStore, AnUnreadableStoredRecordIsKeptAside)
{
    TestPreferences preferences;
    store(preferences.defaults, "[1, 2]");
    ASSERT_TRUE(VideoExportDefaultsStore::save({ .gifQualityPercent = 30 }, preferences.defaults));
    auto keys = preferences.defaults.keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(VideoExportDefaultsStore::load(preferences.defaults), (StoredVideoExportDefaults { .gifQualityPercent = 30 }));
}

}
