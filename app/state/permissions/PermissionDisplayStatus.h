#pragma once

namespace kestrovane {

// A permission's status as the application shows it to the user.
enum class PermissionDisplayStatus { allowed, notAllowed, needsAccess, unavailable };

}
