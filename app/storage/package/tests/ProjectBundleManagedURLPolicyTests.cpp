#include "app/storage/package/ProjectBundleManagedURLPolicy.h"

#include "app/storage/tests/ProjectBundleTestSupport.h"

#include <unordered_set>

namespace projectBundleManagedURLPolicyTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Reference = ProjectBundleManagedURLPolicy::Reference;

TEST(ProjectBundleManagedURLPolicy, AcceptsOnlyOneFileDirectlyInTheExpectedDirectory)
{
    struct Case {
        const char* name;
        std::string url;
        std::string expectedDirectory;
        std::optional<std::string> fileName; // none: rejected
    };
    const std::vector<Case> cases {
        { "relative", "media/clip.mov", "media", "clip.mov" },
        { "relative under another directory", "media/clip.mov", "backgrounds", std::nullopt },
        { "relative background", "backgrounds/sky.png", "backgrounds", "sky.png" },
        { "directory only", "media/", "media", std::nullopt },
        { "bare name", "clip.mov", "media", std::nullopt },
        { "nested", "media/sub/clip.mov", "media", std::nullopt },
        { "doubled slash", "media//clip.mov", "media", std::nullopt },
        { "encoded slash", "media/a%2Fb.mov", "media", std::nullopt },
        { "encoded dot dot", "media/%2E%2E", "media", std::nullopt },
        { "encoded dot", "media/%2E", "media", std::nullopt },
        { "encoded space", "media/clip%20one.mov", "media", "clip one.mov" },
        { "encoded NUL", "media/x%00y.png", "media", std::nullopt },
        { "encoded backslash", "media/a%5Cb.mov", "media", std::nullopt },
        { "leading slash", "/media/clip.mov", "media", std::nullopt },
        { "relative with query", "media/clip.mov?x", "media", std::nullopt },
        { "relative with fragment", "media/clip.mov#x", "media", std::nullopt },
        { "network path", "//host/media/clip.mov", "media", std::nullopt },
        { "other scheme", "https://example.com/media/clip.mov", "media", std::nullopt },
        { "file URL", "file:///home/ann/P.kestrovane/media/clip.mov", "media", "clip.mov" },
        { "file URL with localhost", "file://localhost/home/ann/P.kestrovane/media/clip.mov", "media", "clip.mov" },
        { "file URL with another host", "file://server/home/ann/P.kestrovane/media/clip.mov", "media", std::nullopt },
        { "file URL with query", "file:///home/ann/P.kestrovane/media/clip.mov?a=1", "media", std::nullopt },
        { "file URL with fragment", "file:///home/ann/P.kestrovane/media/clip.mov#t", "media", std::nullopt },
        { "file URL ending in a slash", "file:///home/ann/P.kestrovane/media/clip.mov/", "media", std::nullopt },
        { "file URL of one segment", "file:///clip.mov", "media", std::nullopt },
        { "file URL under another parent", "file:///home/ann/P.kestrovane/backgrounds/clip.mov", "media", std::nullopt },
        { "file URL with a backslash in a parent", "file:///home/a%5Cb/P.kestrovane/media/clip.mov", "media", std::nullopt },
        { "file URL with an encoded name", "file:///p/media/caf%C3%A9%20b.mov", "media", "caf\xC3\xA9 b.mov" },
        { "file URL with a dot dot name", "file:///p/media/..", "media", std::nullopt },
        { "file URL whose media is the package", "file:///media/clip.mov", "media", "clip.mov" },
        { "rootless file URL", "file:media/clip.mov", "media", std::nullopt },
        { "rootless file URL under a folder", "file:home/ann/P.kestrovane/media/clip.mov", "media", std::nullopt },
        { "rooted file URL without an authority", "file:/home/ann/P.kestrovane/media/clip.mov", "media", "clip.mov" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto url = Url::fromString(testCase.url);
        ASSERT_TRUE(url);
        if (testCase.fileName) {
            auto reference = ProjectBundleManagedURLPolicy::reference(*url, testCase.expectedDirectory);
            EXPECT_EQ(reference, (Reference { testCase.expectedDirectory, *testCase.fileName }));
        } else {
            EXPECT_TRUE(refusesAsInvalidDestination([&] { ProjectBundleManagedURLPolicy::reference(*url, testCase.expectedDirectory); }));
        }
    }
}

TEST(ProjectBundleManagedURLPolicy, ReferencesAreHashableValues)
{
    std::unordered_set<Reference> references;
    references.insert(ProjectBundleManagedURLPolicy::reference(*Url::fromString("media/a.mov"), "media"));
    references.insert(ProjectBundleManagedURLPolicy::reference(*Url::fromString("file:///p/media/a.mov"), "media"));
    references.insert(ProjectBundleManagedURLPolicy::reference(*Url::fromString("backgrounds/a.mov"), "backgrounds"));
    EXPECT_EQ(references.size(), 2u);
}

}
