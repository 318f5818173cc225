#include "app/ui/editor/preview/PreviewDrawable.h"

namespace kestrovane {

bool PreviewDrawable::setSize(QSize size)
{
    m_size = size;
    m_front = QImage();
    m_back = QImage();
    if (size.isEmpty() || static_cast<double>(size.width()) * size.height() > largestPixelCount)
        return false;
    m_front = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_back = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (m_front.isNull() || m_back.isNull()) {
        m_front = QImage();
        m_back = QImage();
        return false;
    }
    m_front.fill(Qt::transparent);
    m_back.fill(Qt::transparent);
    ++m_allocations;
    return true;
}

void PreviewDrawable::giveBack(QImage unused)
{
    if (m_back.isNull() && !unused.isNull() && unused.size() == m_size)
        m_back = std::move(unused);
}

bool PreviewDrawable::present(QImage rendered)
{
    if (rendered.isNull() || rendered.size() != m_size || m_front.isNull())
        return false;
    m_back = std::move(m_front);
    m_front = std::move(rendered);
    return true;
}

}
