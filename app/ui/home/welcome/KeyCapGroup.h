#pragma once

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace kestrovane {

// A shortcut slot's key visual: the keys as one large text the way the desktop writes a combination
// ("Ctrl+Shift+4"), tracked by 4 points. While its slot listens the glyphs sit centred in a dashed
// chip at least 212 × 50 points, glowing in the brand shadow; with no key held yet the chip shows the
// "Press keys…" prompt at the opacity its slot gives it. It takes no clicks.
class KeyCapGroup final : public QWidget {
public:
    static constexpr qreal tracking = 4;
    static constexpr int glowRadius = 12;
    static constexpr double glowOpacity = 0.5;
    static constexpr int chipSidePadding = 14;
    static constexpr int chipMinimumWidth = 212;
    static constexpr int chipMinimumHeight = 50;
    static constexpr qreal chipCornerRadius = 12;
    static constexpr double chipFillOpacity = 0.045;
    static constexpr double chipStrokeOpacity = 0.62;
    static constexpr qreal chipStrokeWidth = 0.75;
    static constexpr qreal dash = 3;
    static constexpr qreal dashGap = 3.5;

    explicit KeyCapGroup(QWidget* parent = nullptr);

    // The glyph font: the key-glyph size, tracked.
    static QFont glyphFont();

    const std::vector<std::string>& keys() const { return m_keys; }
    bool isListening() const { return m_listening; }
    // The prompt shows while listening with no key.
    bool showsPrompt() const { return m_listening && m_keys.empty(); }
    double promptOpacity() const { return m_promptOpacity; }
    // The key caps as one text, for reading out.
    QString text() const;

    void setKeys(std::vector<std::string>);
    void setListening(bool);
    void setPromptOpacity(double);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QSizeF glyphsSize() const;
    void paintGlyphs(QPainter&, const QRectF& bounds) const;

    std::vector<std::string> m_keys;
    bool m_listening = false;
    double m_promptOpacity = 1;
};

}
