#pragma once

#include <string_view>

namespace kestrovane {

// A permission's status as the application shows it to the user.
enum class PermissionDisplayStatus { allowed, notAllowed, needsAccess, unavailable };

// The colour role of a status text; views resolve it for the dark appearance.
enum class PermissionTint { label, red, orange, secondaryLabel };

// "Allowed", "Not allowed", "Needs access" or "Unavailable" (keys of the string table).
std::string_view permissionStatusText(PermissionDisplayStatus);
PermissionTint tint(PermissionDisplayStatus);
// Whether a row offers to open the desktop's settings: only while access is missing.
bool offersSettings(PermissionDisplayStatus);

}
