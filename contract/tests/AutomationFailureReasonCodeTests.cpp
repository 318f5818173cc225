#include "contract/AutomationFailureReasonCode.h"

#include "tests/support/CodingFailure.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace automationFailureReasonCodeTests {

using namespace kestrovane;

TEST(AutomationFailureReasonCode, ThirteenSnakeCaseCodesInOrder)
{
    std::vector<std::string_view> codes;
    for (auto code : allCases<AutomationFailureReasonCode>())
        codes.push_back(rawValue(code));
    EXPECT_EQ(codes,
        (std::vector<std::string_view> { "recording_lifecycle_busy", "not_recording", "recorder_failed", "no_editor",
            "file_not_found", "unsupported_file_type", "open_failed", "invalid_target", "capture_failed", "edit_failed",
            "project_save_outcome_unknown", "project_not_open", "project_opening" }));
}

TEST(AutomationFailureReasonCode, ReadsOnlyExactRawValues)
{
    EXPECT_EQ(decodeEnum<AutomationFailureReasonCode>(nlohmann::json("no_editor"), {}), AutomationFailureReasonCode::noEditor);
    EXPECT_EQ(enumFromRawValue<AutomationFailureReasonCode>("noEditor"), std::nullopt);
    EXPECT_EQ(enumFromRawValue<AutomationFailureReasonCode>("NO_EDITOR"), std::nullopt);
    auto failure = codingFailure([] { decodeEnum<AutomationFailureReasonCode>(nlohmann::json("outcome_unknown"), { "code" }); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), CodingError::Kind::dataCorrupted);
    EXPECT_EQ(failure->codingPath(), (CodingPath { "code" }));
}

}
