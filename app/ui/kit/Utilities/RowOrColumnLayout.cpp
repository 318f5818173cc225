#include "app/ui/kit/Utilities/RowOrColumnLayout.h"

#include <QWidget>

#include <algorithm>

namespace kestrovane {

RowOrColumnLayout::RowOrColumnLayout(int spacing, QWidget* parent)
    : QLayout(parent)
    , m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

RowOrColumnLayout::~RowOrColumnLayout()
{
    for (QLayoutItem* item : m_items)
        delete item;
}

void RowOrColumnLayout::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
    invalidate();
}

int RowOrColumnLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* RowOrColumnLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[std::size_t(index)] : nullptr;
}

QLayoutItem* RowOrColumnLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* taken = m_items[std::size_t(index)];
    m_items.erase(m_items.begin() + index);
    invalidate();
    return taken;
}

bool RowOrColumnLayout::fitsInRow(int width) const
{
    const QMargins margins = contentsMargins();
    int needed = m_gap * std::max(0, count() - 1);
    for (const QLayoutItem* item : m_items)
        needed += item->minimumSize().width();
    return needed <= width - margins.left() - margins.right();
}

// Equal shares, except that an item whose minimum is wider than its share gets its minimum and the
// others share what is left: a row that fits never squeezes one item below its minimum.
std::vector<int> RowOrColumnLayout::rowWidths(int available) const
{
    const std::size_t n = m_items.size();
    std::vector<int> widths(n, 0);
    std::vector<bool> atMinimum(n, false);
    bool changed = true;
    while (changed) {
        changed = false;
        int left = available;
        std::size_t sharing = 0;
        for (std::size_t index = 0; index < n; ++index) {
            if (atMinimum[index])
                left -= m_items[index]->minimumSize().width();
            else
                ++sharing;
        }
        const int share = sharing > 0 ? left / int(sharing) : 0;
        for (std::size_t index = 0; index < n; ++index) {
            const int minimum = m_items[index]->minimumSize().width();
            if (!atMinimum[index] && minimum > share) {
                atMinimum[index] = true;
                changed = true;
            }
            widths[index] = atMinimum[index] ? minimum : share;
        }
    }
    return widths;
}

int RowOrColumnLayout::itemsHeight(bool row, int innerWidth) const
{
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        const int own = item->hasHeightForWidth() ? item->heightForWidth(innerWidth) : item->sizeHint().height();
        height = row ? std::max(height, own) : height + own;
    }
    if (!row)
        height += m_gap * std::max(0, count() - 1);
    return height;
}

QSize RowOrColumnLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    int width = m_gap * std::max(0, count() - 1);
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return { width + margins.left() + margins.right(), height + margins.top() + margins.bottom() };
}

QSize RowOrColumnLayout::minimumSize() const
{
    // The column: as wide as the widest item's minimum.
    const QMargins margins = contentsMargins();
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        width = std::max(width, item->minimumSize().width());
        height = std::max(height, item->minimumSize().height());
    }
    return { width + margins.left() + margins.right(), height + margins.top() + margins.bottom() };
}

int RowOrColumnLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const bool row = fitsInRow(width);
    const int inner = width - margins.left() - margins.right();
    const int share = row && count() > 0 ? (inner - m_gap * (count() - 1)) / count() : inner;
    return itemsHeight(row, share) + margins.top() + margins.bottom();
}

void RowOrColumnLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    m_row = fitsInRow(rect.width());
    const int n = count();
    if (n == 0)
        return;
    if (m_row) {
        const auto widths = rowWidths(area.width() - m_gap * (n - 1));
        const int height = itemsHeight(true, (area.width() - m_gap * (n - 1)) / n);
        int x = area.left();
        for (int index = 0; index < n; ++index) {
            // The last one takes what rounding left over.
            const int width = index == n - 1 ? area.right() + 1 - x : widths[std::size_t(index)];
            m_items[std::size_t(index)]->setGeometry(QRect(x, area.top(), width, height));
            x += width + m_gap;
        }
        return;
    }
    int y = area.top();
    for (QLayoutItem* item : m_items) {
        const int height = item->hasHeightForWidth() ? item->heightForWidth(area.width()) : item->sizeHint().height();
        item->setGeometry(QRect(area.left(), y, area.width(), height));
        y += height + m_gap;
    }
}

}
