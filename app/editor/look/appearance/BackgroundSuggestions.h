#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/look/CanvasMeshGradient.h"

#include <QImage>

#include <functional>
#include <vector>

namespace kestrovane {

// Canvas backgrounds proposed for a picture: solid colours, two-colour gradients and mesh gradients.
struct BackgroundSuggestions {
    std::vector<RGBAColor> solid;
    std::vector<std::vector<RGBAColor>> gradients;
    std::vector<CanvasMeshGradient> meshGradients;
};

// Works out at most `count` of each for the picture off the main thread and hands them to the
// completion on the main thread.
using BackgroundSuggesting = std::function<void(QImage, int count, std::function<void(BackgroundSuggestions)> completion)>;

}
