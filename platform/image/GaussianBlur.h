#pragma once

#include <QImage>
#include <vector>

namespace kestrovane {

class ForkJoinPool;

// A separable Gaussian blur with standard deviation sigma (in pixels). The image is extended by
// repeating its edge pixels outward without limit, so edges neither darken nor fade, and the result
// has exactly the input's bounds. A sigma that is not a positive finite number leaves the pixels as
// they are. The result is in our pixel layout; it is null when the input is null or memory runs out.
QImage gaussianBlurred(const QImage&, double sigma);
// The same blur with its rows shared out among `threads` threads of its own (the calling one among
// them): for a large picture blurred once while the caller waits for it, such as an export's drop
// shadow. The pixels are those of the call above.
QImage gaussianBlurred(const QImage&, double sigma, unsigned threads);

// The working memory of the blur, kept by a caller that blurs images of one size again and again so
// that no call after the first allocates.
struct GaussianBlurBuffers {
    std::vector<float> rows;
    std::vector<float> line;
    // The working lines of a pool's other threads.
    std::vector<std::vector<float>> helperLines;
};
// The same blur written over an image in our pixel layout (a shared image is detached first). False
// for a null image or another layout (the image unchanged), or when memory runs out.
bool gaussianBlurInPlace(QImage&, double sigma, GaussianBlurBuffers&);
// The same with the rows of each pass shared out among the threads of the pool, for a picture blurred
// anew at every frame of an animation; the pixels are those of the call above.
bool gaussianBlurInPlace(QImage&, double sigma, GaussianBlurBuffers&, ForkJoinPool&);

}
