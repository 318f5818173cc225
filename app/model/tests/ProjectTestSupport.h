#pragma once

#include "app/model/project/Project.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"

#include <chrono>
#include <gtest/gtest.h>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <utility>

namespace kestrovane {

// Preferences in a real suite file of a temporary folder.
struct TestPreferences {
    test::TemporaryDirectory directory;
    UserDefaults defaults { directory / "preferences.json" };
};

inline Iso8601::Instant instantAt(const char* text)
{
    return *Iso8601::instant(text, Iso8601::Fraction::none);
}

inline Project makeProject(const DefaultsReading& preferences, double duration = 12.5,
    const char* source = "file:///home/me/Videos/Demo%20Take.mov")
{
    return Project(*Url::fromString(source), duration, preferences, [] { return instantAt("2024-05-01T12:03:09Z"); });
}

// The smallest project object a reader accepts.
inline nlohmann::json minimalProjectJson()
{
    return {
        { "id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" },
        { "name", "Demo" },
        { "createdAt", "2024-05-01T12:03:09Z" },
        { "updatedAt", "2024-05-01T12:03:10Z" },
        { "sourceVideoURL", "file:///home/me/Videos/Demo.mov" },
        { "clips", nlohmann::json::array({ { { "id", "0A5C7D8E-1111-4222-8333-944455556666" }, { "startTime", 0 }, { "endTime", 10 },
                       { "sourceStart", 0 }, { "sourceEnd", 10 } } }) },
        { "canvasBackground", { { "r", 0 }, { "g", 0 }, { "b", 0 } } },
    };
}

// The smallest project object with the given members added or replaced.
inline nlohmann::json minimalProjectJsonWith(std::initializer_list<std::pair<const char*, nlohmann::json>> members)
{
    auto value = minimalProjectJson();
    for (const auto& [key, member] : members)
        value[key] = member;
    return value;
}

}
