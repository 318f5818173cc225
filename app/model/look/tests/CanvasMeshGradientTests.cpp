#include "app/model/look/CanvasMeshGradient.h"
#include "app/model/tests/ModelTestSupport.h"

namespace canvasMeshGradientTests {

using namespace kestrovane;

namespace {

nlohmann::json meshJson()
{
    return parseJson(R"({"nodes": [{"x": 1.3, "y": 0.5, "color": {"r": 1, "g": 0, "b": 0}, "weight": -2}],
        "baseColor": {"r": 0.1, "g": 0.1, "b": 0.1}, "softness": 0.4, "seed": 18446744073709551615})");
}

// A grey whose OKLab lightness is the given value.
RGBAColor greyOfLightness(double L)
{
    return RGBAColor::fromOKLab({ L, 0, 0 }, 1);
}

}

TEST(CanvasMeshGradient, MissingGrainAndWeightTakeTheirDefaultsAndAreWritten)
{
    auto json = meshJson();
    json["nodes"][0].erase("weight");
    auto mesh = CanvasMeshGradient::decode(json);
    EXPECT_EQ(mesh.grain, 0.04);
    EXPECT_EQ(mesh.nodes[0].weight, 1.0);
    auto written = CanvasMeshGradient::encode(mesh);
    EXPECT_EQ(written["grain"], 0.04);
    EXPECT_EQ(written["nodes"][0]["weight"], 1.0);
    EXPECT_EQ(CanvasMeshGradient::decode(written), mesh);
}

TEST(CanvasMeshGradient, ValuesOutsideTheUsualRangesRoundTripUnchanged)
{
    auto mesh = CanvasMeshGradient::decode(meshJson());
    EXPECT_EQ(mesh.seed, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(mesh.nodes[0].x, 1.3);
    EXPECT_EQ(mesh.nodes[0].weight, -2);
    auto written = CanvasMeshGradient::encode(mesh);
    EXPECT_EQ(written.dump(), parseJson(written.dump()).dump());
    EXPECT_EQ(written["seed"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(CanvasMeshGradient::decode(written), mesh);
}

TEST(CanvasMeshGradient, MissingOrWrongMembersFailTheWholeMesh)
{
    auto withNode = [](const char* key) {
        auto json = meshJson();
        json["nodes"][0].erase(key);
        return json;
    };
    auto withSeed = [](nlohmann::json seed) {
        auto json = meshJson();
        json["seed"] = seed;
        return json;
    };
    const JsonFailureCase cases[] = {
        { "no softness", withoutKey(meshJson(), "softness"), CodingError::Kind::keyNotFound, { "softness" } },
        { "no seed", withoutKey(meshJson(), "seed"), CodingError::Kind::keyNotFound, { "seed" } },
        { "no base colour", withoutKey(meshJson(), "baseColor"), CodingError::Kind::keyNotFound, { "baseColor" } },
        { "node without x", withNode("x"), CodingError::Kind::keyNotFound, { "nodes", "Index 0", "x" } },
        { "negative seed", withSeed(-1), CodingError::Kind::dataCorrupted, { "seed" } },
        { "fractional seed", withSeed(1.5), CodingError::Kind::dataCorrupted, { "seed" } },
        { "seed as text", withSeed("7"), CodingError::Kind::typeMismatch, { "seed" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto error = codingFailure([&] { CanvasMeshGradient::decode(testCase.json); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->codingPath(), testCase.path);
    }
    EXPECT_TRUE(codingFailure([] { CanvasMeshGradient::decode(parseJson(R"({"nodes": [], "baseColor": {"r": 0, "g": 0, "b": 0}, "softness": 1, "seed": 18446744073709551616})")); }));
}

TEST(CanvasMeshGradient, EqualMeshesHashAlikeAndWeightCounts)
{
    auto mesh = CanvasMeshGradient::decode(meshJson());
    auto negativeZero = mesh;
    mesh.softness = 0.0;
    negativeZero.softness = -0.0;
    EXPECT_EQ(mesh, negativeZero);
    EXPECT_EQ(hashValue(mesh), hashValue(negativeZero));
    auto heavier = mesh;
    heavier.nodes[0].weight = 3;
    EXPECT_NE(mesh, heavier);
}

TEST(CanvasMeshGradient, RepresentativeColoursAreTheLightestAndTheDarkest)
{
    CanvasMeshGradient mesh;
    mesh.baseColor = { 0.5, 0.2, 0.1, 1 };
    auto colour = [](double L) { return CanvasMeshGradient::Node { 0, 0, greyOfLightness(L), 1 }; };
    mesh.nodes = { colour(0.4), colour(0.9), colour(0.2) };
    auto pair = mesh.representativeGradientColors();
    EXPECT_EQ(pair[0], mesh.nodes[1].color);
    EXPECT_EQ(pair[1], mesh.nodes[2].color);

    CanvasMeshGradient::Node red { 0, 0, { 1, 0, 0, 1 }, 1 };
    CanvasMeshGradient::Node sameRed { 1, 1, { 1, 0, 0, 0.5 }, 1 };
    mesh.nodes = { red, sameRed };
    pair = mesh.representativeGradientColors();
    EXPECT_EQ(pair[0], red.color);
    EXPECT_EQ(pair[1], sameRed.color);

    for (std::size_t count : { 0u, 1u }) {
        mesh.nodes.assign(count, colour(0.9));
        pair = mesh.representativeGradientColors();
        EXPECT_EQ(pair[0], mesh.baseColor);
        EXPECT_EQ(pair[1], mesh.baseColor);
    }
}

}
