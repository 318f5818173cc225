#pragma once

#include <QWidget>

#include <functional>

namespace kestrovane {

class DSButton;
class RowOrColumnLayout;

// The card that offers newly generated captions beside the current ones: "New captions ready." over
// "Keep Current" and "Use New", side by side while both fit the width, else stacked. The choice is open
// only while the caption session is idle.
class PendingCaptionsCard final : public QWidget {
public:
    static constexpr int radius = 14;
    static constexpr int horizontalPadding = 14;
    static constexpr int verticalPadding = 12;
    static constexpr int buttonSpacing = 10;
    // How far the choices' one-line labels shrink before the choices stack.
    static constexpr double choiceLabelMinimumScale = 0.85;

    struct Actions {
        std::function<void()> onKeepCurrent;
        // Whether the captions had hand edits when the card was made.
        std::function<void(bool hadEdits)> onUseNew;
    };

    PendingCaptionsCard(Actions, bool hasEdits, bool choicesEnabled, QWidget* parent = nullptr);

    QWidget& choices() const { return *m_choices; }
    DSButton& keepCurrentButton() const { return *m_keepCurrent; }
    DSButton& useNewButton() const { return *m_useNew; }
    RowOrColumnLayout& choiceLayout() const { return *m_choiceLayout; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_choices;
    RowOrColumnLayout* m_choiceLayout;
    DSButton* m_keepCurrent;
    DSButton* m_useNew;
};

}
