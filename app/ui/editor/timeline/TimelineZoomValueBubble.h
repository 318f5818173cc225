#pragma once

#include <QString>
#include <QWidget>

namespace kestrovane {

class DSMovementAnimator;
class MotionPreferences;

// The zoom factor shown above the playback bar's zoom slider while it changes: "Timeline 2.5x" on a
// glass capsule with its edge and shadow, growing in from 0.96 about its centre as it fades in and
// shrinking back as it fades out. It takes no clicks.
class TimelineZoomValueBubble final : public QWidget {
public:
    // Room around the capsule for its shadow.
    static constexpr double margin = 4;

    TimelineZoomValueBubble(const MotionPreferences&, QWidget* parent);

    void setText(const QString&);
    const QString& text() const { return m_text; }
    // Shown or hidden with the kit's birth or dissolve motion.
    void present(bool shown);
    bool isPresented() const { return m_presented; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const MotionPreferences& m_motion;
    QString m_text;
    bool m_presented = false;
    DSMovementAnimator* m_presence;
};

}
