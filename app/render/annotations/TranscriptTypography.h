#pragma once

#include <QFont>
#include <string_view>

namespace kestrovane {

// The font of captions in the renderer, the caption editors and the timeline's caption track, so that
// captions in every script fall back to fonts chosen for the transcript's language.
namespace TranscriptTypography {

// The sans-serif font of the size and weight; with a language (a BCP 47 or POSIX tag), the families
// fontconfig prefers for that language follow as fallbacks.
QFont font(double size, QFont::Weight, std::string_view language);

}

}
