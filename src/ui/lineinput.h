// The line input fields: EditLine for a text and EditInteger for a whole number, typed at the
// cursor position. A freshly opened field is replaced as a whole by the first character typed
// and edited in place after any other key. Both end on Enter or Esc and hand back what is in the
// field in both cases; the ending key is left in the last key code.
#pragma once
#include <array>
#include <cstdint>
#include <string>

inline constexpr int kLineInputWidth = 80;  // a field never reaches past column 79

struct LineInput {
  bool first_key_flag;  // the field has just opened: the next character replaces it
};
extern LineInput line_input;

namespace lineinput {
constexpr std::array<bool, 256> MakeWordCharacters() {
  std::array<bool, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  for (int c = 128; c <= 154; ++c) t[c] = true;  // Ç ü é â ä à å ç ê ë è ï î ì Ä Å É æ Æ ô ö ò û ù ÿ Ö Ü
  t[225] = true;                                 // ß
  return t;
}
}  // namespace lineinput

// The characters that make up a word for the word-wise movements and deletion.
inline constexpr std::array<bool, 256> kWordCharacters = lineinput::MakeWordCharacters();
static_assert(kWordCharacters['0'] && kWordCharacters['z'] && kWordCharacters[0x84] &&
              kWordCharacters[0x9A] && kWordCharacters[0xE1] && !kWordCharacters[' '] &&
              !kWordCharacters['_'] && !kWordCharacters[0x9B] && !kWordCharacters[0xA0]);

void InitLineInput();  // no field open
// Edits text (at most 80 characters) in a field of maxlen characters at the cursor. The field
// ends before column 80 of the output area: maxlen is cut to fit, and a longer text is cut to
// maxlen at once.
void EditLine(std::string& text, int maxlen);
// Edits value right-aligned in a field of width columns at the cursor, within -32768..32767.
void EditInteger(int16_t& value, int width);
