#include "app/ui/editor/annotation-canvas/AnnotationCanvasCursorSink.h"

#include "app/ui/kit/Utilities/CursorStack.h"

#include <optional>
#include <utility>

namespace kestrovane {

namespace {

class StackHold {
public:
    explicit StackHold(CursorStack& stack)
        : m_stack(stack)
    {
    }
    ~StackHold() { pop(); }
    StackHold(const StackHold&) = delete;
    StackHold& operator=(const StackHold&) = delete;

    // A push while one is held replaces it, so the hold never has two entries on the stack.
    void push(AnnotationCanvasCursorStyle style)
    {
        pop();
        m_token = m_stack.push(QCursor(AnnotationCanvasCursorSink::shape(style)));
    }
    void pop()
    {
        if (m_token)
            m_stack.pop(*std::exchange(m_token, std::nullopt));
    }

private:
    CursorStack& m_stack;
    std::optional<CursorStack::Token> m_token;
};

}

Qt::CursorShape AnnotationCanvasCursorSink::shape(AnnotationCanvasCursorStyle style)
{
    switch (style) {
    case AnnotationCanvasCursorStyle::arrow:
        return Qt::ArrowCursor;
    case AnnotationCanvasCursorStyle::crosshair:
        return Qt::CrossCursor;
    case AnnotationCanvasCursorStyle::iBeam:
        return Qt::IBeamCursor;
    case AnnotationCanvasCursorStyle::openHand:
        return Qt::OpenHandCursor;
    case AnnotationCanvasCursorStyle::closedHand:
        return Qt::ClosedHandCursor;
    }
    return Qt::ArrowCursor;
}

AnnotationCanvasCursorSink AnnotationCanvasCursorSink::cursorStack(CursorStack& stack)
{
    auto hold = std::make_shared<StackHold>(stack);
    return { [hold](AnnotationCanvasCursorStyle style) { hold->push(style); }, [hold] { hold->pop(); } };
}

}
