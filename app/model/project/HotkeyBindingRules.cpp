#include "app/model/project/HotkeyBindingRules.h"

#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane::HotkeyBindingRules {

namespace {

constexpr std::uint32_t carbonModifierBits = 0x100 | 0x200 | 0x800 | 0x1000 | 0x20000;

}

std::optional<ValidationFailure> validationFailure(std::uint32_t keyCode, std::uint32_t modifiers,
    const std::vector<HotkeyManager::Binding>& otherBindings)
{
    if (std::ranges::find(blockedKeyCodes, keyCode) != std::end(blockedKeyCodes))
        return ValidationFailure::blockedKey;
    const std::uint32_t held = modifiers & carbonModifierBits;
    if (held == 0)
        return ValidationFailure::modifierRequired;
    if (HotkeyBinding::isShiftOrOptionOnly(held))
        return ValidationFailure::shiftOrOptionOnly;
    const HotkeyManager::Binding typed { keyCode, modifiers };
    if (std::ranges::find(otherBindings, typed) != otherBindings.end())
        return ValidationFailure::conflict;
    return std::nullopt;
}

std::optional<ValidationFailure> resetValidationFailure(AppPreferences::HotkeySlot slot,
    const std::map<AppPreferences::HotkeySlot, HotkeyManager::Binding>& currentBindings)
{
    std::vector<HotkeyManager::Binding> others;
    for (const auto& [other, binding] : currentBindings) {
        if (other != slot)
            others.push_back(binding);
    }
    const auto fallback = AppPreferences::defaultHotkeyBinding(slot);
    return validationFailure(fallback.keyCode, fallback.modifiers, others);
}

std::string localizedMessage(ValidationFailure failure)
{
    return localizedMessage(failure, Localizer::shared());
}

std::string localizedMessage(ValidationFailure failure, const Localizer& localizer)
{
    switch (failure) {
    case ValidationFailure::blockedKey:
        return localizer.localizedString("This key cannot be used as a shortcut.");
    case ValidationFailure::modifierRequired:
        return localizer.localizedString("A modifier key (\u2318, \u21E7, \u2325, \u2303, or fn) is required.", "A modifier key (Ctrl, Alt, Shift, Super or Fn) is required.");
    case ValidationFailure::shiftOrOptionOnly:
        return localizer.localizedString("Shortcuts that use Shift or Option require Command, Control, or fn.");
    case ValidationFailure::conflict:
        return localizer.localizedString("This shortcut conflicts with another action.");
    }
    return {};
}

}
