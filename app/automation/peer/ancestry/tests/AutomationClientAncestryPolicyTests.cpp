#include "app/automation/peer/ancestry/AutomationClientAncestryPolicy.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrovane::automationClientAncestryPolicyTests {
namespace {

using enum AutomationProcessTrust;

TEST(AutomationClientAncestryPolicy, AcceptsClientsAndIntermediatesThenOneHostThenTheRoot)
{
    struct Case {
        std::string name;
        std::vector<AutomationProcessTrust> chain;
        bool accepted;
    };
    const std::vector<Case> cases {
        { "client, host, root", { approvedClient, approvedInteractiveHost, approvedSystemRoot }, true },
        { "client-and-host, root", { approvedClientAndInteractiveHost, approvedSystemRoot }, true },
        { "intermediate, client-and-host, root", { approvedSameUserIntermediate, approvedClientAndInteractiveHost, approvedSystemRoot }, true },
        { "client, intermediates in any order, host, root",
            { approvedSameUserIntermediate, approvedClient, approvedSystemIntermediate, approvedSameUserIntermediate, approvedInteractiveHost,
                approvedSystemRoot },
            true },
        { "host, root: no client", { approvedInteractiveHost, approvedSystemRoot }, false },
        { "intermediate, host, root: no client", { approvedSameUserIntermediate, approvedInteractiveHost, approvedSystemRoot }, false },
        { "client, root: no host", { approvedClient, approvedSystemRoot }, false },
        { "client, host, intermediate, root", { approvedClient, approvedInteractiveHost, approvedSameUserIntermediate, approvedSystemRoot }, false },
        { "client, host, root, client", { approvedClient, approvedInteractiveHost, approvedSystemRoot, approvedClient }, false },
        { "empty", {}, false },
        { "root alone", { approvedSystemRoot }, false },
        { "client, host: no root", { approvedClient, approvedInteractiveHost }, false },
        { "untrusted below the host", { approvedClient, untrusted, approvedInteractiveHost, approvedSystemRoot }, false },
        { "untrusted as the host", { approvedClient, untrusted, approvedSystemRoot }, false },
        { "untrusted as the root", { approvedClient, approvedInteractiveHost, untrusted }, false },
        { "two hosts", { approvedClient, approvedInteractiveHost, approvedClientAndInteractiveHost, approvedSystemRoot }, false },
        { "a client after the host", { approvedInteractiveHost, approvedClient, approvedSystemRoot }, false },
        { "two roots", { approvedClient, approvedInteractiveHost, approvedSystemRoot, approvedSystemRoot }, false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(AutomationClientAncestryPolicy::authorizes(test.chain), test.accepted);
    }
}

}
}
