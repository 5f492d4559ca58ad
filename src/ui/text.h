// Texts in dynamic memory and the text comparisons of the program: copies sized exactly to their
// length, comparison and substring search with an optional ASCII case-blind mode, and two
// code page 437 character tables, one folding accented letters to their plain letter and one
// upper-casing the German letters too.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxTextLength = 255;  // a text holds at most 255 characters

// A text block in dynamic memory: the length byte, then the characters (length + 1 bytes).
// Allocated from the memory gauge; nullptr when the gauge does not hold it. Longer texts are cut
// at 255 characters.
uint8_t* NewText(std::string_view text);
void DisposeText(uint8_t* block);           // size taken from the length byte; nullptr is ignored
// The characters of a block; empty for nullptr.
inline std::string_view TextOf(const uint8_t* block) {
  if (block == nullptr) return {};
  return {reinterpret_cast<const char*>(block + 1), block[0]};
}

using CharTable = std::array<uint8_t, 256>;

namespace texttables {

struct Mapping {
  uint8_t from, to;
};

// Accented letters and their plain letters; every other code stands for itself.
inline constexpr Mapping kFolded[] = {
    {128, 'C'}, {129, 'u'}, {130, 'e'}, {131, 'a'}, {132, 'a'}, {133, 'a'}, {134, 'a'},
    {135, 'c'}, {136, 'e'}, {137, 'e'}, {138, 'e'}, {139, 'i'}, {140, 'i'}, {141, 'i'},
    {142, 'A'}, {143, 'A'}, {144, 'E'}, {145, 'a'}, {146, 'A'}, {147, 'o'}, {148, 'o'},
    {149, 'o'}, {150, 'u'}, {151, 'u'}, {152, 'y'}, {153, 'O'}, {154, 'U'}, {160, 'a'},
    {161, 'i'}, {162, 'o'}, {163, 'u'}, {164, 'n'}, {165, 'N'}, {224, 'a'}, {225, 's'},
};
static_assert(std::size(kFolded) == 35);

// Lower-case letters of the code page beyond a-z and their capitals.
inline constexpr Mapping kUpperExtra[] = {
    {129, 154}, {130, 144}, {132, 142}, {135, 128}, {145, 146}, {148, 153}, {164, 165},
};
static_assert(std::size(kUpperExtra) == 7);

constexpr CharTable MakeFoldTable() {
  CharTable t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  for (const Mapping& m : kFolded) t[m.from] = m.to;
  return t;
}

constexpr CharTable MakeUpperTable() {
  CharTable t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
  for (const Mapping& m : kUpperExtra) t[m.from] = m.to;
  return t;
}

}  // namespace texttables

inline constexpr CharTable kAccentFolding = texttables::MakeFoldTable();  // ä → a, ß → s, ...
inline constexpr CharTable kUpperCase = texttables::MakeUpperTable();     // a → A, ä → Ä, ...
static_assert(kAccentFolding[0x84] == 'a' && kAccentFolding[0x99] == 'O' &&
              kAccentFolding[0xE1] == 's' && kAccentFolding[0x9B] == 0x9B &&
              kAccentFolding['a'] == 'a');
static_assert(kUpperCase['a'] == 'A' && kUpperCase['z'] == 'Z' && kUpperCase[0x84] == 0x8E &&
              kUpperCase[0x94] == 0x99 && kUpperCase[0x81] == 0x9A && kUpperCase[0xE1] == 0xE1 &&
              kUpperCase['A'] == 'A' && kUpperCase[0x98] == 0x98);

// ASCII upper-casing: only a to z change.
constexpr uint8_t AsciiUpper(uint8_t ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 32) : ch;
}

void UpperCaseText(std::string& text);  // every character through the upper-case table
// Compares a and b from position start (1-based) on, each character folded and then upper-cased:
// -1 when a sorts before b, 0 when equal, +1 after. Past the compared characters the longer text
// sorts after.
int FoldCompare(std::string_view a, std::string_view b, int start);
bool FoldLess(std::string_view a, std::string_view b);  // FoldCompare(a, b, 1) < 0
bool TextLess(std::string_view a, std::string_view b, bool ignore_case);
bool TextEqual(std::string_view a, std::string_view b, bool ignore_case);
// The first position p >= start (1-based) at which pattern occurs in text, 0 when none. An empty
// pattern is found at start itself.
int TextPosFrom(std::string_view pattern, std::string_view text, int start, bool ignore_case);
