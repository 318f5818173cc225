#include "app/render/annotations/AnnotationTextLayout.h"

#include "app/model/coding/HashCombine.h"
#include "app/render/annotations/TextLayoutDevice.h"
#include "app/render/annotations/TranscriptTypography.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kestrovane {

namespace {

// One line of text laid out on the layout device. Text layouts are not shared between threads, so
// each one lives only while a layout value is built or hit-tested.
class SingleLine {
public:
    SingleLine(const QString& text, const QFont& font)
        : m_device(textLayoutDevice())
        , m_layout(text, font, &m_device)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        m_line.setPosition(QPointF(0, 0));
        m_layout.endLayout();
    }

    const QTextLine& line() const { return m_line; }
    QTextLayout& layout() { return m_layout; }

    // The glyph runs moved so that the baseline lies at y = 0.
    QList<QGlyphRun> glyphRunsOnBaseline() const
    {
        QList<QGlyphRun> runs = m_line.glyphRuns();
        for (QGlyphRun& run : runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& position : positions)
                position.ry() -= m_line.ascent();
            run.setPositions(positions);
        }
        return runs;
    }

private:
    QImage m_device;
    QTextLayout m_layout;
    QTextLine m_line;
};

// The ink of the runs, y down about the baseline; null when nothing is inked.
QRectF glyphPathBounds(const QList<QGlyphRun>& runs)
{
    QRectF bounds;
    for (const QGlyphRun& run : runs) {
        QRawFont font = run.rawFont();
        QList<quint32> indexes = run.glyphIndexes();
        QList<QPointF> positions = run.positions();
        for (qsizetype index = 0; index < indexes.size() && index < positions.size(); ++index) {
            QRectF glyph = font.pathForGlyph(indexes[index]).boundingRect();
            if (!glyph.isEmpty())
                bounds = bounds.united(glyph.translated(positions[index]));
        }
    }
    return bounds;
}

// Rounded out to whole pixels and turned y up about the baseline.
QRectF integralUpward(const QRectF& downward)
{
    double left = std::floor(downward.left());
    double right = std::ceil(downward.right());
    double bottom = std::floor(-downward.bottom());
    double top = std::ceil(-downward.top());
    return QRectF(left, bottom, right - left, top - bottom);
}

bool isLatin(char32_t scalar)
{
    return (scalar >= 0x41 && scalar <= 0x7A) || (scalar >= 0xC0 && scalar <= 0x24F);
}

bool isCJK(char32_t scalar)
{
    return (scalar >= 0x3040 && scalar <= 0x30FF) || (scalar >= 0x3400 && scalar <= 0x4DBF) || (scalar >= 0x4E00 && scalar <= 0x9FFF)
        || (scalar >= 0xF900 && scalar <= 0xFAFF);
}

struct CacheKey {
    std::string text;
    std::uint64_t fontSizeBits = 0;
    AnnotationTextLayout::ColorKey color;
    bool usesReferenceSample = false;

    bool operator==(const CacheKey&) const = default;
};

struct CacheKeyHash {
    std::size_t operator()(const CacheKey& key) const
    {
        std::size_t seed = std::hash<std::string> {}(key.text);
        hashCombine(seed, key.fontSizeBits);
        hashCombine(seed, key.color.space);
        hashCombine(seed, key.color.components.size());
        for (std::uint64_t component : key.color.components)
            hashCombine(seed, component);
        hashCombine(seed, key.usesReferenceSample);
        return seed;
    }
};

struct LayoutCache {
    std::unordered_map<CacheKey, std::shared_ptr<const AnnotationTextLayout>, CacheKeyHash> layouts;
};

// The caches whose thread ended after the GUI application: never destroyed, since layouts hold fonts,
// which must not be released once the application is gone.
std::vector<LayoutCache*>& keptCaches()
{
    static auto* const kept = new std::vector<LayoutCache*>;
    return *kept;
}

// A layout's glyph runs hold font engines of the thread that laid it out, and Qt's font engines are
// not shared between threads: each thread has its layouts. They go with their thread while the
// application runs, on that thread; a thread that ends after it keeps them.
class ThreadLayoutCache {
public:
    ~ThreadLayoutCache()
    {
        if (QCoreApplication::instance()) {
            delete m_cache;
            return;
        }
        static std::mutex lock;
        std::lock_guard guard(lock);
        keptCaches().push_back(m_cache);
    }

    LayoutCache& cache() { return *m_cache; }

private:
    LayoutCache* m_cache = new LayoutCache;
};

LayoutCache& layoutCache()
{
    thread_local ThreadLayoutCache cache;
    return cache.cache();
}

}

AnnotationTextLayout::AnnotationTextLayout(std::string_view text, double fontSize, const QColor& color, bool usesReferenceSample)
    : m_font(TranscriptTypography::font(fontSize, QFont::DemiBold, {}))
    , m_laidOutText(text.empty() ? QStringLiteral(" ") : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
    , m_color(color)
{
    SingleLine line(m_laidOutText, m_font);
    m_glyphRuns = line.glyphRunsOnBaseline();
    m_inkBounds = glyphPathBounds(m_glyphRuns);
    m_textWidth = text.empty() ? 0 : std::ceil(line.line().naturalTextWidth());
    m_caretPositions.reserve(static_cast<std::size_t>(m_laidOutText.size()) + 1);
    for (int offset = 0; offset <= m_laidOutText.size(); ++offset)
        m_caretPositions.push_back(line.line().cursorToX(offset));

    QImage device = textLayoutDevice();
    QFontMetricsF metrics(m_font, &device);
    m_ascent = std::ceil(metrics.ascent());
    m_descent = std::ceil(std::abs(metrics.descent()));
    m_leading = std::max(std::ceil(metrics.leading()), 0.0);
    m_lineHeight = std::max(std::ceil(m_ascent + m_descent + m_leading), std::ceil(fontSize));

    QRectF measured;
    if (usesReferenceSample) {
        std::u16string_view sample = referenceSample(std::u16string_view(reinterpret_cast<const char16_t*>(m_laidOutText.utf16()), static_cast<std::size_t>(m_laidOutText.size())));
        SingleLine sampleLine(QString::fromUtf16(sample.data(), static_cast<qsizetype>(sample.size())), m_font);
        measured = glyphPathBounds(sampleLine.glyphRunsOnBaseline());
    } else {
        measured = m_inkBounds;
    }
    if (measured.isEmpty())
        m_glyphBounds = QRectF(0, -m_descent, std::max(1.0, m_textWidth), m_lineHeight);
    else
        m_glyphBounds = integralUpward(measured);
}

std::shared_ptr<const AnnotationTextLayout> AnnotationTextLayout::cached(std::string_view text, double fontSize, const QColor& color, bool usesReferenceSample)
{
    CacheKey key { std::string(text), std::bit_cast<std::uint64_t>(fontSize), colorKey(color), usesReferenceSample };
    LayoutCache& cache = layoutCache();
    if (auto found = cache.layouts.find(key); found != cache.layouts.end())
        return found->second;
    auto layout = std::make_shared<const AnnotationTextLayout>(text, fontSize, color, usesReferenceSample);
    if (cache.layouts.size() >= cacheLimit)
        cache.layouts.clear();
    cache.layouts.insert_or_assign(std::move(key), layout);
    return layout;
}

std::size_t AnnotationTextLayout::cachedLayoutCount()
{
    LayoutCache& cache = layoutCache();
    return cache.layouts.size();
}

AnnotationTextLayout::ColorKey AnnotationTextLayout::colorKey(const QColor& color)
{
    auto bits = [](std::initializer_list<float> values) {
        std::vector<std::uint64_t> components;
        for (float value : values)
            components.push_back(std::bit_cast<std::uint64_t>(static_cast<double>(value)));
        return components;
    };
    float first = 0, second = 0, third = 0, fourth = 0, alpha = 0;
    switch (color.spec()) {
    case QColor::Rgb:
    case QColor::ExtendedRgb:
        color.getRgbF(&first, &second, &third, &alpha);
        return { color.spec() == QColor::Rgb ? "rgb" : "extendedRgb", bits({ first, second, third, alpha }) };
    case QColor::Hsv:
        color.getHsvF(&first, &second, &third, &alpha);
        return { "hsv", bits({ first, second, third, alpha }) };
    case QColor::Hsl:
        color.getHslF(&first, &second, &third, &alpha);
        return { "hsl", bits({ first, second, third, alpha }) };
    case QColor::Cmyk:
        color.getCmykF(&first, &second, &third, &fourth, &alpha);
        return { "cmyk", bits({ first, second, third, fourth, alpha }) };
    case QColor::Invalid:
        break;
    }
    return { "nil", {} };
}

std::u16string_view AnnotationTextLayout::referenceSample(std::u16string_view text)
{
    bool latin = false;
    bool cjk = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        char32_t scalar = text[index];
        // A surrogate pair lies outside both ranges; it only needs stepping over.
        if (scalar >= 0xD800 && scalar <= 0xDBFF && index + 1 < text.size())
            ++index;
        latin = latin || isLatin(scalar);
        cjk = cjk || isCJK(scalar);
    }
    if (latin)
        return cjk ? u"Hgjあ亜" : u"HgjQy";
    return cjk ? u"あ亜ア" : u"Hgjあ";
}

double AnnotationTextLayout::verticalAdjustment() const
{
    double top = std::max(m_ascent - m_glyphBounds.bottom(), 0.0);
    double slack = (m_lineHeight - std::max(m_glyphBounds.height(), 1.0)) * 0.5;
    return slack < 0 ? top : std::max(top - slack, 0.0);
}

void AnnotationTextLayout::draw(QPainter& painter, QPointF topLeft) const
{
    painter.save();
    painter.setPen(m_color);
    QPointF baseline(topLeft.x(), topLeft.y() + m_ascent - verticalAdjustment());
    for (const QGlyphRun& run : m_glyphRuns)
        painter.drawGlyphRun(baseline, run);
    painter.restore();
}

QRectF AnnotationTextLayout::drawnRect(QPointF topLeft) const
{
    QRectF box(topLeft, QSizeF(m_textWidth, m_lineHeight));
    if (m_inkBounds.isEmpty())
        return box;
    return box.united(m_inkBounds.translated(topLeft.x(), topLeft.y() + m_ascent - verticalAdjustment()));
}

QPointF AnnotationTextLayout::visualCenterOrigin(QPointF center) const
{
    return { center.x() - m_glyphBounds.center().x(), center.y() - (m_ascent - verticalAdjustment()) + m_glyphBounds.center().y() };
}

QRectF AnnotationTextLayout::editingHitRect(QPointF topLeft, bool showBackground) const
{
    if (showBackground) {
        double size = m_font.pointSizeF();
        QRectF background(topLeft.x() - 0.35 * size, topLeft.y() - 0.2 * size, m_textWidth + 2 * 0.35 * size, m_lineHeight + 2 * 0.2 * size);
        return background.adjusted(-8, -8, 8, 8);
    }
    return { topLeft.x() - 8, topLeft.y() + verticalAdjustment() - 8, std::max(m_textWidth + 12, 60.0) + 16, m_lineHeight + 19 };
}

double AnnotationTextLayout::textWidth(int upToUTF16Offset) const
{
    int length = static_cast<int>(m_laidOutText.size());
    int clamped = std::clamp(upToUTF16Offset, 0, length);
    if (clamped <= 0)
        return 0;
    if (upToUTF16Offset >= length)
        return m_textWidth;
    return std::ceil(m_caretPositions[static_cast<std::size_t>(clamped)]);
}

int AnnotationTextLayout::utf16Offset(double atX) const
{
    int length = static_cast<int>(m_laidOutText.size());
    if (length == 0 || !(atX > 0))
        return 0;
    if (atX >= m_textWidth)
        return length;
    SingleLine line(m_laidOutText, m_font);
    int offset = line.line().xToCursor(atX, QTextLine::CursorBetweenCharacters);
    return offset < 0 ? length : std::clamp(offset, 0, length);
}

}
