#pragma once

#include <QRectF>
#include <QWidget>

#include <optional>
#include <string>

class QPainter;

namespace kestrovane {

// One restore hint: the forward chevron and the hidden length on a capsule, at least 44 points wide
// and never truncated.
struct TrimRestoreHint {
    static constexpr double padding = 8;
    static constexpr double spacing = 4;
    static constexpr double minimumWidth = 44;

    std::string label;

    double idealWidth() const;
    void paint(QPainter&, const QRectF& bounds) const;
};

// The hints above a clip bar of how much media lies hidden beyond each trimmed edge: a single hint at
// its own edge, or both with at least 8 points between them, or none when both do not fit. It never
// takes the pointer.
class TrimRestoreHints final : public QWidget {
public:
    static constexpr double minimumGap = 8;

    explicit TrimRestoreHints(QWidget* parent);

    void setTexts(std::optional<std::string> start, std::optional<std::string> end);
    // The capsules drawn at this width, in order (start, end), each as tall as the widget.
    struct Frames {
        std::optional<QRectF> start;
        std::optional<QRectF> end;
        bool operator==(const Frames&) const = default;
    };
    Frames frames() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<TrimRestoreHint> m_start;
    std::optional<TrimRestoreHint> m_end;
};

}
