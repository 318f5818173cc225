#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonParsing.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/ParsedJsonDocument.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace parsedJsonDocumentTests {

using namespace kestrovane;

namespace {

struct Reading {
    std::optional<nlohmann::json> value;
    std::string failure;
};

Reading readWithParseJson(std::string_view text)
{
    try {
        return { parseJson(text), {} };
    } catch (const CodingError& error) {
        return { std::nullopt, error.description() };
    }
}

Reading readWithReferenceParser(std::string_view text)
{
    try {
        return { nlohmann::json::parse(text.begin(), text.end()), {} };
    } catch (const nlohmann::json::exception& error) {
        return { std::nullopt, std::string("The given data was not valid JSON: ") + error.what() };
    }
}

// Every nesting of arrays and objects `depth` deep, one per bit pattern.
std::vector<std::string> nestings(std::size_t depth)
{
    std::vector<std::string> texts;
    for (std::size_t pattern = 0; pattern < (std::size_t(1) << depth); ++pattern) {
        std::string open;
        std::string close;
        for (std::size_t level = 0; level < depth; ++level) {
            bool object = (pattern >> level) & 1;
            open += object ? "{\"k\": " : "[";
            close.insert(0, object ? "}" : "]");
        }
        texts.push_back(open + "1" + close);
    }
    return texts;
}

const CodingPath samplesPath { "project", "recording", "samples" };

// An element type read through either reader, as the recordings' samples are.
struct Probe {
    double x = 0;
    bool on = false;
    std::optional<std::string> label;
    std::optional<std::uint32_t> code;

    static Probe decode(const nlohmann::json& value, const CodingPath& path) { return readMembers(KeyedReader(value, path)); }

    template<typename Reader>
    static Probe readMembers(const Reader& reader)
    {
        return { reader.readDouble("x"), reader.readBool("on"), reader.readStringIfPresent("label"), reader.decodeIfPresent("code", readUInt32) };
    }

    bool operator==(const Probe&) const = default;
};

// The elements as read, or the failure's kind, path and text.
std::string probeReading(const std::function<std::vector<Probe>()>& read)
{
    try {
        std::string text;
        for (const auto& probe : read())
            text += std::to_string(probe.x) + (probe.on ? " on " : " off ") + probe.label.value_or("-") + " " + (probe.code ? std::to_string(*probe.code) : "-") + "; ";
        return text;
    } catch (const CodingError& error) {
        std::string path;
        for (const auto& component : error.codingPath())
            path += component + "/";
        return "failed " + std::to_string(static_cast<int>(error.kind())) + " at " + path + ": " + error.description();
    }
}

std::vector<nlohmann::json> detachedElements(const ParsedJsonDocument& document, const CodingPath& path, std::vector<CodingPath>* paths = nullptr)
{
    auto elements = document.readDetachedArray(path, [&](const nlohmann::json& element, const CodingPath& elementPath) {
        if (paths)
            paths->push_back(elementPath);
        return element;
    });
    return elements.value_or(std::vector<nlohmann::json> {});
}

}

TEST(ParsedJsonDocument, ReadsEveryTextAsTheReferenceParserDoes)
{
    const std::string texts[] = {
        R"({"name":"Demo","sizes":[1,2.5,-3],"nested":{"ok":true,"none":null}})",
        "0", "-0", "-0.0", "[0e5, 1E2, 1.5E+3, -1e-5, 1e-400, 4.9e-324, 2.2250738585072011e-308, 1.7976931348623157e308]",
        "[0.1000000000000000055511151231257827021181583404541015625, 123456789.123456789e-3]",
        "[9223372036854775807, 9223372036854775808, 18446744073709551615, -9223372036854775808]",
        "[18446744073709551616, -9223372036854775809, 123456789012345678901234567890]",
        "1e400", "[-1e400]", "[01]", "[1.]", "[.5]", "[+1]", "[-]", "[1e]", "[0x10]", "[NaN]", "[Infinity]",
        R"(["\u0000", "\ud83d\ude00", "\u00e9\n\t\"\\\/", "caf\u00c3\u00a9"])", "[\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"]",
        R"(["\ud800"])", R"(["\udc00"])", R"(["\ud800\u0041"])", R"(["\x"])", "[\"a\x01\"]", "[\"\x7f\"]",
        "[\"\xed\xa0\x80\"]", "[\"\xff\"]", "[\"a\x80\"]", "[\"\xc3\"]",
        "\xEF\xBB\xBF[1]", std::string("[1]\0", 4), std::string("[\"a\0b\"]", 7), "[1] x", "{} {}", "", " ", " \t\r\n[ 1 , 2 ]\n ",
        "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{1: 2}", "[1 2]", "{\"a\":1,\"a\":2}", "{\"a\":{\"x\":1},\"b\":[],\"a\":[true]}",
        "true", "false", "null", "nul", "truex", "[true false]", "\"abc\"", "\"abc", "[[[]]]", "{\"\":{}}",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        auto fast = readWithParseJson(text);
        auto reference = readWithReferenceParser(text);
        ASSERT_EQ(fast.value.has_value(), reference.value.has_value()) << fast.failure << " | " << reference.failure;
        if (reference.value) {
            EXPECT_EQ(*fast.value, *reference.value);
            EXPECT_EQ(fast.value->dump(), reference.value->dump());
        } else {
            EXPECT_EQ(fast.failure, reference.failure);
        }
    }
}

TEST(ParsedJsonDocument, KeepsTheNumberKindsOfTheReferenceParser)
{
    auto value = parseJson("[1, -1, 1.0, 18446744073709551615, -9223372036854775808, 1e2]");
    auto reference = nlohmann::json::parse("[1, -1, 1.0, 18446744073709551615, -9223372036854775808, 1e2]");
    for (std::size_t index = 0; index < reference.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(value[index].type(), reference[index].type());
    }
}

TEST(ParsedJsonDocument, RefusesExactlyTheNestingsDeeperThanTheLimit)
{
    constexpr std::size_t limit = 4;
    for (const auto& text : nestings(limit)) {
        SCOPED_TRACE(text);
        EXPECT_EQ(jsonDepth(parseJson(text, limit)), limit + 1);
    }
    for (const auto& text : nestings(limit + 1)) {
        SCOPED_TRACE(text);
        try {
            parseJson(text, limit);
            ADD_FAILURE() << "parsed";
        } catch (const CodingError& error) {
            EXPECT_EQ(error.description(), "The JSON text nests deeper than 4 levels.");
        }
    }
}

TEST(ParsedJsonDocument, ReadsObjectsNestedUpToTheDefaultLimit)
{
    std::string text;
    for (std::size_t level = 0; level < defaultMaximumJsonDepth; ++level)
        text += "{\"a\":";
    text += "1" + std::string(defaultMaximumJsonDepth, '}');
    EXPECT_EQ(jsonDepth(parseJson(text)), defaultMaximumJsonDepth + 1);
    EXPECT_THROW(parseJson("[" + text + "]"), CodingError);
}

TEST(ParsedJsonDocument, KeepsTheArrayAtAMemberPathOutOfTheTree)
{
    std::string text = R"({"project": {"name": "Demo", "recording": {"rate": 120, "samples": [{"t": 0, "x": 0.5}, {"t": 1, "x": 0.25}]}}})";
    ParsedJsonDocument document(text, { samplesPath });
    auto reference = nlohmann::json::parse(text);
    EXPECT_TRUE(document.hasDetachedArray(samplesPath));
    auto withoutSamples = reference;
    withoutSamples["project"]["recording"].erase("samples");
    EXPECT_EQ(document.value(), withoutSamples);

    std::vector<CodingPath> paths;
    auto elements = detachedElements(document, samplesPath, &paths);
    EXPECT_EQ(nlohmann::json(elements), reference["project"]["recording"]["samples"]);
    EXPECT_EQ(paths, (std::vector<CodingPath> { { "project", "recording", "samples", "Index 0" }, { "project", "recording", "samples", "Index 1" } }));
    EXPECT_EQ(document.readDetachedArray({ "project", "other" }, [](const nlohmann::json& element, const CodingPath&) { return element; }), std::nullopt);
}

TEST(ParsedJsonDocument, LeavesInTheTreeWhatIsNotAnArrayAtAMemberPath)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        { "not an array", R"({"project": {"recording": {"samples": {"t": 0}}}})" },
        { "null", R"({"project": {"recording": {"samples": null}}})" },
        { "inside an array", R"({"project": [{"recording": {"samples": [1]}}]})" },
        { "repeated key on the way", R"({"project": {"recording": {"samples": [1]}}, "project": {"recording": {"samples": 2}}})" },
        { "repeated array key", R"({"project": {"recording": {"samples": [1], "samples": [2, 3]}}})" },
        { "text the fast parser refuses", "\xEF\xBB\xBF" R"({"project": {"recording": {"samples": [1]}}})" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ParsedJsonDocument document(testCase.text, { samplesPath });
        EXPECT_FALSE(document.hasDetachedArray(samplesPath));
        EXPECT_EQ(document.value(), parseJson(testCase.text));
    }
}

TEST(ParsedJsonDocument, ReadsElementsOfChangingShapesEachAsItIs)
{
    std::string text = R"({"list": [{"a": 1, "b": "x"}, {"a": "a longer string than fits inline", "b": 2}, {"b": 1, "a": 2}, {"a": 1},
        {"a": {"c": [1, {"d": null}]}, "b": false}, 5, "text", {"a": 1, "b": "y"}, {"a": 1, "b": "y", "c": -0.5}, {"a": 3, "a": 4}, [], {}]})";
    ParsedJsonDocument document(text, { { "list" } });
    EXPECT_EQ(nlohmann::json(detachedElements(document, { "list" })), nlohmann::json::parse(text)["list"]);
}

TEST(ParsedJsonDocument, AnElementThatFailsToDecodeNamesItsPlace)
{
    ParsedJsonDocument document(R"({"list": [{"x": 1}, {"x": "one"}]})", { { "list" } });
    try {
        document.readDetachedArray({ "list" }, [](const nlohmann::json& element, const CodingPath& path) { return KeyedReader(element, path).readDouble("x"); });
        ADD_FAILURE() << "read";
    } catch (const CodingError& error) {
        EXPECT_EQ(error.kind(), CodingError::Kind::typeMismatch);
        EXPECT_EQ(error.codingPath(), (CodingPath { "list", "Index 1", "x" }));
    }
}

TEST(ParsedJsonDocument, TheTreeMovesOutAndTheArraysStayReadable)
{
    ParsedJsonDocument document(R"({"list": [1, 2], "name": "Demo"})", { { "list" } });
    auto value = document.takeValue();
    EXPECT_EQ(value, nlohmann::json::parse(R"({"name": "Demo"})"));
    EXPECT_EQ(nlohmann::json(detachedElements(document, { "list" })), nlohmann::json::parse("[1, 2]"));
}

TEST(ParsedJsonDocument, ReadsObjectsKeptAsideExactlyAsTheTreeReadsThem)
{
    std::string manyMembers = R"({"x": 1, "on": true)";
    for (int index = 0; index < 40; ++index)
        manyMembers += ", \"m" + std::to_string(index) + "\": " + std::to_string(index);
    manyMembers += "}";
    const std::pair<const char*, std::string> cases[] = {
        { "plain", R"({"x": 0.5, "on": true, "label": "a", "code": 7})" },
        { "numbers of every kind", R"({"x": -0, "on": false}, {"x": 18446744073709551615, "on": true}, {"x": -12, "on": false, "code": 4294967295})" },
        { "absent and null optional members", R"({"x": 1, "on": true, "label": null, "code": null})" },
        { "a long string and escapes in keys", R"({"\u0078": 2, "on": true, "label": "a label much longer than any string kept inline"})" },
        { "unknown members of any kind", R"({"x": 1, "on": true, "extra": {"deep": [1, 2]}, "more": [null]})" },
        { "a repeated key keeps the later value", R"({"x": 1, "on": true, "x": 2})" },
        { "many members", manyMembers },
        { "a missing member", R"({"x": 1, "on": true}, {"on": true})" },
        { "a null required member", R"({"x": null, "on": true})" },
        { "a member of the wrong kind", R"({"x": 1, "on": "yes"})" },
        { "an object where a number belongs", R"({"x": {"value": 1}, "on": true})" },
        { "an integer out of range", R"({"x": 1, "on": true, "code": -1})" },
        { "an optional string of the wrong kind", R"({"x": 1, "on": true, "label": 5})" },
        { "an element that is no object", R"({"x": 1, "on": true}, [1])" },
        { "a repeated key whose earlier value is wrong", R"({"x": "one", "on": true, "x": 1})" },
    };
    for (const auto& [name, elements] : cases) {
        SCOPED_TRACE(name);
        std::string text = R"({"list": [)" + elements + "]}";
        ParsedJsonDocument document(text, { { "list" } });
        ASSERT_TRUE(document.hasDetachedArray({ "list" }));
        auto tree = parseJson(text);
        EXPECT_EQ(probeReading([&] { return *document.readDetachedObjects<Probe>({ "list" }); }),
            probeReading([&] { return readArray(tree["list"], { "list" }, Probe::decode); }));
    }
}

TEST(ParsedJsonDocument, ReadsTextWhereItLiesWhenRoomFollowsIt)
{
    // What follows the text in its buffer is never part of the document, not even where it would
    // complete it.
    const std::string texts[] = { R"({"list": [{"x": 1, "on": true}], "name": "Demo"})", R"({"list": [{"x": 1, "on": true}])", "[1, 2]" };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        std::string buffer = text + "}" + std::string(jsonParsingPadding, ' ');
        const std::size_t room = buffer.size() - text.size();
        auto read = [&](std::string_view view, std::size_t readable) {
            try {
                ParsedJsonDocument document(view, { { "list" } }, defaultMaximumJsonDepth, readable);
                return document.value().dump() + probeReading([&] { return document.readDetachedObjects<Probe>({ "list" }).value_or(std::vector<Probe> {}); });
            } catch (const CodingError& error) {
                return "failed: " + error.description();
            }
        };
        EXPECT_EQ(read(std::string_view(buffer).substr(0, text.size()), room), read(text, 0));
    }
}

}

namespace parsedJsonDocumentSourceTextTests {

using namespace kestrovane;

namespace {

// Keeps every member of the top object and of its "inner" object whose key begins with "future".
std::vector<JsonSourceTextRule> futureMembers()
{
    auto future = [](std::string_view key) { return key.starts_with("future"); };
    return { { {}, future }, { { "inner" }, future } };
}

std::string kept(const ParsedJsonDocument& document, const CodingPath& path)
{
    auto text = document.sourceTextMember(path);
    return text ? *text : "(none)";
}

std::string failure(std::string_view text)
{
    try {
        ParsedJsonDocument document(text, {}, defaultMaximumJsonDepth, 0, futureMembers());
    } catch (const CodingError& error) {
        return error.description();
    }
    return "(read)";
}

}

TEST(ParsedJsonDocumentSourceText, KeepsTheTextOfTheRulesMembersAndNullInTheirPlace)
{
    const std::string text = "\xEF\xBB\xBF"
                             R"( { "futureList" :[1, 2.50 ,{"a":"]}"}] , "name":"Demo", "inner": {"futureText": "x\"\\\u00e9", )"
                             R"("futureNumber":-1.0e3, "deep": {"futureKept": 1}, "\u0066utureEscaped": true},)"
                             R"( "futureList": [ "later" ] })";
    ParsedJsonDocument document(text, {}, defaultMaximumJsonDepth, 0, futureMembers());
    // A key written twice keeps its later value, as the reading of the tree does.
    EXPECT_EQ(kept(document, { "futureList" }), R"([ "later" ])");
    EXPECT_EQ(kept(document, { "inner", "futureText" }), R"("x\"\\\u00e9")");
    EXPECT_EQ(kept(document, { "inner", "futureNumber" }), "-1.0e3");
    EXPECT_EQ(kept(document, { "inner", "futureEscaped" }), "true");
    // Only the objects the rules name are looked into.
    EXPECT_EQ(kept(document, { "inner", "deep", "futureKept" }), "(none)");
    EXPECT_EQ(kept(document, { "name" }), "(none)");
    EXPECT_EQ(document.value(), nlohmann::json::parse(R"({"futureList": null, "name": "Demo", "inner": {"futureText": null,
        "futureNumber": null, "deep": {"futureKept": 1}, "futureEscaped": null}})"));
}

TEST(ParsedJsonDocumentSourceText, AFaultAnywhereIsTheWholeTextsOwnError)
{
    const std::string texts[] = {
        R"({"futureList": [1, 2,], "name": "Demo"})",
        R"({"futureList": [1, 2], "name": "Demo",})",
        R"({"futureText": "tab	inside"})",
        R"({"futureText": "\ud800 alone"})",
        R"({"futureText": "\udc00"})",
        "{\"futureText\": \"\xC3\x28\"}",
        R"({"futureText": "\x"})",
        R"({"futureNumber": 01})",
        R"({"futureList": [1, 2] "name": 1})",
        R"({"inner": {"futureList": [[[1]]}}})",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        std::string expected;
        try {
            [[maybe_unused]] auto value = nlohmann::json::parse(text);
            expected = "(read)";
        } catch (const nlohmann::json::exception& error) {
            expected = std::string("The given data was not valid JSON: ") + error.what();
        }
        EXPECT_EQ(failure(text), expected);
        EXPECT_NE(expected, "(read)");
    }
    // A pair of surrogates is one character.
    EXPECT_EQ(failure(R"({"futureText": "\ud83d\ude00"})"), "(read)");
    std::string deep = R"({"futureList": )" + std::string(600, '[') + std::string(600, ']') + "}";
    EXPECT_EQ(failure(deep), "The JSON text nests deeper than 512 levels.");
}

}
