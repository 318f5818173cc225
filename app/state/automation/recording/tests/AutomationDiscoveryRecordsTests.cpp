#include "app/state/automation/recording/AutomationRecordingTargets.h"
#include "app/state/automation/recording/AutomationStatusDetails.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace kestrovane::automationDiscoveryRecordsTests {

using namespace kestrovane;
using json = nlohmann::json;

namespace {

using Details = AutomationStatusDetails;
using Targets = AutomationRecordingTargets;

const Targets sampleTargets {
    { { 1, "Main Screen", true, { 0, 0, 1440, 900 } }, { 2, "Screen 2", false, { 1440, -100.5, 1920, 1080 } } },
    { { 7, "Mail", "Inbox", { 10, 20, 300, 200 }, 1u, true }, { 8, "unknown", std::nullopt, { 0, 0, 90, 90 }, std::nullopt, false } },
    4,
    { 1, 2, 1 },
};

template<typename Decode>
std::optional<CodingError::Kind> decodingFailure(const json& value, Decode decode)
{
    try {
        decode(value);
        return std::nullopt;
    } catch (const CodingError& error) {
        return error.kind();
    }
}

}

TEST(AutomationDiscoveryRecords, StatusDetailsWriteEveryKeyAndReadTheirOwnForm)
{
    const Details unknown { "unknown", {} };
    EXPECT_EQ(unknown.encoded(),
        (json { { "version", "unknown" }, { "permissions", { { "screenRecording", "unknown" }, { "accessibility", false }, { "microphone", "unknown" } } } }));
    for (const auto screen : allCases<Details::PermissionState>()) {
        for (const auto microphone : allCases<Details::MicrophonePermissionState>()) {
            const Details details { "2.4.1", { screen, true, microphone } };
            SCOPED_TRACE(details.encoded().dump());
            EXPECT_EQ(Details::decoded(details.encoded()), details);
        }
    }
    const Details notDetermined { "1", { Details::PermissionState::granted, true, Details::MicrophonePermissionState::notDetermined } };
    EXPECT_EQ(notDetermined.encoded()["permissions"]["microphone"], "notDetermined");
}

TEST(AutomationDiscoveryRecords, StatusDetailsRefuseMissingKeysAndUnlistedStates)
{
    const json valid = Details { "2.4.1", {} }.encoded();
    struct Case {
        const char* name;
        json value;
        CodingError::Kind kind;
    };
    auto without = [&](const char* key) {
        auto value = valid;
        value.erase(key);
        return value;
    };
    auto withPermission = [&](const char* key, json member) {
        auto value = valid;
        if (member.is_null())
            value["permissions"].erase(key);
        else
            value["permissions"][key] = member;
        return value;
    };
    const Case cases[] = {
        { "no version", without("version"), CodingError::Kind::keyNotFound },
        { "no permissions", without("permissions"), CodingError::Kind::keyNotFound },
        { "no microphone", withPermission("microphone", nullptr), CodingError::Kind::keyNotFound },
        { "a screen state outside the list", withPermission("screenRecording", "notDetermined"), CodingError::Kind::dataCorrupted },
        { "a microphone state in another case", withPermission("microphone", "Granted"), CodingError::Kind::dataCorrupted },
        { "accessibility as text", withPermission("accessibility", "true"), CodingError::Kind::typeMismatch },
        { "not an object", json::array(), CodingError::Kind::typeMismatch },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(decodingFailure(testCase.value, [](const json& value) { return Details::decoded(value); }), testCase.kind);
    }
}

TEST(AutomationDiscoveryRecords, TargetsLeaveOutOnlyAbsentTitlesAndDisplaysAndReadTheirOwnForm)
{
    const auto encoded = sampleTargets.encoded();
    EXPECT_EQ(encoded["displays"][1], (json { { "id", 2 }, { "name", "Screen 2" }, { "isMain", false },
                                          { "frame", { { "x", 1440 }, { "y", -100.5 }, { "width", 1920 }, { "height", 1080 } } } }));
    EXPECT_EQ(encoded["windows"][0], (json { { "windowID", 7 }, { "app", "Mail" }, { "title", "Inbox" },
                                         { "frame", { { "x", 10 }, { "y", 20 }, { "width", 300 }, { "height", 200 } } }, { "displayID", 1 }, { "onScreen", true } }));
    EXPECT_EQ(encoded["windows"][1], (json { { "windowID", 8 }, { "app", "unknown" }, { "frame", { { "x", 0 }, { "y", 0 }, { "width", 90 }, { "height", 90 } } },
                                         { "onScreen", false } }));
    EXPECT_EQ(encoded["windowsOmitted"], 4);
    EXPECT_EQ(encoded["windowsOmittedBy"], (json { { "minSize", 1 }, { "onScreenOnly", 2 }, { "app", 1 } }));
    EXPECT_EQ(Targets::decoded(encoded), sampleTargets);
    const Targets empty;
    EXPECT_EQ(Targets::decoded(empty.encoded()), empty);

    const AutomationTargetFilter filter { true, "Mail", 0 };
    EXPECT_EQ(filter.encoded(), (json { { "onScreenOnly", true }, { "app", "Mail" }, { "minSize", 0 } }));
    EXPECT_EQ(AutomationTargetFilter::decoded(filter.encoded()), filter);
    const AutomationTargetFilter defaults;
    EXPECT_EQ(AutomationTargetFilter::decoded(defaults.encoded()), defaults);
}

TEST(AutomationDiscoveryRecords, TargetsRefuseMissingKeysWrongTypesAndUnwritableFrames)
{
    const json valid = sampleTargets.encoded();
    auto changed = [&](const std::function<void(json&)>& change) {
        auto value = valid;
        change(value);
        return value;
    };
    struct Case {
        const char* name;
        json value;
        CodingError::Kind kind;
    };
    const Case cases[] = {
        { "no windows", changed([](json& v) { v.erase("windows"); }), CodingError::Kind::keyNotFound },
        { "no breakdown", changed([](json& v) { v.erase("windowsOmittedBy"); }), CodingError::Kind::keyNotFound },
        { "a breakdown without app", changed([](json& v) { v["windowsOmittedBy"].erase("app"); }), CodingError::Kind::keyNotFound },
        { "a display without frame", changed([](json& v) { v["displays"][0].erase("frame"); }), CodingError::Kind::keyNotFound },
        { "a frame without height", changed([](json& v) { v["windows"][0]["frame"].erase("height"); }), CodingError::Kind::keyNotFound },
        { "a window without onScreen", changed([](json& v) { v["windows"][1].erase("onScreen"); }), CodingError::Kind::keyNotFound },
        { "a window identifier past 32 bits", changed([](json& v) { v["windows"][0]["windowID"] = 1ll << 32; }), CodingError::Kind::dataCorrupted },
        { "a display identifier as text", changed([](json& v) { v["displays"][0]["id"] = "1"; }), CodingError::Kind::typeMismatch },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(decodingFailure(testCase.value, [](const json& value) { return Targets::decoded(value); }), testCase.kind);
    }
    auto unwritable = sampleTargets;
    unwritable.windows[0].frame.width = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(unwritable.encoded(), CodingError);
}

}
