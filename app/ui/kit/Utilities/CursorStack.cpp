#include "app/ui/kit/Utilities/CursorStack.h"

#include <QGuiApplication>

#include <algorithm>
#include <utility>

namespace kestrovane {

CursorStack& CursorStack::shared()
{
    static CursorStack stack;
    return stack;
}

CursorStack::Token CursorStack::push(const QCursor& cursor)
{
    const Token token = m_nextToken++;
    m_entries.push_back({ token, cursor });
    apply();
    return token;
}

void CursorStack::pop(Token token)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.token == token; });
    if (found == m_entries.end())
        return;
    m_entries.erase(found);
    apply();
}

std::optional<Qt::CursorShape> CursorStack::topShape() const
{
    if (m_entries.empty())
        return std::nullopt;
    return m_entries.back().cursor.shape();
}

void CursorStack::apply()
{
    // The stack keeps exactly one override of Qt's of its own, so cursors others set stay below it.
    if (m_entries.empty()) {
        if (m_applied)
            QGuiApplication::restoreOverrideCursor();
        m_applied = false;
    } else if (m_applied) {
        QGuiApplication::changeOverrideCursor(m_entries.back().cursor);
    } else {
        QGuiApplication::setOverrideCursor(m_entries.back().cursor);
        m_applied = true;
    }
}

void CursorHold::hold()
{
    if (!m_token)
        m_token = m_stack.push(QCursor(m_shape));
}

void CursorHold::release()
{
    if (m_token)
        m_stack.pop(*std::exchange(m_token, std::nullopt));
}

}
