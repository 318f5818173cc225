#include "app/storage/drafts/EditDraftPrunePlanner.h"
#include "app/storage/tests/EditDraftTestSupport.h"

#include <gtest/gtest.h>

namespace editDraftPrunePlannerTests {

using namespace kestrovane;
using test::instantAt;
using Candidate = EditDraftPrunePlanner::Candidate;
using Kind = Candidate::Kind;

namespace {

Uuid idNumber(int number)
{
    Uuid::Bytes bytes {};
    bytes[15] = static_cast<std::uint8_t>(number);
    return Uuid(bytes);
}

constexpr std::int64_t now = 100 * 24 * 3600;
constexpr std::int64_t day = 24 * 3600;

}

TEST(EditDraftPrunePlanner, ChoosesByKindAgeCountAndSize)
{
    EditDraftLimits limits = EditDraftLimits::production();
    auto cutoff = now - 30 * day;
    struct Case {
        const char* name;
        std::vector<Candidate> candidates;
        std::vector<int> protectedNumbers;
        EditDraftLimits limits;
        std::vector<int> removed;
    };
    auto restorable = [](int number, std::int64_t writtenAt, std::int64_t size = 1) { return Candidate { idNumber(number), Kind::restorable, instantAt(writtenAt), size }; };
    std::vector<Candidate> twelve;
    for (int number = 1; number <= 12; ++number)
        twelve.push_back(restorable(number, now - 1000 + number));
    EditDraftLimits smallTotal = limits;
    smallTotal.maximumTotalBytes = 25;

    std::vector<Case> cases {
        { "no candidates", {}, {}, limits, {} },
        { "restorable exactly at the cutoff is kept", { restorable(1, cutoff) }, {}, limits, {} },
        { "restorable a moment before the cutoff is removed", { Candidate { idNumber(1), Kind::restorable, instantAt(cutoff, -1), 1 } }, {}, limits, { 1 } },
        { "unprotected incomplete a second old is removed", { Candidate { idNumber(1), Kind::incomplete, instantAt(now - 1), 1 } }, {}, limits, { 1 } },
        { "protected incomplete is kept", { Candidate { idNumber(1), Kind::incomplete, instantAt(now - 1), 1 } }, { 1 }, limits, {} },
        { "newer 100 days old is kept and its size does not count",
            { Candidate { idNumber(1), Kind::newer, instantAt(0), 1000 }, restorable(2, now, 20) }, {}, smallTotal, {} },
        { "twelve restorable: the two oldest go", twelve, {}, limits, { 1, 2 } },
        { "eleven oldest protected: only the newest goes", twelve, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, limits, { 12 } },
        { "same time: incomplete before expired restorable",
            { restorable(1, now - 40 * day), Candidate { idNumber(2), Kind::incomplete, instantAt(now - 40 * day), 1 } }, {}, limits, { 2, 1 } },
        { "over size: newer quarantined first, then oldest restorable",
            { restorable(1, now - 300, 10), restorable(2, now - 200, 10), restorable(3, now - 100, 10),
                Candidate { idNumber(4), Kind::quarantined, instantAt(now - 10), 10 } },
            {}, smallTotal, { 4, 1 } },
        { "protected drafts are never chosen even over the limits",
            { restorable(1, now - 300, 100), Candidate { idNumber(2), Kind::quarantined, instantAt(now), 100 } }, { 1, 2 }, smallTotal, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::unordered_set<Uuid> protecting;
        for (int number : testCase.protectedNumbers)
            protecting.insert(idNumber(number));
        std::vector<Uuid> expected;
        for (int number : testCase.removed)
            expected.push_back(idNumber(number));
        EXPECT_EQ(EditDraftPrunePlanner::draftsToRemove(testCase.candidates, instantAt(now), protecting, testCase.limits), expected);
    }
}

TEST(EditDraftPrunePlanner, ProductionLimits)
{
    EXPECT_EQ(EditDraftLimits::production(), (EditDraftLimits { 67'108'864, 10, 268'435'456, 2'592'000 }));
}

}
