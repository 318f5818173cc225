#include "app/storage/durable/ExportOutputPathRegistry.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kestrovane;

namespace {

using Lease = ExportOutputPathRegistry::ProtectedInputLease;
using Spec = ExportOutputPathRegistry::ProtectedInputSpec;

Lease sampleLease()
{
    return { "/movies/a.mov", false, ExportOutputPathRegistry::FileIdentity { 1, 2 }, Uuid::random(), Spec::Role::input, 7 };
}

}

TEST(ExportOutputPathRegistry, ProtectedInputLeasesDifferWhenAnyFieldDiffers)
{
    struct Case {
        std::string name;
        std::function<void(Lease&)> change;
    };
    std::vector<Case> cases {
        { "canonical path", [](Lease& lease) { lease.canonicalPath += "x"; } },
        { "descendants", [](Lease& lease) { lease.protectsDescendants = true; } },
        { "identity", [](Lease& lease) { lease.fileIdentity->inode = 3; } },
        { "no identity", [](Lease& lease) { lease.fileIdentity.reset(); } },
        { "queue", [](Lease& lease) { lease.projectSaveQueueID = Uuid::random(); } },
        { "no queue", [](Lease& lease) { lease.projectSaveQueueID.reset(); } },
        { "role", [](Lease& lease) { lease.role = Spec::Role::projectBundle; } },
        { "generation", [](Lease& lease) { ++lease.generation; } },
    };
    auto base = sampleLease();
    EXPECT_EQ(base, Lease(base));
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto changed = base;
        testCase.change(changed);
        EXPECT_NE(changed, base);
    }
}

TEST(ExportOutputPathRegistry, EqualProtectedInputSpecsHashAlike)
{
    auto queue = Uuid::random();
    Spec first { Url::fileUrl("/movies/a.mov"), true, queue, Spec::Role::projectBundle };
    Spec second { Url::fileUrl("/movies/a.mov"), true, queue, Spec::Role::projectBundle };
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::hash<Spec> {}(first), std::hash<Spec> {}(second));
    second.role = Spec::Role::input;
    EXPECT_NE(first, second);
}
