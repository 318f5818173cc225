#include "tests/support/ScreenLikeSource.h"

#include "platform/media/tests/GeneratedClip.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrovane::test {

namespace {

constexpr double planWidth = 1920;
constexpr double planHeight = 1080;
constexpr int toolbarHeight = 64;
constexpr int sidebarWidth = 320;
constexpr int tabBarHeight = 40;
constexpr int statusBarHeight = 40;
constexpr int gutterWidth = 72;
constexpr int lineHeight = 22;
// Pixels of the plan the editor scrolls a second.
constexpr double scrollSpeed = 45;

struct Span {
    QString text;
    QColor color;
};
using CodeLine = std::vector<Span>;

// The same numbers on every run and every machine, unlike std::rand.
class SteadySequence {
public:
    std::uint32_t next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    template<std::size_t Count>
    const char* pick(const std::array<const char*, Count>& words) { return words[next() % Count]; }

private:
    std::uint32_t m_state = 20270103;
};

const QColor keywordColor(86, 156, 214);
const QColor typeColor(78, 201, 176);
const QColor plainColor(212, 212, 212);
const QColor stringColor(206, 145, 120);
const QColor numberColor(181, 206, 168);
const QColor commentColor(106, 153, 85);
const QColor functionColor(220, 220, 170);

CodeLine codeLine(SteadySequence& sequence, int& depth)
{
    static constexpr std::array<const char*, 10> names { "frame", "index", "width", "palette", "offset", "count", "buffer", "limit", "row", "total" };
    static constexpr std::array<const char*, 8> calls { "compute", "update", "append", "measure", "resolve", "flush", "encode", "draw" };
    static constexpr std::array<const char*, 6> types { "int", "double", "auto", "std::size_t", "QRect", "bool" };
    static constexpr std::array<const char*, 6> comments { "// keep the rows from one frame to the next", "// the last column has no right neighbour",
        "// a change of size starts a new table", "// TODO: measure before changing this", "// written once, read by every worker",
        "// an empty box has nothing to split" };
    const QString indent(4 * depth, ' ');
    const auto name = [&] { return QString::fromLatin1(sequence.pick(names)); };
    const auto number = [&] { return QString::number(sequence.next() % 1000); };
    switch (sequence.next() % 9) {
    case 0:
        return { { indent + sequence.pick(comments), commentColor } };
    case 1:
        if (depth < 4) {
            ++depth;
            return { { indent + "if", keywordColor }, { " (" + name() + " < " , plainColor }, { number(), numberColor }, { ") {", plainColor } };
        }
        [[fallthrough]];
    case 2:
        if (depth > 1) {
            --depth;
            return { { QString(4 * depth, ' ') + "}", plainColor } };
        }
        [[fallthrough]];
    case 3:
        return { { indent + sequence.pick(types), typeColor }, { " " + name() + " = ", plainColor }, { QString::fromLatin1(sequence.pick(calls)), functionColor },
            { "(" + name() + ", ", plainColor }, { number(), numberColor }, { ");", plainColor } };
    case 4:
        return { { indent + "return ", keywordColor }, { name() + " * ", plainColor }, { number(), numberColor }, { ";", plainColor } };
    case 5:
        return { { indent + "log", functionColor }, { "(", plainColor }, { "\"" + name() + " is ready\"", stringColor }, { ");", plainColor } };
    case 6:
        return {};
    case 7:
        if (depth < 4) {
            ++depth;
            return { { indent + "for", keywordColor }, { " (", plainColor }, { "int", typeColor }, { " i = 0; i < " + name() + "; ++i) {", plainColor } };
        }
        [[fallthrough]];
    default:
        return { { indent + name() + "." + QString::fromLatin1(sequence.pick(calls)), functionColor }, { "(", plainColor },
            { "\"" + name() + "\"", stringColor }, { ", " + name() + ");", plainColor } };
    }
}

// The file in the editor: made once, read by every frame.
const std::vector<CodeLine>& codeText()
{
    static const std::vector<CodeLine> lines = [] {
        SteadySequence sequence;
        std::vector<CodeLine> text;
        int depth = 1;
        for (int index = 0; index < 600; ++index)
            text.push_back(codeLine(sequence, depth));
        return text;
    }();
    return lines;
}

QFont planFont(const char* family, int pixelSize, bool bold = false)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

void drawToolbar(QPainter& painter)
{
    painter.fillRect(QRect(0, 0, static_cast<int>(planWidth), toolbarHeight), QColor(60, 63, 65));
    painter.setFont(planFont("DejaVu Sans", 15));
    static constexpr std::array<const char*, 6> labels { "Open", "Save", "Build", "Run", "Debug", "Share" };
    for (std::size_t index = 0; index < labels.size(); ++index) {
        const QRect button(16 + static_cast<int>(index) * 112, 14, 100, 36);
        painter.setPen(Qt::NoPen);
        painter.setBrush(index == 3 ? QColor(56, 142, 60) : QColor(77, 81, 84));
        painter.drawRoundedRect(button, 6, 6);
        painter.setPen(QColor(235, 235, 235));
        painter.drawText(button, Qt::AlignCenter, QString::fromLatin1(labels[index]));
    }
    const QRect search(1480, 14, 420, 36);
    painter.setPen(QColor(90, 94, 98));
    painter.setBrush(QColor(43, 43, 43));
    painter.drawRoundedRect(search, 6, 6);
    painter.setPen(QColor(140, 140, 140));
    painter.drawText(search.adjusted(14, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Search files, symbols and commands"));
}

void drawSidebar(QPainter& painter)
{
    const int bottom = static_cast<int>(planHeight) - statusBarHeight;
    painter.fillRect(QRect(0, toolbarHeight, sidebarWidth, bottom - toolbarHeight), QColor(37, 37, 38));
    painter.setFont(planFont("DejaVu Sans", 13, true));
    painter.setPen(QColor(187, 187, 187));
    painter.drawText(QRect(20, toolbarHeight + 8, 280, 28), Qt::AlignVCenter, QStringLiteral("EXPLORER"));
    static constexpr std::array<const char*, 12> files { "CMakeLists.txt", "GifPalette.cpp", "GifPalette.h", "FrameEncoder.cpp", "FrameEncoder.h",
        "README.md", "Scheduler.cpp", "Scheduler.h", "main.cpp", "Settings.json", "Timeline.cpp", "Timeline.h" };
    static constexpr std::array<QRgb, 4> iconColors { 0xE8A33D, 0x519ABA, 0xA074C4, 0x8DC149 };
    painter.setFont(planFont("DejaVu Sans", 14));
    for (int index = 0; index < 36; ++index) {
        const int top = toolbarHeight + 44 + index * 26;
        if (top + 26 > bottom)
            break;
        const bool folder = index % 7 == 0;
        const int indent = folder ? 16 : 36;
        if (index == 4)
            painter.fillRect(QRect(0, top, sidebarWidth, 26), QColor(55, 55, 61));
        painter.fillRect(QRect(indent, top + 7, 12, 12), QColor(iconColors[static_cast<std::size_t>(index) % iconColors.size()]));
        painter.setPen(folder ? QColor(204, 204, 204) : QColor(170, 170, 170));
        const QString name = folder ? QStringLiteral("src/module%1").arg(index / 7) : QString::fromLatin1(files[static_cast<std::size_t>(index) % files.size()]);
        painter.drawText(QRect(indent + 20, top, 260, 26), Qt::AlignVCenter, name);
    }
}

void drawEditor(QPainter& painter, double time)
{
    const int left = sidebarWidth;
    const int top = toolbarHeight;
    const int bottom = static_cast<int>(planHeight) - statusBarHeight;
    const int right = static_cast<int>(planWidth);
    painter.fillRect(QRect(left, top, right - left, tabBarHeight), QColor(45, 45, 45));
    painter.setFont(planFont("DejaVu Sans", 14));
    static constexpr std::array<const char*, 3> tabs { "FrameEncoder.cpp", "GifPalette.h", "Timeline.cpp" };
    for (std::size_t index = 0; index < tabs.size(); ++index) {
        const QRect tab(left + static_cast<int>(index) * 190, top, 188, tabBarHeight);
        painter.fillRect(tab, index == 0 ? QColor(30, 30, 30) : QColor(45, 45, 45));
        painter.setPen(index == 0 ? QColor(255, 255, 255) : QColor(150, 150, 150));
        painter.drawText(tab, Qt::AlignCenter, QString::fromLatin1(tabs[index]));
    }
    const QRect text(left, top + tabBarHeight, right - left, bottom - top - tabBarHeight);
    painter.fillRect(text, QColor(30, 30, 30));
    painter.save();
    painter.setClipRect(text);
    const QFont mono = planFont("DejaVu Sans Mono", 15);
    painter.setFont(mono);
    const double advance = QFontMetricsF(mono).horizontalAdvance(QLatin1Char('m'));
    // Editors scroll by whole pixels.
    const int scrolled = static_cast<int>(std::floor(time * scrollSpeed));
    const auto& lines = codeText();
    const int first = scrolled / lineHeight;
    const int shift = scrolled % lineHeight;
    for (int row = 0; row * lineHeight - shift < text.height(); ++row) {
        const int number = first + row;
        const int baseline = text.top() + row * lineHeight - shift + 16;
        painter.setPen(QColor(133, 133, 133));
        painter.drawText(QRect(left, baseline - 16, gutterWidth - 16, lineHeight), Qt::AlignRight | Qt::AlignVCenter, QString::number(number + 1));
        double column = 0;
        for (const Span& span : lines[static_cast<std::size_t>(number) % lines.size()]) {
            painter.setPen(span.color);
            painter.drawText(QPointF(left + gutterWidth + column * advance, baseline), span.text);
            column += span.text.size();
        }
    }
    painter.restore();
}

void drawStatusBar(QPainter& painter, double time, double seconds)
{
    const int top = static_cast<int>(planHeight) - statusBarHeight;
    painter.fillRect(QRect(0, top, static_cast<int>(planWidth), statusBarHeight), QColor(0, 122, 204));
    painter.setFont(planFont("DejaVu Sans", 14));
    painter.setPen(Qt::white);
    const int line = 1 + static_cast<int>(std::floor(time * scrollSpeed)) / lineHeight;
    painter.drawText(QRect(16, top, 900, statusBarHeight), Qt::AlignVCenter,
        QStringLiteral("main    Ln %1, Col 7    Spaces: 4    UTF-8    C++").arg(line));
    const QRect bar(1560, top + 14, 320, 12);
    painter.fillRect(bar, QColor(0, 90, 158));
    const double done = seconds > 0 ? std::clamp(time / seconds, 0.0, 1.0) : 1;
    painter.fillRect(QRect(bar.left(), bar.top(), static_cast<int>(bar.width() * done), bar.height()), QColor(255, 255, 255));
}

// The card's place on the plan: a slow loop over the editor, at whole pixels.
QRect planBlockAt(double time)
{
    const double x = 760 + 520 * std::sin(time * 0.9);
    const double y = 420 + 260 * std::sin(time * 1.3 + 0.6);
    return { static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), 380, 120 };
}

void drawMovingBlock(QPainter& painter, double time)
{
    const QRect card = planBlockAt(time);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(245, 245, 245));
    painter.drawRoundedRect(card, 10, 10);
    painter.fillRect(QRect(card.left(), card.top() + 10, 6, card.height() - 20), QColor(230, 81, 0));
    painter.setPen(QColor(33, 33, 33));
    painter.setFont(planFont("DejaVu Sans", 16, true));
    painter.drawText(card.adjusted(24, 16, -16, 0), Qt::AlignTop | Qt::AlignLeft, QStringLiteral("Build finished"));
    painter.setPen(QColor(90, 90, 90));
    painter.setFont(planFont("DejaVu Sans", 14));
    painter.drawText(card.adjusted(24, 48, -16, 0), Qt::AlignTop | Qt::AlignLeft, QStringLiteral("3 targets, 0 warnings, 12.4 s"));
    painter.setBrush(QColor(25, 118, 210));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRect(card.right() - 96, card.bottom() - 40, 80, 28), 5, 5);
    painter.setPen(Qt::white);
    painter.setFont(planFont("DejaVu Sans", 13));
    painter.drawText(QRect(card.right() - 96, card.bottom() - 40, 80, 28), Qt::AlignCenter, QStringLiteral("Open"));
}

}

int ScreenLikeSource::frameCount() const
{
    return static_cast<int>(std::lround(seconds * rate));
}

void ScreenLikeSource::paint(QImage& image, double time) const
{
    if (image.width() != width || image.height() != height)
        throw std::invalid_argument("the screen-like picture is painted into an image of its own size");
    // Edges of the plan that fall between pixels at other sizes blend with this, never with old pixels.
    image.fill(QColor(30, 30, 30));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(width / planWidth, height / planHeight);
    drawToolbar(painter);
    drawSidebar(painter);
    drawEditor(painter, time);
    drawStatusBar(painter, time, seconds);
    drawMovingBlock(painter, time);
}

QRect ScreenLikeSource::movingBlockAt(double time) const
{
    const QRect plan = planBlockAt(time);
    const double x = width / planWidth;
    const double y = height / planHeight;
    return QRect(QPoint(static_cast<int>(std::floor(plan.left() * x)), static_cast<int>(std::floor(plan.top() * y))),
        QPoint(static_cast<int>(std::ceil((plan.right() + 1) * x)) - 1, static_cast<int>(std::ceil((plan.bottom() + 1) * y)) - 1));
}

void writeScreenLikeClip(const std::filesystem::path& path, const ScreenLikeSource& source)
{
    GeneratedClip clip;
    clip.width = source.width;
    clip.height = source.height;
    clip.frameTimes = evenFrameTimes(source.seconds, source.rate);
    clip.lastFrameDuration = 1 / source.rate;
    clip.runLengthCoded = true;
    QImage image(source.width, source.height, QImage::Format_RGBA8888_Premultiplied);
    clip.paint = [&](std::size_t index, RgbaPicture& picture) {
        source.paint(image, clip.frameTimes[index]);
        for (int y = 0; y < source.height; ++y)
            std::memcpy(picture.bytes.data() + static_cast<std::size_t>(y) * 4 * static_cast<std::size_t>(source.width), image.constScanLine(y),
                4 * static_cast<std::size_t>(source.width));
    };
    writeClip(path, clip);
}

}
