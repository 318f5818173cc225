#pragma once

#include <QPushButton>

namespace kestrovane {

class HoverHighlight;

// A quiet full-width text button: the localized title in the body font and the secondary label colour,
// centred, at least 28 points high, clickable over its whole rectangle, with the hover wash.
class CaptionSecondaryLink final : public QPushButton {
public:
    static constexpr int minimumHeight = 28;
    static constexpr qreal cornerRadius = 8;

    // The title is a localization key.
    explicit CaptionSecondaryLink(const char* title, QWidget* parent = nullptr);

    HoverHighlight* hover() const { return m_hover; }

private:
    HoverHighlight* m_hover;
};

}
