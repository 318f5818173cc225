#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/ProjectTestSupport.h"

#include "platform/json/KeyedReader.h"

namespace projectMediaReferenceTests {

using namespace kestrovane;
using Role = ProjectMediaReference::Role;

namespace {

Url url(const char* text)
{
    return *Url::fromString(text);
}

std::vector<Url> backgrounds(std::size_t count)
{
    std::vector<Url> urls;
    for (std::size_t index = 0; index < count; ++index)
        urls.push_back(url(("file:///bg/" + std::to_string(index) + ".png").c_str()));
    return urls;
}

std::vector<Url> decodeBackgrounds(const std::vector<Url>& list, std::optional<Url> selected, bool listPresent = true)
{
    nlohmann::json object = nlohmann::json::object();
    if (listPresent) {
        object["canvasCustomBackgroundURLs"] = nlohmann::json::array();
        for (const auto& entry : list)
            object["canvasCustomBackgroundURLs"].push_back(entry.string());
    } else {
        object["canvasCustomBackgroundURLs"] = nullptr;
    }
    KeyedReader reader(object, { "project" });
    return Project::decodedCustomBackgroundURLs(reader, selected);
}

class ProjectMediaReferenceTest : public ::testing::Test {
protected:
    TestPreferences m_preferences;
    Project m_project = makeProject(m_preferences.defaults);
};

}

TEST_F(ProjectMediaReferenceTest, CustomBackgroundListIsBoundedAtFourThousandNinetySix)
{
    EXPECT_EQ(decodeBackgrounds(backgrounds(4096), std::nullopt).size(), 4096u);
    EXPECT_EQ(decodeBackgrounds(backgrounds(4096), url("file:///bg/17.png")).size(), 4096u);

    auto tooMany = codingFailure([] { decodeBackgrounds(backgrounds(4097), std::nullopt); });
    ASSERT_TRUE(tooMany);
    EXPECT_EQ(tooMany->description(), "Too many custom backgrounds");
    EXPECT_EQ(tooMany->codingPath(), (CodingPath { "project", "canvasCustomBackgroundURLs" }));

    auto selectedTooMany = codingFailure([] { decodeBackgrounds(backgrounds(4096), url("file:///bg/new.png")); });
    ASSERT_TRUE(selectedTooMany);
    EXPECT_EQ(selectedTooMany->codingPath(), (CodingPath { "project", "canvasCustomBackgroundURL" }));

    EXPECT_EQ(decodeBackgrounds({}, url("file:///bg/a.png"), false), std::vector<Url> { url("file:///bg/a.png") });
}

TEST_F(ProjectMediaReferenceTest, SelectedBackgroundIsAppendedByPlainEqualityButListedOnce)
{
    auto list = decodeBackgrounds({ url("file:///bg/a.png") }, url("file:///bg/./a.png"));
    EXPECT_EQ(list.size(), 2u);
    m_project.look.canvasCustomBackgroundURL = url("file:///bg/./a.png");
    m_project.look.canvasCustomBackgroundURLs = list;
    auto references = m_project.customBackgroundReferences();
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0].url, url("file:///bg/./a.png"));
    EXPECT_EQ(references[0].role, Role::customBackground);
}

TEST_F(ProjectMediaReferenceTest, MediaReferencesListEachFileOnceSourceFirst)
{
    m_project.look.canvasCustomBackgroundURLs = { m_project.sourceVideoURL, url("file:///bg/b.png") };
    auto references = m_project.mediaReferences(false);
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[0], (ProjectMediaReference { Role::sourceVideo, m_project.sourceVideoURL }));
    EXPECT_EQ(references[1].url, url("file:///bg/b.png"));
}

TEST_F(ProjectMediaReferenceTest, LegacyStillOnlyWhenAskedFor)
{
    m_project.mediaKind = MediaKind::screenshot;
    EXPECT_TRUE(m_project.mediaReferences(false).empty());
    auto legacy = m_project.mediaReferences(true);
    ASSERT_EQ(legacy.size(), 1u);
    EXPECT_EQ(legacy[0], (ProjectMediaReference { Role::sourceImage, m_project.sourceVideoURL }));
    m_project.sourceImageURL = url("file:///s/shot.png");
    EXPECT_EQ(m_project.mediaReferences(false).at(0).url, url("file:///s/shot.png"));
    EXPECT_EQ(m_project.saveInputReferences(false), m_project.mediaReferences(false));
}

TEST_F(ProjectMediaReferenceTest, SaveInputsPutADistinctStillOfAVideoProjectFirst)
{
    m_project.sourceImageURL = url("file:///s/poster.png");
    auto inputs = m_project.saveInputReferences(false);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0], (ProjectMediaReference { Role::sourceImage, url("file:///s/poster.png") }));
    m_project.sourceImageURL = m_project.sourceVideoURL;
    EXPECT_EQ(m_project.saveInputReferences(false).size(), 1u);
}

TEST_F(ProjectMediaReferenceTest, FieldReferencesKeepDuplicatesInRewriteOrder)
{
    m_project.look.canvasCustomBackgroundURL = url("file:///bg/a.png");
    m_project.look.canvasCustomBackgroundURLs = { url("file:///bg/a.png"), url("file:///bg/b.png") };
    auto fields = m_project.mediaFieldReferences();
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].role, Role::sourceVideo);
    EXPECT_EQ(fields[1].url, url("file:///bg/a.png"));
    EXPECT_EQ(fields[2].url, url("file:///bg/b.png"));
    EXPECT_EQ(fields[3].url, url("file:///bg/a.png"));
}

TEST_F(ProjectMediaReferenceTest, AFailingRewriteKeepsWhatWasDoneAndTheRestAsItWas)
{
    m_project.sourceImageURL = url("file:///s/poster.png");
    m_project.look.canvasCustomBackgroundURLs = { url("file:///bg/a.png"), url("file:///bg/b.png") };
    m_project.look.canvasCustomBackgroundURL = url("file:///bg/a.png");
    auto moved = [](const Url& from) { return Url::fileUrl("/package/media/" + from.lastPathComponent()); };
    try {
        m_project.rewriteMediaFields([&](const ProjectMediaReference& reference) {
            if (reference.url == url("file:///bg/b.png"))
                throw Error("test.refused", "refused");
            return moved(reference.url);
        });
        ADD_FAILURE();
    } catch (const Error&) {
    }
    EXPECT_EQ(m_project.sourceVideoURL, Url::fileUrl("/package/media/Demo Take.mov"));
    EXPECT_EQ(m_project.sourceImageURL, Url::fileUrl("/package/media/poster.png"));
    EXPECT_EQ(m_project.look.canvasCustomBackgroundURLs, (std::vector<Url> { url("file:///bg/a.png"), url("file:///bg/b.png") }));
    EXPECT_EQ(m_project.look.canvasCustomBackgroundURL, url("file:///bg/a.png"));

    m_project.rewriteMediaFields([&](const ProjectMediaReference& reference) { return moved(reference.url); });
    EXPECT_EQ(m_project.look.canvasCustomBackgroundURLs.at(1), Url::fileUrl("/package/media/b.png"));
    EXPECT_EQ(m_project.look.canvasCustomBackgroundURL, Url::fileUrl("/package/media/a.png"));
}

}
