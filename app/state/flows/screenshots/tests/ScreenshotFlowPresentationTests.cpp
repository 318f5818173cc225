
#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "platform/paths/Paths.h"
#include "tests/support/ScopedEnvironment.h"

#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::appStateScreenshotPresentationTests {

using namespace kestrovane;

namespace {

// The preview stack as a list of entries, with every call noted in order.
struct RecordingPreviewStack final : ScreenshotPreviewStacking {
    struct Entry {
        Project project;
        std::shared_ptr<const QImage> thumbnail;
        std::shared_ptr<const QImage> fullImage;
    };
    std::map<Uuid, Entry> entries;
    std::vector<std::string> calls;
    bool hasScreen = true;

    std::optional<Uuid> show(std::shared_ptr<const QImage> thumbnail, std::shared_ptr<const QImage> fullImage, const Project& project,
        const std::optional<DisplayScreen>&) override
    {
        calls.push_back("show");
        if (!hasScreen)
            return std::nullopt;
        const Uuid id = Uuid::random();
        entries.emplace(id, Entry { project, std::move(thumbnail), std::move(fullImage) });
        return id;
    }
    void refreshEntry(const Uuid& id, std::shared_ptr<const QImage> thumbnail, std::shared_ptr<const QImage> fullImage) override
    {
        calls.push_back("refresh");
        entries.at(id).thumbnail = std::move(thumbnail);
        entries.at(id).fullImage = std::move(fullImage);
    }
    void clearTransientSourceImage(const Uuid& id) override
    {
        calls.push_back("clear transient");
        entries.at(id).project.transientSourceImage = nullptr;
    }
    std::optional<Project> entryProject(const Uuid& id) const override
    {
        const auto found = entries.find(id);
        return found == entries.end() ? std::nullopt : std::optional(found->second.project);
    }
    void replaceEntryProject(const Uuid& id, const Project& project) override
    {
        calls.push_back("repoint");
        entries.at(id).project = project;
    }
    const Entry& only() const { return entries.begin()->second; }
};

struct PresentationTest : ::testing::Test, test::AppStateFixture {
    std::shared_ptr<RecordingPreviewStack> stack = std::make_shared<RecordingPreviewStack>();
    std::filesystem::path temporary = folder / "tmp";
    // Without a runtime folder the scratch folder is in this user's cache (the fixture's).
    test::ScopedEnvironment environment;
    std::filesystem::path scratch = folder / "cache" / "Kestrovane" / "scratch";
    std::shared_ptr<const QImage> image;
    // The persistence task's promise, once it was started.
    std::shared_ptr<Promise<std::filesystem::path>> persisted;

    PresentationTest()
    {
        environment.unset("XDG_RUNTIME_DIR");
        lease.start([] {}).wait();
        std::filesystem::create_directories(temporary);
        QImage picture(2000, 1000, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        image = std::make_shared<const QImage>(picture);
        previewStack = stack;
        state = makeState();
    }

    ScreenshotCaptureResult result()
    {
        ScreenshotCaptureResult capture { image, screenshots->history() / "shot.png", 2, std::nullopt };
        capture.persistence = ScreenshotCapturePersistence { [this] {
            stack->calls.push_back("persistence started");
            persisted = std::make_shared<Promise<std::filesystem::path>>();
            return persisted->future();
        } };
        return capture;
    }

    bool reloaded() { return executor.runUntil([&] { return std::ranges::count(stack->calls, "clear transient") > 0; }, 10); }

    static mode_t mode(const std::filesystem::path& path)
    {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0);
        return status.st_mode & 07777;
    }
};

}

TEST_F(PresentationTest, AWrittenFileReplacesThePicturesAndTheOneInMemoryGoes)
{
    state->screenshotFlow().showCapturedImage(result(), std::nullopt, std::nullopt, false, 10, false);
    // The file is written only once the stack holds the entry.
    ASSERT_EQ(stack->calls, (std::vector<std::string> { "show", "persistence started" }));
    ASSERT_TRUE(persisted);
    ASSERT_TRUE(stack->only().project.transientSourceImage);
    EXPECT_EQ(stack->only().project.transientSourceImage, image);

    const auto file = screenshots->history() / "shot.png";
    ASSERT_TRUE(image->save(QString::fromStdString(file.string()), "PNG"));
    persisted->setValue(file);
    ASSERT_TRUE(reloaded());
    EXPECT_EQ(stack->calls, (std::vector<std::string> { "show", "persistence started", "refresh", "clear transient" }));
    const auto& entry = stack->only();
    EXPECT_FALSE(entry.project.transientSourceImage);
    EXPECT_EQ(entry.fullImage->size(), QSize(2000, 1000));
    // The thumbnail is bounded to 1,280 pixels on its longer side.
    EXPECT_EQ(entry.thumbnail->size(), QSize(1280, 640));
    EXPECT_TRUE(takeQueuedErrors().empty());
}

TEST_F(PresentationTest, AFailedWriteIsRescuedIntoAPrivateFileTheEntryThenPointsAt)
{
    // A folder of the name every user once shared, made first by another user, is in nobody's way.
    const auto sharedName = temporary / "KestrovanePreviewRescue";
    std::filesystem::create_directory(sharedName);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(sharedName.c_str(), 4242, 4242), 0);
    }
    state->screenshotFlow().showCapturedImage(result(), std::nullopt, std::nullopt, true, 10, false);
    persisted->setError(std::make_exception_ptr(std::runtime_error("disk full")));
    ASSERT_TRUE(reloaded());
    EXPECT_EQ(stack->calls, (std::vector<std::string> { "show", "persistence started", "repoint", "refresh", "clear transient" }));

    const auto& project = stack->only().project;
    const std::filesystem::path rescued = *project.sourceImageURL->localFilePath();
    EXPECT_EQ(project.sourceVideoURL, *project.sourceImageURL);
    EXPECT_EQ(rescued.parent_path(), scratch / "KestrovanePreviewRescue");
    EXPECT_TRUE(rescued.filename().string().starts_with("kestrovane-preview-"));
    EXPECT_EQ(rescued.extension(), ".png");
    EXPECT_EQ(mode(rescued.parent_path()), 0700u);
    EXPECT_EQ(mode(rescued), 0600u);
    const QImage readBack(QString::fromStdString(rescued.string()));
    EXPECT_EQ(readBack.size(), QSize(2000, 1000));
    // The capture's pixel scale travels in the file: 2 pixels per point is 144 dots per inch.
    EXPECT_NEAR(readBack.dotsPerMeterX() * 0.0254, 144, 1);
    EXPECT_TRUE(takeQueuedErrors().empty());
}

TEST_F(PresentationTest, ARescueFolderThatIsNotOursKeepsThePictureInMemoryAndSaysSo)
{
    struct Case {
        const char* name;
        std::function<void(PresentationTest&)> arrange;
    };
    const std::vector<Case> cases {
        { "a link in the folder's place", [](PresentationTest& test) {
             std::filesystem::create_directory(test.folder / "elsewhere");
             std::filesystem::create_directory_symlink(test.folder / "elsewhere", test.scratch / "KestrovanePreviewRescue");
         } },
        { "a file in the folder's place", [](PresentationTest& test) { std::ofstream(test.scratch / "KestrovanePreviewRescue") << "x"; } },
        { "a link in the scratch folder's place", [](PresentationTest& test) {
             std::filesystem::remove(test.scratch);
             std::filesystem::create_directory(test.folder / "elsewhere");
             std::filesystem::create_directory_symlink(test.folder / "elsewhere", test.scratch);
         } },
        { "a cache folder others can change", [](PresentationTest& test) {
             std::filesystem::permissions(test.scratch.parent_path(), std::filesystem::perms::all);
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::remove_all(folder / "cache");
        std::filesystem::create_directories(scratch);
        std::filesystem::permissions(scratch, std::filesystem::perms::owner_all);
        stack->entries.clear();
        stack->calls.clear();
        testCase.arrange(*this);
        state->screenshotFlow().showCapturedImage(result(), std::nullopt, std::nullopt, false, 10, false);
        persisted->setError(std::make_exception_ptr(std::runtime_error("disk full")));
        executor.runUntilIdle();
        EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "The screenshot couldn’t be saved" });
        EXPECT_EQ(stack->calls, (std::vector<std::string> { "show", "persistence started" }));
        EXPECT_EQ(stack->only().project.transientSourceImage, image);
        EXPECT_TRUE(!std::filesystem::exists(folder / "elsewhere") || std::filesystem::is_empty(folder / "elsewhere"));
    }
}

TEST_F(PresentationTest, NothingIsWrittenWhenNoScreenCanShowTheCapture)
{
    stack->hasScreen = false;
    state->screenshotFlow().showCapturedImage(result(), std::nullopt, std::nullopt, false, 10, false);
    executor.runUntilIdle();
    EXPECT_EQ(stack->calls, std::vector<std::string> { "show" });
    EXPECT_FALSE(persisted);
}

}
