#include "app/ui/editor/annotations/FirstFitLayout.h"

#include <QWidget>

namespace kestrovane {

FirstFitLayout::FirstFitLayout(std::function<void(std::size_t)> onChoice, QWidget* parent)
    : QLayout(parent)
    , m_onChoice(std::move(onChoice))
{
    setContentsMargins(0, 0, 0, 0);
}

FirstFitLayout::~FirstFitLayout()
{
    for (auto* item : m_items)
        delete item;
}

void FirstFitLayout::addAlternative(QWidget* widget)
{
    addChildWidget(widget);
    addItem(new QWidgetItem(widget));
    widget->setVisible(m_items.size() == 1);
}

void FirstFitLayout::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
    invalidate();
}

QLayoutItem* FirstFitLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* FirstFitLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    auto* item = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);
    invalidate();
    return item;
}

// A hidden widget's layout item reads as empty, so the widgets themselves are measured; a widget
// with no hint of its own is as large as it must be.
static QSize idealSize(const QLayoutItem* item)
{
    const QWidget* widget = item->widget();
    return widget ? widget->sizeHint().expandedTo(widget->minimumSize()) : item->sizeHint();
}

std::size_t FirstFitLayout::choiceFor(int width) const
{
    for (std::size_t index = 0; index < m_items.size(); ++index) {
        if (idealSize(m_items[index]).width() <= width)
            return index;
    }
    return m_items.empty() ? 0 : m_items.size() - 1;
}

QSize FirstFitLayout::sizeHint() const
{
    QSize size;
    for (const auto* item : m_items)
        size = size.expandedTo(idealSize(item));
    if (!m_items.empty())
        size.setWidth(idealSize(m_items.front()).width());
    return size;
}

QSize FirstFitLayout::minimumSize() const
{
    if (m_items.empty())
        return {};
    const auto* last = m_items.back();
    const QSize minimum = last->widget() ? last->widget()->minimumSizeHint().expandedTo(last->widget()->minimumSize()) : last->minimumSize();
    return { minimum.width(), sizeHint().height() };
}

void FirstFitLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    if (m_items.empty())
        return;
    const std::size_t choice = choiceFor(rect.width());
    for (std::size_t index = 0; index < m_items.size(); ++index) {
        if (auto* widget = m_items[index]->widget())
            widget->setVisible(index == choice);
    }
    QSize size = idealSize(m_items[choice]).boundedTo(rect.size());
    if (choice + 1 == m_items.size() && choice > 0)
        size.setWidth(rect.width());
    const QRect placed(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2, size.width(), size.height());
    m_items[choice]->widget() ? m_items[choice]->widget()->setGeometry(placed) : m_items[choice]->setGeometry(placed);
    if (choice != m_chosen) {
        m_chosen = choice;
        if (m_onChoice)
            m_onChoice(choice);
    }
}

}
