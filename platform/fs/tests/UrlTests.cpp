#include "platform/fs/Url.h"

#include "platform/json/JsonParsing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace urlTests {

using namespace kestrovane;

TEST(Url, AcceptsUriReferencesAndRefusesEverythingElse)
{
    const char* accepted[] = {
        "file:///Users/me/Movies/Demo%20Take.mov",
        "file:///tmp/a/./b.png",
        "https://example.com/a?b=c#d",
        "relative/path.png",
        "/absolute/path",
        "http://[::1]:80/x",
        "mailto:someone@example.com",
    };
    for (const char* text : accepted) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(Url::fromString(text));
    }
    const char* refused[] = {
        "",
        "file:///with space.mov",
        "1http://x",
        "a%2",
        "a%zz",
        "x#y#z",
        "file:///a[b]",
        "caf\xc3\xa9",
        "a\nb",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Url::fromString(text));
    }
}

TEST(Url, KeepsTheTextVerbatimForEqualityAndJson)
{
    auto dotted = *Url::fromString("file:///tmp/a/./b.png");
    auto plain = *Url::fromString("file:///tmp/a/b.png");
    EXPECT_NE(dotted, plain);
    EXPECT_EQ(dotted.standardizedPath(), plain.standardizedPath());
    EXPECT_EQ(Url::encode(dotted), "file:///tmp/a/./b.png");
    EXPECT_EQ(Url::decode(parseJson("\"file:///tmp/a/./b.png\"")), dotted);
}

TEST(Url, FileUrlsPercentEncodeAndPathDecodes)
{
    auto url = Url::fileUrl("/home/me/Demo Take%1 é.mov");
    EXPECT_EQ(url.string(), "file:///home/me/Demo%20Take%251%20%C3%A9.mov");
    EXPECT_TRUE(Url::fromString(url.string()));
    EXPECT_EQ(url.path(), "/home/me/Demo Take%1 é.mov");
    EXPECT_TRUE(url.isFileUrl());
    EXPECT_EQ(url.lastPathComponentDeletingExtension(), "Demo Take%1 é");
}

TEST(Url, StandardizesPathsLexically)
{
    struct Case {
        const char* text;
        const char* standardized;
    };
    const Case cases[] = {
        { "file:///a/./b/../c.png", "/a/c.png" },
        { "file:///a//b/", "/a/b" },
        { "file:///../x", "/x" },
        { "a/../../b", "../b" },
        { "file://host/a/b?q#f", "/a/b" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(Url::fromString(testCase.text)->standardizedPath(), testCase.standardized);
    }
}

TEST(Url, APathStandardizesAsItsFileUrlDoes)
{
    using namespace std::string_literals;
    const std::string paths[] = { "", "/", "//", "/a/./b/../c.png", "/a//b/", "/../x", "a/../../b", "./a/..", "..", "//host/a",
        "/a b/100%/?q#f/é", "/a/%2F/b", "rel:colon/x", "/a\0b/../c"s, "/a/.../b/..", "/x/y/../../../z" };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Url::standardizedPath(path), Url::fileUrl(path).standardizedPath());
    }
}

TEST(Url, LastComponentAndExtension)
{
    struct Case {
        const char* text;
        const char* component;
        const char* extension;
        const char* stem;
    };
    const Case cases[] = {
        { "file:///m/Demo%20Take.mov", "Demo Take.mov", "mov", "Demo Take" },
        { "file:///m/Demo.", "Demo.", "", "Demo." },
        { "file:///m/.hidden", ".hidden", "", ".hidden" },
        { "file:///m/archive.tar.gz", "archive.tar.gz", "gz", "archive.tar" },
        { "file:///m/folder/", "folder", "", "folder" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        auto url = *Url::fromString(testCase.text);
        EXPECT_EQ(url.lastPathComponent(), testCase.component);
        EXPECT_EQ(url.pathExtension(), testCase.extension);
        EXPECT_EQ(url.lastPathComponentDeletingExtension(), testCase.stem);
    }
}

TEST(Url, AnExtensionIsAddedToTheLastComponent)
{
    const std::pair<const char*, const char*> cases[] = {
        { "file:///m/Demo", "file:///m/Demo.kestrovane" },
        { "file:///m/Demo.mov", "file:///m/Demo.mov.kestrovane" },
        { "file:///m/My%20Take", "file:///m/My%20Take.kestrovane" },
        { "file:///m/folder/", "file:///m/folder.kestrovane/" },
        { "file:///", "file:///" },
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Url::fromString(text)->appendingPathExtension("kestrovane").string(), expected);
    }
}

TEST(Url, DecodingFailsWithTypedErrors)
{
    for (const char* text : { "\"\"", "\"a b\"", "3" }) {
        SCOPED_TRACE(text);
        try {
            Url::decode(parseJson(text), { "sourceVideoURL" });
            ADD_FAILURE();
        } catch (const CodingError& error) {
            EXPECT_EQ(error.codingPath(), (CodingPath { "sourceVideoURL" }));
        }
    }
}

TEST(Url, AuthorityHostQueryAndFragment)
{
    struct Case {
        const char* text;
        std::optional<std::string> host;
        std::optional<std::string> query;
        std::optional<std::string> fragment;
    };
    const Case cases[] = {
        { "file:///a/b.mov", "", std::nullopt, std::nullopt },
        { "file://localhost/a/b.mov", "localhost", std::nullopt, std::nullopt },
        { "file://user@example.com:8080/a?x=1#top", "example.com", "x=1", "top" },
        { "http://[::1]:80/x", "[::1]", std::nullopt, std::nullopt },
        { "media/clip.mov?", std::nullopt, "", std::nullopt },
        { "media/clip.mov#", std::nullopt, std::nullopt, "" },
        { "media/clip.mov", std::nullopt, std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        auto url = *Url::fromString(testCase.text);
        EXPECT_EQ(url.host(), testCase.host);
        EXPECT_EQ(url.hasAuthority(), testCase.host.has_value());
        EXPECT_EQ(url.query(), testCase.query);
        EXPECT_EQ(url.fragment(), testCase.fragment);
    }
}

TEST(Url, StrictPercentDecodingRefusesBadEscapes)
{
    EXPECT_EQ(Url::strictlyPercentDecoded("clip%20one.mov"), "clip one.mov");
    EXPECT_EQ(Url::strictlyPercentDecoded("a%2Fb"), "a/b");
    EXPECT_EQ(Url::strictlyPercentDecoded("x%00y"), std::string("x\0y", 3));
    for (const char* bad : { "a%", "a%2", "a%zz", "%g0" }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Url::strictlyPercentDecoded(bad), std::nullopt);
    }
}

TEST(Url, StandardizedFileUrlsAndAppendedComponents)
{
    auto package = *Url::fromString("file:///home/me//Demo%20P.kestrovane/./");
    EXPECT_EQ(package.standardizedFileUrl().string(), "file:///home/me/Demo%20P.kestrovane");
    auto clip = package.standardizedFileUrl().appendingPathComponent("media").appendingPathComponent("a b.mov");
    EXPECT_EQ(clip.path(), "/home/me/Demo P.kestrovane/media/a b.mov");
    EXPECT_EQ(clip.encodedPath(), "/home/me/Demo%20P.kestrovane/media/a%20b.mov");
    // Links and letter case are kept: standardizing never touches the file system.
    EXPECT_EQ(Url::fromString("file:///Tmp/Link/../X")->standardizedFileUrl().path(), "/Tmp/X");
}

TEST(Url, RelativePathsNeverReadAsASchemeOrAuthority)
{
    auto spaced = Url::relativePath("media/a b.png");
    EXPECT_EQ(spaced.string(), "media/a%20b.png");
    EXPECT_EQ(spaced.path(), "media/a b.png");
    auto colon = Url::relativePath("media:x/c.png");
    EXPECT_EQ(colon.scheme(), "");
    EXPECT_EQ(colon.path(), "media:x/c.png");
    EXPECT_TRUE(Url::fromString(colon.string()));
}

TEST(Url, ARelativePathGivesARootlessFileUrlThatNeverGainsAHost)
{
    struct Case {
        const char* name;
        Url url;
        const char* text;
        const char* path;
    };
    auto rootless = *Url::fromString("file:a//home/me/./clip.mov");
    const std::vector<Case> cases {
        { "made from a relative path", Url::fileUrl("a/b c.mov"), "file:a/b%20c.mov", "a/b c.mov" },
        { "standardized", rootless.standardizedFileUrl(), "file:a/home/me/clip.mov", "a/home/me/clip.mov" },
        { "with a component appended", rootless.appendingPathComponent("x"), "file:a//home/me/./clip.mov/x",
            "a//home/me/./clip.mov/x" },
        { "with a colon in its first segment", Url::fileUrl("media:x/c.png"), "file:media:x/c.png", "media:x/c.png" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.url.string(), testCase.text);
        EXPECT_TRUE(Url::fromString(testCase.url.string()));
        EXPECT_TRUE(testCase.url.isFileUrl());
        EXPECT_FALSE(testCase.url.hasAuthority());
        EXPECT_EQ(testCase.url.path(), testCase.path);
        EXPECT_EQ(testCase.url.localFilePath(), std::nullopt);
    }
}

TEST(Url, OnlyAFileUrlOfAnAbsolutePathOnThisMachineHasALocalPath)
{
    struct Case {
        const char* text;
        std::optional<std::string> localPath;
    };
    const Case cases[] = {
        { "file:///home/me/Demo%20Take.mov", "/home/me/Demo Take.mov" },
        { "file://localhost/home/me/a.mov", "/home/me/a.mov" },
        { "FILE://LocalHost/home/me/a.mov", "/home/me/a.mov" },
        { "file:/home/me/a.mov", "/home/me/a.mov" },
        { "file:home/me/a.mov", std::nullopt },
        { "file:a.mov", std::nullopt },
        { "file://home/me/a.mov", std::nullopt },
        { "file://server/home/me/a.mov", std::nullopt },
        { "/home/me/a.mov", std::nullopt },
        { "media/a.mov", std::nullopt },
        { "https://example.com/a.mov", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(Url::fromString(testCase.text)->localFilePath(), testCase.localPath);
    }
}

TEST(Url, DerivedFileUrlsNameNoLocalFileTheirSourceDidNotName)
{
    struct Case {
        const char* name;
        Url url;
        const char* text;
        std::optional<std::string> localPath;
    };
    auto remote = *Url::fromString("file://server/a/./b");
    auto local = *Url::fromString("file://localhost/a/./b");
    auto empty = *Url::fromString("file:");
    const std::vector<Case> cases {
        { "another host, standardized", remote.standardizedFileUrl(), "file://server/a/b", std::nullopt },
        { "another host, appended", remote.appendingPathComponent("c"), "file://server/a/./b/c", std::nullopt },
        { "this machine, standardized", local.standardizedFileUrl(), "file:///a/b", "/a/b" },
        { "this machine, appended", local.appendingPathComponent("c"), "file:///a/./b/c", "/a/./b/c" },
        { "an empty rootless path, appended", empty.appendingPathComponent("c"), "file:c", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.url.string(), testCase.text);
        EXPECT_EQ(testCase.url.localFilePath(), testCase.localPath);
    }
}

}
