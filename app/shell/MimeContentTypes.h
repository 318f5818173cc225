#pragma once

#include "app/state/screenshots/ContentType.h"
#include "platform/fs/Url.h"

#include <optional>

class QMimeType;

namespace kestrovane {

// Media types from the shared-mime-info database, looked up by file name alone: nothing of the file
// is read, so a file being written or on a slow disk answers at once.
namespace MimeContentTypes {

// The type of the file by its name; none when the name says nothing (the database's default type).
std::optional<ContentType> contentType(const Url&);
std::optional<ContentType> contentType(const QMimeType&);

}

}
