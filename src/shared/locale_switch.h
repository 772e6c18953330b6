#pragma once
// Switches the number-format separators to "." and "," while the program runs
// and puts the replaced ones back at shut-down. The switch acts on the
// program's own separators (platform/separators.h), never on the user's
// system-wide settings.
#include <cstdint>
#include <string>

namespace qor {

// Locale item identifiers.
inline constexpr std::int32_t LOCALE_SLIST = 0x0C;
inline constexpr std::int32_t LOCALE_SDECIMAL = 0x0E;
inline constexpr std::int32_t LOCALE_STHOUSAND = 0x0F;

// Decimal ".", list ",", thousands "," through slots 0 to 2.
void i18n_force_us_format();
// When the item's text differs from wanted: remembers item and old text in
// the slot (0 to 10) and sets wanted. An unknown item or slot does nothing.
void i18n_force_locale_item(std::int32_t item, const std::string& wanted, std::int16_t slot);
// Writes back the remembered non-empty texts of slots 0 to 2.
void i18n_restore_locale();
// Forgets every remembered item, as at program start; for tests.
void i18n_reset_slots();

}  // namespace qor
