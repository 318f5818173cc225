#pragma once

#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/ui/export/settings/ExportOutputSection.h"
#include "platform/json/EnumRawValues.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class ExportMenuSettingRow;
class ExportQualityRow;

// What the video and GIF sections share: their three profile rows and the Resolution menu.
namespace ExportMotionSettings {

// The rows of the `smallerFile`, `recommended` and `highQuality` profiles (never `custom`): the name,
// the line under it, the estimated size of the profile's output in that format, selected while it is the current
// profile. A click tells onManualEdit the fields, then applies the profile.
template<typename Profile>
std::vector<ExportOutputSection::ProfileEntry> profileEntries(const std::shared_ptr<EditorViewModel>& viewModel, const std::string& identifierPrefix,
    std::function<Profile(const EditorExports&)> current,
    ExportFormat format,
    std::function<void(EditorExports&, Profile)> apply, ExportOutputSection::ManualEdit onManualEdit, std::set<VideoExportDefaultField> fields)
{
    std::vector<ExportOutputSection::ProfileEntry> entries;
    const std::weak_ptr<EditorViewModel> model = viewModel;
    for (const Profile profile : { Profile::smallerFile, Profile::recommended, Profile::highQuality }) {
        auto rowFields = [model, profile, current, format] {
            ExportPresetRow::Fields shown { .title = displayName(profile), .subtitle = exportSheetSubtitle(profile) };
            if (auto live = model.lock()) {
                const auto& exports = live->exports();
                const auto pair = settings(profile, *live->sourcePixelSize);
                shown.detail = exports.estimatedFileSizeText(format, pair.resolution, pair.qualityPercent);
                shown.isSelected = current(exports) == profile;
            }
            return shown;
        };
        auto action = [model, profile, apply, onManualEdit, fields] {
            if (onManualEdit)
                onManualEdit(fields);
            if (auto live = model.lock())
                apply(live->exports(), profile);
        };
        entries.push_back({ identifierPrefix + std::string(rawValue(profile)), std::move(rowFields), std::move(action) });
    }
    return entries;
}

// The Resolution menu over `half`, `twoThirds`, `one` and `two`; a choice tells onManualEdit
// {resolution} first.
ExportMenuSettingRow* resolutionMenu(const std::shared_ptr<EditorViewModel>&, const std::string& identifier, ExportOutputSection::ManualEdit);

// A quality slider over 0...100 that tells onManualEdit the field before it writes.
ExportQualityRow* qualitySlider(const std::shared_ptr<EditorViewModel>&, PublishedProperty<double>& (EditorExports::*property)(),
    VideoExportDefaultField, const std::string& identifier, const std::string& title, ExportOutputSection::ManualEdit);

}

}
