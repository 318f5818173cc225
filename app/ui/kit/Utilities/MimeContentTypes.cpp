#include "app/ui/kit/Utilities/MimeContentTypes.h"

#include <QMimeDatabase>
#include <QMimeType>

namespace kestrovane::MimeContentTypes {

std::optional<ContentType> contentType(const QMimeType& type)
{
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    ContentType answer { type.name().toStdString(), {} };
    for (const auto& ancestor : type.allAncestors())
        answer.ancestors.push_back(ancestor.toStdString());
    return answer;
}

std::optional<ContentType> contentType(const Url& url)
{
    const auto path = url.localFilePath();
    if (!path)
        return std::nullopt;
    return contentType(QMimeDatabase().mimeTypeForFile(QString::fromStdString(*path), QMimeDatabase::MatchExtension));
}

std::optional<ContentType> contentTypeOfData(QIODevice& device)
{
    return contentType(QMimeDatabase().mimeTypeForData(&device));
}

}
