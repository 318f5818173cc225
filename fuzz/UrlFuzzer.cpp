#include "fuzz/FuzzCheck.h"
#include "platform/fs/Url.h"

#include <nlohmann/json.hpp>

using namespace kestrovane;

// URL text from project files and automation requests, and file paths made into URLs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);

    if (input.starts_with('/')) {
        Url file = Url::fileUrl(input);
        fuzz::require(Url::fromString(file.string()).has_value(), "a file URL is a URL");
        fuzz::require(file.path() == input, "a file URL names the path it was made of");
    }
    Url relative = Url::relativePath(input);
    fuzz::require(input.empty() || Url::fromString(relative.string()).has_value(), "a relative path is a URL");
    fuzz::require(relative.path() == input && relative.scheme().empty(), "a relative path names the path and has no scheme");

    auto url = Url::fromString(input);
    if (!url)
        return 0;
    fuzz::require(url->string() == input, "a URL keeps its text");
    fuzz::require(Url::decode(Url::encode(*url)) == *url, "a URL reads back as written");
    // Every part of an accepted URL can be taken apart, and what is built from it is a URL again.
    fuzz::require(url->hasAuthority() == url->host().has_value(), "a URL has a host exactly when it has an authority");
    fuzz::require(!url->query() || url->query()->find('#') == std::string::npos, "a query ends at the fragment");
    fuzz::require(Url::fromString(url->standardizedFileUrl().string()).has_value(), "a standardized file URL is a URL");
    fuzz::require(Url::fromString(url->appendingPathComponent("a").string()).has_value(), "an appended path is a URL");
    const std::string last = url->lastPathComponent();
    fuzz::require(last.starts_with(url->lastPathComponentDeletingExtension()), "the name without extension begins the name");
    fuzz::require(last.ends_with(url->pathExtension()), "the extension ends the name");
    fuzz::require(Url::strictlyPercentDecoded(url->encodedPath()) == url->path(), "an accepted URL's path decodes strictly");
    return 0;
}
