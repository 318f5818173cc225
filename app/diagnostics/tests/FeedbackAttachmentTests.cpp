#include "app/diagnostics/feedback/FeedbackAttachment.h"

#include "tests/support/PngSizeClaim.h"
#include "tests/support/TemporaryDirectory.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

namespace kestrovane::test {
namespace {

using Code = FeedbackAttachmentError::Code;

struct FeedbackAttachmentTest : ::testing::Test {
    int argc = 1;
    char name[24] = "kv_diagnostics_tests";
    char* argv[2] = { name, nullptr };
    QGuiApplication application { argc, argv };
    TemporaryDirectory folder;

    static QImage gradient(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient fill(0, 0, width, height);
        fill.setColorAt(0, QColor(20, 60, 200));
        fill.setColorAt(1, QColor(240, 180, 40));
        painter.fillRect(image.rect(), fill);
        return image;
    }
    static QImage noise(int width, int height)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = random.generate();
        }
        return image;
    }
    std::filesystem::path save(const QImage& image, const std::string& fileName, const char* format, int quality = -1)
    {
        const auto path = folder / fileName;
        QImageWriter writer(QString::fromStdString(path.string()), format);
        writer.setQuality(quality);
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return path;
    }
    std::filesystem::path write(const std::string& fileName, const std::string& bytes)
    {
        const auto path = folder / fileName;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string pngBytes(const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    }
    static std::optional<Code> refusal(const std::function<void()>& load)
    {
        try {
            load();
        } catch (const FeedbackAttachmentError& error) {
            return error.errorCode();
        }
        return std::nullopt;
    }
};

TEST_F(FeedbackAttachmentTest, TheLongerSideIsScaledDownTo1600RoundingHalfAwayFromZero)
{
    struct Case {
        const char* name;
        QSize source;
        QSize target;
    };
    const std::vector<Case> cases {
        { "wide over the limit", { 3200, 1000 }, { 1600, 500 } },
        { "tall over the limit", { 1000, 4000 }, { 400, 1600 } },
        { "already small", { 800, 600 }, { 800, 600 } },
        { "a half rounds up", { 3200, 1001 }, { 1600, 501 } },
        { "one pixel wide and very tall", { 1, 5000 }, { 1, 1600 } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(FeedbackAttachment::targetSize(entry.source, 1600), entry.target);
        const auto path = save(gradient(entry.source.width(), entry.source.height()), std::string(entry.name) + ".png", "png");
        const FeedbackAttachment attachment = FeedbackAttachment::image(path);
        const QImage sent = QImage::fromData(attachment.data, "PNG");
        EXPECT_EQ(sent.size(), entry.target);
        EXPECT_TRUE(sent.hasAlphaChannel());
        EXPECT_EQ(attachment.thumbnail.size(), entry.target);
        EXPECT_EQ(attachment.fileName, std::string(entry.name) + ".png");
        EXPECT_FALSE(attachment.id.isNull());
    }
}

TEST_F(FeedbackAttachmentTest, TheLimitIsOnThePNGAndExactlyTheLimitIsAccepted)
{
    const auto source = save(noise(300, 300), "noise.png", "png");
    const auto measured = FeedbackAttachment::image(source, { .maximumPNGBytes = 100'000'000 });
    const std::size_t size = static_cast<std::size_t>(measured.data.size());
    EXPECT_NO_THROW(FeedbackAttachment::image(source, { .maximumPNGBytes = size }));
    EXPECT_EQ(refusal([&] { FeedbackAttachment::image(source, { .maximumPNGBytes = size - 1 }); }), Code::tooLarge);

    const auto photograph = save(gradient(6000, 4000), "photograph.jpg", "jpeg", 95);
    const auto fits = FeedbackAttachment::image(photograph);
    EXPECT_EQ(QImage::fromData(fits.data, "PNG").size(), QSize(1600, 1067));
    EXPECT_LE(fits.data.size(), 3'000'000);

    const auto smallNoise = save(noise(1600, 1600), "noise.jpg", "jpeg", 20);
    ASSERT_LT(std::filesystem::file_size(smallNoise), 3'000'000u) << "the file itself is under the limit";
    EXPECT_EQ(refusal([&] { FeedbackAttachment::image(smallNoise); }), Code::tooLarge);
}

TEST_F(FeedbackAttachmentTest, FilesThatAreNoBoundedImageAreUnsupported)
{
    const std::string valid = pngBytes(gradient(40, 30));
    struct Case {
        const char* name;
        std::filesystem::path file;
    };
    const std::vector<Case> cases {
        { "a text file", write("notes.png", "just some words, not an image\n") },
        { "a truncated PNG", write("truncated.png", valid.substr(0, 60)) },
        { "a header declaring an enormous image", write("bomb.png", pngClaimingSize(valid, 60'000, 60'000)) },
        { "a header declaring no pixels", write("empty.png", pngClaimingSize(valid, 0, 30)) },
        { "a missing file", folder / "missing.png" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(refusal([&] { FeedbackAttachment::image(entry.file); }), Code::unsupportedImage);
    }
    const FeedbackAttachmentError error(Code::unsupportedImage);
    EXPECT_EQ(error.message(), "That image couldn’t be attached.");
    EXPECT_EQ(FeedbackAttachmentError(Code::tooLarge).message(), "Attachments can be up to 3 MB total.");
}

TEST_F(FeedbackAttachmentTest, TheSizeIsTheSentPNGsAsADecimalFileSize)
{
    const auto attachment = FeedbackAttachment::image(save(noise(200, 200), "<b>shot<b> & \"more\".png", "png"));
    EXPECT_EQ(attachment.fileName, "<b>shot<b> & \"more\".png");
    const auto bytes = attachment.data.size();
    ASSERT_GT(bytes, 100'000);
    ASSERT_LT(bytes, 999'500);
    const std::string shown = attachment.formattedSize();
    EXPECT_EQ(shown, std::to_string((bytes + 500) / 1000) + " KB");
    EXPECT_NE(FeedbackAttachment::image(folder / "<b>shot<b> & \"more\".png").id, attachment.id) << "each load is a new attachment";
}

}
}
