#pragma once

#include "app/ui/kit/Utilities/CursorStack.h"

#include <QCursor>
#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace kestrovane {

// Shows the scissors pointer over a widget while enabled, and takes it away on every way out. Entering
// while enabled pushes it once on the cursor stack; leaving, entering while disabled, hiding, turning
// disabled and going away pop what was pushed and nothing else. While enabled the widget's own cursor is
// the scissors too, so they show at once when split mode allows, without a pointer move. Attached to its
// widget, which owns it.
class SplitModeCursorModifier final : public QObject {
public:
    explicit SplitModeCursorModifier(QWidget& target, CursorStack& stack = CursorStack::shared());
    ~SplitModeCursorModifier() override;

    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool);
    bool pushedCursor() const { return m_token.has_value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void push();
    void pop();

    QPointer<QWidget> m_target;
    CursorStack& m_stack;
    bool m_isEnabled = false;
    std::optional<CursorStack::Token> m_token;
};

}
