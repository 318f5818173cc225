#pragma once

#include <QImage>
#include <QSize>

namespace kestrovane {

// The pixels the video surface shows: two pictures of the drawable size, one shown while the other is
// rendered, swapped when a frame is done. They are made when the size changes and at no other time;
// a size that cannot be allocated (or is beyond any screen) leaves none, and nothing is drawn.
class PreviewDrawable {
public:
    // Pictures larger than this many pixels are not made.
    static constexpr double largestPixelCount = 8192.0 * 8192.0;

    QSize size() const { return m_size; }
    // Makes both pictures anew for the size; answers whether they could be made.
    bool setSize(QSize);
    bool isAllocated() const { return !m_front.isNull() && !m_back.isNull(); }

    const QImage& front() const { return m_front; }
    const QImage& back() const { return m_back; }
    // Lends the back picture to the frame being rendered: it has no other owner then, so the render
    // writes into it without copying it. Null while lent.
    QImage takeBack() { return std::move(m_back); }
    // A rendered picture of the drawable's size becomes the front one, the old front the back one. One of
    // another size (the drawable changed meanwhile) is let go.
    bool present(QImage rendered);
    // A lent picture that was not drawn into comes back as the back one, if it still fits.
    void giveBack(QImage unused);
    // How many times the pictures were made.
    int allocations() const { return m_allocations; }

private:
    QSize m_size;
    QImage m_front;
    QImage m_back;
    int m_allocations = 0;
};

}
