#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace kestrovane {

// The single-line layout of an annotation's text or a badge's digits. The canvas, the editors and the
// renderers all measure through it, so they agree to the pixel. A layout is an immutable value: it
// keeps its glyphs and metrics, never a text layout object, and can be shared between threads.
// Sizes are pixels of a y-down drawing space; one point of font size is one pixel.
class AnnotationTextLayout {
public:
    // Identifies a colour the way the cache must tell colours apart: by its colour model and the exact
    // bits of its components.
    struct ColorKey {
        // The model's name, or "nil" for an invalid colour.
        std::string space;
        std::vector<std::uint64_t> components;

        bool operator==(const ColorKey&) const = default;
    };

    // An empty text is laid out as a single space, so that an empty text field still has a caret box.
    AnnotationTextLayout(std::string_view text, double fontSize, const QColor&, bool usesReferenceSample);

    // The layout for these arguments from this thread's cache (a layout's fonts belong to the thread that
    // laid it out), built when missing. The cache is emptied wholesale when an insertion finds 512 entries.
    static std::shared_ptr<const AnnotationTextLayout> cached(std::string_view text, double fontSize, const QColor&, bool usesReferenceSample);
    static std::size_t cachedLayoutCount();
    static constexpr std::size_t cacheLimit = 512;

    static ColorKey colorKey(const QColor&);
    // A sample covering the heights of the scripts in the text, so that a text annotation does not
    // jump while the user types: "HgjQy", "Hgjあ亜", "あ亜ア" or "Hgjあ".
    static std::u16string_view referenceSample(std::u16string_view text);

    const QFont& font() const { return m_font; }
    const QString& laidOutText() const { return m_laidOutText; }
    const QColor& color() const { return m_color; }
    // Rounded up to whole pixels; 0 for an empty text.
    double textWidth() const { return m_textWidth; }
    double lineHeight() const { return m_lineHeight; }
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    double leading() const { return m_leading; }
    // The glyphs of the measuring text, y up about the baseline, in whole pixels.
    const QRectF& glyphBounds() const { return m_glyphBounds; }

    // Draws with the top-left of the layout box at the point.
    void draw(QPainter&, QPointF topLeft) const;
    // Where draw puts ink and its line box, y down.
    QRectF drawnRect(QPointF topLeft) const;
    // The drawing point that centres the glyph bounds on the point.
    QPointF visualCenterOrigin(QPointF center) const;
    // The rectangle that hits and frames a text annotation drawn at the point.
    QRectF editingHitRect(QPointF topLeft, bool showBackground) const;
    // Caret x for a UTF-16 offset, rounded up to whole pixels.
    double textWidth(int upToUTF16Offset) const;
    // The UTF-16 offset nearest to an x position.
    int utf16Offset(double atX) const;

private:
    // How far the glyphs sit below the box top: centred in the line box unless that would put the
    // baseline more than `ascent` below it.
    double verticalAdjustment() const;

    QFont m_font;
    QString m_laidOutText;
    QColor m_color;
    double m_textWidth = 0;
    double m_lineHeight = 0;
    double m_ascent = 0;
    double m_descent = 0;
    double m_leading = 0;
    QRectF m_glyphBounds;
    // Glyphs positioned with the baseline at y = 0, and their ink, y down.
    QList<QGlyphRun> m_glyphRuns;
    QRectF m_inkBounds;
    // The caret x of every UTF-16 offset, 0 to the text's length.
    std::vector<double> m_caretPositions;
};

}
