#include "app/model/project/Project.h"

#include "platform/json/KeyedReader.h"

#include <nlohmann/json.hpp>
#include <set>

namespace kestrovane {

namespace {

using Role = ProjectMediaReference::Role;

// Appends each reference whose standardized path has not been taken yet (the first occurrence wins).
void appendDistinct(std::vector<ProjectMediaReference>& list, std::set<std::string>& seenPaths, ProjectMediaReference reference)
{
    if (seenPaths.insert(reference.url.standardizedPath()).second)
        list.push_back(std::move(reference));
}

[[noreturn]] void failTooManyCustomBackgrounds(const CodingPath& path)
{
    throw CodingError(CodingError::Kind::dataCorrupted, path, "Too many custom backgrounds");
}

}

std::vector<ProjectMediaReference> Project::customBackgroundReferences() const
{
    std::vector<ProjectMediaReference> references;
    std::set<std::string> seen;
    if (look.canvasCustomBackgroundURL)
        appendDistinct(references, seen, { Role::customBackground, *look.canvasCustomBackgroundURL });
    for (const auto& url : look.canvasCustomBackgroundURLs)
        appendDistinct(references, seen, { Role::customBackground, url });
    return references;
}

std::vector<ProjectMediaReference> Project::mediaReferences(bool includingLegacyStill) const
{
    std::vector<ProjectMediaReference> references;
    std::set<std::string> seen;
    if (mediaKind == MediaKind::video)
        appendDistinct(references, seen, { Role::sourceVideo, sourceVideoURL });
    else if (sourceImageURL)
        appendDistinct(references, seen, { Role::sourceImage, *sourceImageURL });
    else if (includingLegacyStill)
        appendDistinct(references, seen, { Role::sourceImage, sourceVideoURL });
    for (auto& reference : customBackgroundReferences())
        appendDistinct(references, seen, std::move(reference));
    return references;
}

std::vector<ProjectMediaReference> Project::saveInputReferences(bool includingLegacyStill) const
{
    auto references = mediaReferences(includingLegacyStill);
    if (mediaKind != MediaKind::video || !sourceImageURL)
        return references;
    std::string imagePath = sourceImageURL->standardizedPath();
    for (const auto& reference : references) {
        if (reference.url.standardizedPath() == imagePath)
            return references;
    }
    references.insert(references.begin(), { Role::sourceImage, *sourceImageURL });
    return references;
}

namespace {

// The URL fields of a project, in the order in which they are rewritten.
struct MediaFields {
    MediaKind mediaKind;
    Url& sourceVideoURL;
    std::optional<Url>& sourceImageURL;
    std::vector<Url>& canvasCustomBackgroundURLs;
    std::optional<Url>& canvasCustomBackgroundURL;
};

void rewrite(MediaFields fields, const std::function<Url(const ProjectMediaReference&)>& transform)
{
    fields.sourceVideoURL = transform({ fields.mediaKind == MediaKind::screenshot ? Role::sourceImage : Role::sourceVideo, fields.sourceVideoURL });
    if (fields.sourceImageURL)
        fields.sourceImageURL = transform({ Role::sourceImage, *fields.sourceImageURL });
    std::vector<Url> backgrounds;
    backgrounds.reserve(fields.canvasCustomBackgroundURLs.size());
    for (const auto& url : fields.canvasCustomBackgroundURLs)
        backgrounds.push_back(transform({ Role::customBackground, url }));
    fields.canvasCustomBackgroundURLs = std::move(backgrounds);
    if (fields.canvasCustomBackgroundURL)
        fields.canvasCustomBackgroundURL = transform({ Role::customBackground, *fields.canvasCustomBackgroundURL });
}

}

void Project::rewriteMediaFields(const std::function<Url(const ProjectMediaReference&)>& transform)
{
    rewrite({ mediaKind, sourceVideoURL, sourceImageURL, look.canvasCustomBackgroundURLs, look.canvasCustomBackgroundURL }, transform);
}

std::vector<ProjectMediaReference> Project::mediaFieldReferences() const
{
    // A dry run of the rewrite over copies of the URL fields alone; copying the whole project would copy
    // its recordings too.
    std::vector<ProjectMediaReference> recorded;
    Url video = sourceVideoURL;
    std::optional<Url> image = sourceImageURL;
    std::vector<Url> backgrounds = look.canvasCustomBackgroundURLs;
    std::optional<Url> selected = look.canvasCustomBackgroundURL;
    rewrite({ mediaKind, video, image, backgrounds, selected }, [&](const ProjectMediaReference& reference) {
        recorded.push_back(reference);
        return reference.url;
    });
    return recorded;
}

std::vector<Url> Project::decodedCustomBackgroundURLs(const KeyedReader& from, const std::optional<Url>& selected)
{
    constexpr std::string_view key = "canvasCustomBackgroundURLs";
    std::vector<Url> urls;
    if (const nlohmann::json* list = from.ifPresent(key)) {
        CodingPath path = from.pathFor(key);
        std::size_t count = requireArray(*list, path);
        urls.reserve(std::min(count, maximumCustomBackgroundCount));
        for (std::size_t index = 0; index < count; ++index) {
            if (urls.size() >= maximumCustomBackgroundCount)
                failTooManyCustomBackgrounds(path);
            urls.push_back(Url::decode(arrayElement(*list, index), elementPath(path, index)));
        }
    }
    if (!selected || std::find(urls.begin(), urls.end(), *selected) != urls.end())
        return urls;
    if (urls.size() >= maximumCustomBackgroundCount)
        failTooManyCustomBackgrounds(from.pathFor("canvasCustomBackgroundURL"));
    urls.push_back(*selected);
    return urls;
}

}
