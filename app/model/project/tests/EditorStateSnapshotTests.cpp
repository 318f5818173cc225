#include "app/model/project/EditorStateSnapshot.h"
#include "app/model/tests/ModelTestSupport.h"

#include <limits>

namespace editorStateSnapshotTests {

using namespace kestrovane;

namespace {

void expectDefaults(const EditorStateSnapshot& snapshot)
{
    const RGBAColor toolRed { 1, 0.18, 0.18, 1 };
    EXPECT_TRUE(snapshot.mosaicRegions.empty());
    EXPECT_EQ(snapshot.mosaicBlockSize, 12);
    EXPECT_EQ(snapshot.mosaicStyle, MosaicStyle::pixelate);
    EXPECT_TRUE(snapshot.unknownRawValues.empty());
    for (const RGBAColor& color : { snapshot.textColor, snapshot.arrowColor, snapshot.rectangleColor, snapshot.ellipseColor,
             snapshot.lineColor, snapshot.freehandColor })
        EXPECT_EQ(color, toolRed);
    EXPECT_EQ(snapshot.numberColor, std::nullopt);
    for (double width : { snapshot.arrowLineWidth, snapshot.rectangleLineWidth, snapshot.ellipseLineWidth, snapshot.lineLineWidth,
             snapshot.freehandLineWidth })
        EXPECT_EQ(width, 0.007);
    EXPECT_EQ(snapshot.annotationFontSize, 0.05);
    EXPECT_EQ(snapshot.annotationNumberSize, 0.034);
    EXPECT_TRUE(snapshot.annotationTextBackground);
    EXPECT_EQ(snapshot.exportFilename, "");
    EXPECT_FALSE(snapshot.screenshotImageModified);
}

}

TEST(EditorStateSnapshot, MissingAndNullKeysTakeTheDefaults)
{
    expectDefaults(EditorStateSnapshot {});
    expectDefaults(EditorStateSnapshot::decode(parseJson("{}")));
    expectDefaults(EditorStateSnapshot::decode(parseJson(R"({"mosaicRegions": null, "mosaicBlockSize": null, "mosaicStyle": null,
        "textColor": null, "numberColor": null, "arrowLineWidth": null, "annotationFontSize": null,
        "annotationTextBackground": null, "exportFilename": null, "screenshotImageModified": null})")));
}

TEST(EditorStateSnapshot, ReadsAndWritesEveryField)
{
    const char* text = R"({"mosaicRegions": [{"x": 0.1, "y": 0.2, "width": -0.3, "height": 0.4}], "mosaicBlockSize": 20,
        "mosaicStyle": "blur", "textColor": {"r": 0, "g": 0, "b": 1}, "arrowColor": {"r": 0, "g": 1, "b": 0, "a": 0.5},
        "rectangleColor": {"r": 1, "g": 1, "b": 1}, "ellipseColor": {"r": 0.5, "g": 0.5, "b": 0.5}, "lineColor": {"r": 0, "g": 0, "b": 0},
        "freehandColor": {"r": 0.2, "g": 0.3, "b": 0.4}, "numberColor": {"r": 0.9, "g": 0.8, "b": 0.7},
        "arrowLineWidth": 0.01, "rectangleLineWidth": 0.02, "ellipseLineWidth": 0.03, "lineLineWidth": 0.04, "freehandLineWidth": 0.05,
        "annotationFontSize": 0.06, "annotationNumberSize": 0.07, "annotationTextBackground": false, "exportFilename": "Demo take",
        "screenshotImageModified": true})";
    auto snapshot = EditorStateSnapshot::decode(parseJson(text));
    ASSERT_EQ(snapshot.mosaicRegions.size(), 1u);
    EXPECT_EQ(snapshot.mosaicRegions[0], (CodableRect { 0.1, 0.2, -0.3, 0.4 }));
    EXPECT_EQ(snapshot.mosaicStyle, MosaicStyle::blur);
    EXPECT_EQ(snapshot.textColor, (RGBAColor { 0, 0, 1, 1 }));
    EXPECT_EQ(snapshot.numberColor, (RGBAColor { 0.9, 0.8, 0.7, 1 }));
    EXPECT_EQ(snapshot.lineLineWidth, 0.04);
    EXPECT_FALSE(snapshot.annotationTextBackground);
    EXPECT_EQ(snapshot.exportFilename, "Demo take");

    auto written = EditorStateSnapshot::encode(snapshot);
    auto expected = parseJson(text);
    for (const char* key : { "textColor", "rectangleColor", "ellipseColor", "lineColor", "freehandColor", "numberColor" })
        expected[key]["a"] = 1.0;
    EXPECT_EQ(written, expected);
}

TEST(EditorStateSnapshot, NumberColourIsWrittenOnlyWhenPresent)
{
    auto written = EditorStateSnapshot::encode(EditorStateSnapshot {});
    EXPECT_FALSE(written.contains("numberColor"));
    EXPECT_EQ(written.size(), 19u);
    EXPECT_EQ(written["mosaicStyle"], "pixelate");
    EXPECT_EQ(written["mosaicRegions"], nlohmann::json::array());
}

TEST(EditorStateSnapshot, AnUnknownMosaicStyleIsWrittenBackWhileTheStyleIsPixelate)
{
    auto snapshot = EditorStateSnapshot::decode(parseJson(R"({"mosaicStyle": "crystal"})"));
    EXPECT_EQ(snapshot.mosaicStyle, MosaicStyle::pixelate);
    EXPECT_EQ(snapshot.unknownRawValues.at("mosaicStyle"), (PersistedEnumRawValue { "crystal", "pixelate", std::nullopt }));
    EXPECT_EQ(EditorStateSnapshot::encode(snapshot)["mosaicStyle"], "crystal");

    snapshot.mosaicStyle = MosaicStyle::blur;
    EXPECT_EQ(EditorStateSnapshot::encode(snapshot)["mosaicStyle"], "blur");
    snapshot.mosaicStyle = MosaicStyle::pixelate;
    EXPECT_EQ(EditorStateSnapshot::encode(snapshot)["mosaicStyle"], "crystal");
}

TEST(EditorStateSnapshot, AMosaicStyleOfAnotherTypeIsIgnored)
{
    for (const char* text : { R"({"mosaicStyle": 7})", R"({"mosaicStyle": true})", R"({"mosaicStyle": ["blur"]})", R"({"mosaicStyle": {"blur": 1}})" }) {
        SCOPED_TRACE(text);
        auto snapshot = EditorStateSnapshot::decode(parseJson(text));
        EXPECT_EQ(snapshot.mosaicStyle, MosaicStyle::pixelate);
        EXPECT_TRUE(snapshot.unknownRawValues.empty());
    }
}

TEST(EditorStateSnapshot, WronglyTypedValuesAndBrokenRectanglesFailNamingTheKey)
{
    struct Case {
        const char* text;
        CodingError::Kind kind;
        CodingPath path;
    };
    const Case cases[] = {
        { R"({"mosaicBlockSize": "12"})", CodingError::Kind::typeMismatch, { "editorState", "mosaicBlockSize" } },
        { R"({"mosaicRegions": [{"x": 0, "y": 0, "width": 1}]})", CodingError::Kind::keyNotFound, { "editorState", "mosaicRegions", "Index 0", "height" } },
        { R"({"mosaicRegions": {"x": 0}})", CodingError::Kind::typeMismatch, { "editorState", "mosaicRegions" } },
        { R"({"textColor": {"r": 1, "g": 0}})", CodingError::Kind::keyNotFound, { "editorState", "textColor", "b" } },
        { R"({"annotationTextBackground": 1})", CodingError::Kind::typeMismatch, { "editorState", "annotationTextBackground" } },
        { R"({"exportFilename": 3})", CodingError::Kind::typeMismatch, { "editorState", "exportFilename" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        expectCodingFailure([&] { EditorStateSnapshot::decode(parseJson(testCase.text), { "editorState" }); }, testCase.kind, testCase.path);
    }
    EXPECT_TRUE(codingFailure([] { EditorStateSnapshot::decode(parseJson("[]")); }));
}

TEST(EditorStateSnapshot, WritingANonFiniteSizeFails)
{
    EditorStateSnapshot snapshot;
    snapshot.mosaicRegions.push_back({ 0, 0, std::numeric_limits<double>::infinity(), 1 });
    expectCodingFailure([&] { EditorStateSnapshot::encode(snapshot, { "editorState" }); }, CodingError::Kind::invalidValue,
        { "editorState", "mosaicRegions", "Index 0", "width" });
}

}
