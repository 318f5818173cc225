#pragma once

#include "app/diagnostics/feedback/HelpIconState.h"

#include <QAbstractButton>
#include <QPointer>

namespace kestrovane {

class DSPopover;

// The question mark beside "Include app details": resting the pointer on it, focusing it or clicking it
// shows, in a popover below it, what the app details contain. Main thread only.
class FeedbackAppDetailsHelpIcon final : public QAbstractButton {
public:
    static constexpr const char* helpSentence = "App details include app version, build number, update channel, OS version, and permission status.";
    static constexpr int side = 20;
    static constexpr int popoverWidth = 270;
    static constexpr int popoverInset = 12;

    explicit FeedbackAppDetailsHelpIcon(MainExecutor& = MainExecutor::shared(), QWidget* parent = nullptr);
    ~FeedbackAppDetailsHelpIcon() override;

    const HelpIconState& state() const { return m_state; }
    // None while the help is hidden.
    DSPopover* popover() const;

    QSize sizeHint() const override { return { side, side }; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool hitButton(const QPoint&) const override;

private:
    void presentationChanged();

    HelpIconState m_state;
    QPointer<DSPopover> m_popover;
};

}
