#pragma once

#include <QCursor>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrovane {

// The application's pointer-shape stack over Qt's override cursor. Each push returns a token, and a
// pop takes the token back, so a view pops only what it pushed, in any order; the topmost held shape
// is the one shown. Main thread only.
class CursorStack {
public:
    using Token = std::uint64_t;

    static CursorStack& shared();

    Token push(const QCursor&);
    // A token that is not held (popped already, or never pushed) changes nothing.
    void pop(Token);
    std::size_t depth() const { return m_entries.size(); }
    // The shape on top, when any is held.
    std::optional<Qt::CursorShape> topShape() const;

private:
    void apply();

    struct Entry {
        Token token;
        QCursor cursor;
    };
    std::vector<Entry> m_entries;
    Token m_nextToken = 1;
    bool m_applied = false;
};

// One owner's hold on the stack: pushed at most once, popped on release and on destruction.
class CursorHold {
public:
    explicit CursorHold(Qt::CursorShape shape, CursorStack& stack = CursorStack::shared())
        : m_stack(stack)
        , m_shape(shape)
    {
    }
    ~CursorHold() { release(); }
    CursorHold(const CursorHold&) = delete;
    CursorHold& operator=(const CursorHold&) = delete;

    bool isHeld() const { return m_token.has_value(); }
    void hold();
    void release();

private:
    CursorStack& m_stack;
    Qt::CursorShape m_shape;
    std::optional<CursorStack::Token> m_token;
};

}
