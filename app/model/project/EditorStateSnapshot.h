#pragma once

#include "app/model/annotations/MosaicStyle.h"
#include "app/model/coding/CodableRect.h"
#include "app/model/coding/PersistedEnumRawValue.h"
#include "app/model/coding/RGBAColor.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The editor's tool settings for one document, stored beside the project under "editorState". The editor
// fills a fresh snapshot when it saves and applies one when it opens a document. Sizes and line widths
// are fractions of the content height.
struct EditorStateSnapshot {
    static constexpr RGBAColor defaultToolColor { 1.0, 0.18, 0.18, 1.0 };
    static constexpr double defaultLineWidth = 0.007;

    std::vector<CodableRect> mosaicRegions;
    double mosaicBlockSize = 12.0;
    MosaicStyle mosaicStyle = MosaicStyle::pixelate;
    // A "mosaicStyle" string this release does not know, written back while the style stays `pixelate`.
    PersistedEnumRawValueTable unknownRawValues;
    RGBAColor textColor = defaultToolColor;
    RGBAColor arrowColor = defaultToolColor;
    RGBAColor rectangleColor = defaultToolColor;
    RGBAColor ellipseColor = defaultToolColor;
    RGBAColor lineColor = defaultToolColor;
    RGBAColor freehandColor = defaultToolColor;
    // Absent leaves the editor's number colour as it is when the snapshot is applied.
    std::optional<RGBAColor> numberColor;
    double arrowLineWidth = defaultLineWidth;
    double rectangleLineWidth = defaultLineWidth;
    double ellipseLineWidth = defaultLineWidth;
    double lineLineWidth = defaultLineWidth;
    double freehandLineWidth = defaultLineWidth;
    double annotationFontSize = 0.05;
    double annotationNumberSize = 0.034;
    bool annotationTextBackground = true;
    std::string exportFilename;
    bool screenshotImageModified = false;

    // Every key may be missing or null and then takes its default. A wrongly typed value fails the read,
    // except under "mosaicStyle", which never fails: a non-string is ignored, an unknown string remembered.
    static EditorStateSnapshot decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const EditorStateSnapshot&, const CodingPath& = {});
};

}
