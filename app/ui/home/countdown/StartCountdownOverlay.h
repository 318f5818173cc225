#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "platform/signal/Connection.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace kestrovane {

class DSMovementAnimator;
class MotionPreferences;
class StartCountdownState;

// The full-screen view of a start countdown: the screen dimmed by the dark window background at half
// opacity, and in its centre the caption, the number of seconds left, large, and "Esc to cancel" under
// it, the three casting one soft shadow. A new number rolls in over the old one with the kit's pop
// spring; under reduced motion it simply replaces it. Read as one element: the caption, the number as
// its value and the hint. It takes no clicks. Main thread only.
class StartCountdownOverlay final : public QWidget, public DSAccessible {
public:
    static constexpr int stackSpacing = 10;
    static constexpr int hintTopPadding = 4;
    static constexpr double numberScale = 0.92;
    static constexpr double numberMinimumScaleFactor = 0.6;
    static constexpr int shadowRadius = 10;

    // screenFrame: the frame of the screen it covers.
    StartCountdownOverlay(QRect screenFrame, QString caption, std::shared_ptr<const StartCountdownState>, const MotionPreferences&,
        QWidget* parent = nullptr);
    ~StartCountdownOverlay() override;

    QString caption() const { return m_caption; }
    // One sentence under the hint, the width of a third of the screen at most ("startCountdown_note");
    // none by default.
    void setNote(const QString&);
    QString note() const;
    // The number as shown ("%lld").
    QString numberText() const;
    static QString hintText();
    // Whether a number is still rolling in.
    bool isTransitioning() const;

    QSize sizeHint() const override;
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Stack;
    void stateChanged();
    void placeNote();
    QImage stackPicture(const Stack&) const;

    QRect m_screenFrame;
    QString m_caption;
    QLabel* m_note = nullptr;
    std::shared_ptr<const StartCountdownState> m_state;
    const MotionPreferences& m_motion;
    QString m_shownText;
    QString m_previousText;
    // 0 as a new number starts rolling in, 1 once it is in.
    double m_transition = 1;
    DSMovementAnimator* m_transitionAnimator;
    Connection m_stateConnection;
    // The stack and its shadow, drawn again only when what they show changes.
    mutable QString m_pictureKey;
    mutable QImage m_picture;
    mutable QImage m_shadow;
};

}
