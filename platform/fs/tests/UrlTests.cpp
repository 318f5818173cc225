#include "platform/fs/Url.h"

#include "platform/json/JsonParsing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
