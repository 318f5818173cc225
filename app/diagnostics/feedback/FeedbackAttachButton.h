#pragma once

#include <QAbstractButton>

namespace kestrovane {

class DSHoverAnimation;
class MotionPreferences;

// "Attach Image…" with its paperclip: plain text in the body font, semibold, that brightens from the
// tertiary to the secondary label colour while the pointer is over it, under the hover wash; Return
// and Space choose it while the focus ring shows.
class FeedbackAttachButton final : public QAbstractButton {
public:
    static constexpr qreal cornerRadius = 10;
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 8;
    static constexpr int minHeight = 28;
    static constexpr int spacing = 5;

    explicit FeedbackAttachButton(QWidget* parent = nullptr);

    // The label's colour now: tertiary at rest, secondary hovered, between them while it moves.
    QColor labelColor() const;
    // Whose reduced-motion setting the colour change follows; the application's unless told.
    void followMotion(const MotionPreferences&);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont labelFont() const;

    DSHoverAnimation* m_hover;
};

}
