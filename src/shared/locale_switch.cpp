/*
 * Replaces single number separators of the program and keeps the old texts in g_slots until they
 * are written back. Forcing must come before restoring, and a slot whose remembered text is empty
 * is passed over on restore.
 */
#include "shared/locale_switch.h"

#include <array>

#include "platform/separators.h"

namespace qor {
namespace {

struct Slot {
  std::int32_t item = 0;
  std::string previous;
};

std::array<Slot, 11> g_slots;

// The pointer leads into s, so it is valid only while the caller's copy lives.
std::string* item_field(platform::Separators& s, std::int32_t item) {
  switch (item) {
    case LOCALE_SDECIMAL:
      return &s.decimal;
    case LOCALE_SLIST:
      return &s.list;
    case LOCALE_STHOUSAND:
      return &s.thousands;
    default:
      return nullptr;
  }
}

void write_item(std::int32_t item, const std::string& text) {
  // The full set is read, changed in one place and written back, so the other separators stay as
  // they are.
  platform::Separators s = platform::current_separators();
  if (std::string* f = item_field(s, item)) {
    *f = text;
    platform::set_current_separators(s);
  }
}

std::string read_item(std::int32_t item) {
  platform::Separators s = platform::current_separators();
  const std::string* f = item_field(s, item);
  return f ? *f : std::string();
}

}  // namespace

void i18n_force_locale_item(std::int32_t item, const std::string& wanted, std::int16_t slot) {
  if (slot < 0 || slot >= static_cast<std::int16_t>(g_slots.size())) return;
  platform::Separators s = platform::current_separators();
  if (!item_field(s, item)) return;
  std::string text = read_item(item);
  const auto nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  // Nothing is remembered when the text already matches, so forcing the same format twice does not
  // overwrite the original in the slot.
  if (text == wanted) return;
  g_slots[static_cast<std::size_t>(slot)] = {item, text};
  write_item(item, wanted);
}

void i18n_force_us_format() {
  i18n_force_locale_item(LOCALE_SDECIMAL, ".", 0);
  i18n_force_locale_item(LOCALE_SLIST, ",", 1);
  i18n_force_locale_item(LOCALE_STHOUSAND, ",", 2);
}

void i18n_restore_locale() {
  for (std::size_t i = 0; i < 3; ++i) {
    if (!g_slots[i].previous.empty()) write_item(g_slots[i].item, g_slots[i].previous);
  }
}

void i18n_reset_slots() { g_slots = {}; }

}  // namespace qor
