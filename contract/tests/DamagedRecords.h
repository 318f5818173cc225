#pragma once

#include "tests/support/CodingFailure.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

namespace kestrovane {

// One way to spoil an intact record, and the coding error a strict reader must answer with.
struct DamagedRecord {
    const char* name;
    std::function<void(nlohmann::json&)> damage;
    CodingError::Kind kind;
    CodingPath path;
};

inline void expectDamageRefused(const nlohmann::json& intact, const std::vector<DamagedRecord>& cases,
    const std::function<void(const nlohmann::json&)>& read)
{
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto json = intact;
        testCase.damage(json);
        auto failure = codingFailure([&] { read(json); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), testCase.kind);
        EXPECT_EQ(failure->codingPath(), testCase.path);
    }
}

}
