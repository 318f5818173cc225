#pragma once

#include "app/model/project/EditorStateSnapshot.h"
#include "app/model/project/Project.h"
#include "app/model/project/ProjectDocument.h"
#include "app/storage/package/ProjectBundleIO.h"
#include "app/storage/tests/TemporaryPreferences.h"
#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrovane::test {

// A project package on disk: "<folder>/Demo.kestrovane" with "media" and "backgrounds".
class ProjectPackageFixture {
public:
    ProjectPackageFixture()
        : m_bundle(m_folder / "Demo.kestrovane")
    {
        std::filesystem::create_directories(m_bundle / "media");
        std::filesystem::create_directories(m_bundle / "backgrounds");
    }

    const std::filesystem::path& folder() const { return m_folder.path(); }
    const std::filesystem::path& bundle() const { return m_bundle; }
    Url bundleURL() const { return Url::fileUrl(m_bundle.native()); }
    // The preferences the package is read with, kept outside its folder.
    const UserDefaults& preferences() const { return *m_preferences.defaults; }

    std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const
    {
        auto path = m_bundle / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    // A video project naming the URL texts as they are stored.
    static Project project(const std::string& video, const std::vector<std::string>& backgrounds = {})
    {
        TemporaryPreferences preferences;
        Project project(*Url::fromString(video), 4, *preferences.defaults);
        for (const auto& background : backgrounds)
            project.look.canvasCustomBackgroundURLs.push_back(*Url::fromString(background));
        if (!backgrounds.empty())
            project.look.canvasCustomBackgroundURL = *Url::fromString(backgrounds.front());
        return project;
    }

    static std::string documentText(const Project& project)
    {
        return ProjectDocument::encode(ProjectDocument::forSaving(project, EditorStateSnapshot {})).dump(2);
    }

    void writeDocument(const Project& project) const { write("project.json", documentText(project)); }

    // A recording "media/clip.mov" with the background "backgrounds/sky.png", opened as the editor
    // opens it.
    Project writeAndLoadSample() const
    {
        write("media/clip.mov", "recording");
        write("backgrounds/sky.png", "sky");
        writeDocument(project("media/clip.mov", { "backgrounds/sky.png" }));
        return ProjectBundleIO::load(bundleURL(), preferences()).project;
    }

    // Every entry below the package, with its size, so a test can tell that nothing changed.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.path())) {
            auto text = entry.path().lexically_relative(m_folder.path()).native();
            if (entry.is_symlink())
                text += "@";
            else if (entry.is_regular_file())
                text += ":" + std::to_string(entry.file_size());
            entries.push_back(text);
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }

private:
    TemporaryDirectory m_folder;
    std::filesystem::path m_bundle;
    TemporaryPreferences m_preferences;
};

// The number of descriptors this process holds open.
inline std::size_t openDescriptorCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

}
