// Menu selection: one entry chosen from a list of texts laid out in one or more columns.
#pragma once
#include <cstdint>
#include <string_view>

inline constexpr uint16_t kLeaveLeft = 256;   // the user left a one-column menu to the left
inline constexpr uint16_t kLeaveRight = 512;  // ... or to the right (one-row menus: Up / Down)

// Lets the user choose one of n entries. choice is in/out: the low byte is the entry number
// (0 = Esc), the high byte the leave flags. The key that ended the menu is in the last key code.
void MenuChoice(int x, int y, int w, int columns, const std::string_view* entries, int n,
                uint16_t& choice, bool display_only, uint8_t normal_attr, uint8_t highlight_attr,
                bool hot_letters);
// MenuChoice with attribute 7, highlight 78h and hot letters on.
void MenuChoiceDefault(int x, int y, int w, int columns, const std::string_view* entries, int n,
                       uint16_t& choice, bool display_only);
