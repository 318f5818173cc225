#pragma once

#include <QImage>

namespace kestrovane {

// The image scaled by `scale` about its top-left corner with a Lanczos-3 filter (widened by the
// reduction when shrinking, so nothing aliases; each value held within the range of the pixels under
// the central lobe, so edges do not ring), into a target of width × height pixels. The image is
// extended by repeating its edge pixels; target pixels whose centre falls beyond the scaled image are
// transparent. Null for a null input, a scale that is not a positive finite number, a target side
// below 1, or when memory runs out. The result is in our pixel layout.
QImage lanczosScaled(const QImage&, double scale, int width, int height);

// The share of the normalised Lanczos-3 kernel, centred at `position` along one axis of an enlarged
// image (source pixels with centres at half units), that falls on the source pixels first...end − 1:
// how much of a pixel near the image's end an enlargement keeps when nothing lies beyond that end.
// Held within 0...1 (the outer lobes may add up to more); 1 where the kernel lies wholly inside.
double lanczosShareWithin(double position, int first, int end);

}
