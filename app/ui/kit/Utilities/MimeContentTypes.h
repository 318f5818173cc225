#pragma once

#include "app/state/screenshots/ContentType.h"
#include "platform/fs/Url.h"

#include <optional>

class QIODevice;
class QMimeType;

namespace kestrovane {

// Media types from the shared-mime-info database, looked up by file name alone, so that a file being
// written or on a slow disk answers at once, or, where a name must not be trusted, by what an opened
// file holds.
namespace MimeContentTypes {

// The type of the file by its name; none when the name says nothing (the database's default type).
std::optional<ContentType> contentType(const Url&);
std::optional<ContentType> contentType(const QMimeType&);
// The type the first bytes of the open device tell, its name not consulted; none when they say nothing.
std::optional<ContentType> contentTypeOfData(QIODevice&);

}

}
