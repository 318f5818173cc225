#pragma once

#include <QImage>
#include <QSize>

namespace kestrovane {

// A large picture whose pixels lie on huge pages where the system lends them: one read along slanted
// lines, as a projection reads its source, reaches a new small page every few pixels, more than the
// processor's address cache holds, and waits on the page tables for many of its reads.
namespace HugePageImage {

// A picture of the size in a format of 32 bits a pixel, as QImage(size, format) makes it: its pixels
// on memory aligned and marked for huge pages when it spans at least one, else an ordinary picture.
// The kernel takes the advice as it can; the picture is the same either way. Null when memory is short.
QImage make(QSize size, QImage::Format format);

}

}
