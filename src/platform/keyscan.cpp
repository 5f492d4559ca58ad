/*
 * Inverts a list of keys and the characters they type into a 256-entry table, built at compile
 * time, that gives the scan code for a CP437 character code. Both public functions just index it,
 * so they keep no state and cannot fail; a character without a key gives 0.
 */
#include "platform/keyscan.h"

#include <array>

namespace {

struct KeyChars {
  uint8_t scan;
  const char* chars;  // the CP437 characters that key types (alone, with Shift, with AltGr)
};

// If a character stood under two keys, the later row would win.
constexpr KeyChars kKeys[] = {
    {0x02, "1!"},       {0x03, "2\"\xFD"},  {0x04, "3"},         {0x05, "4$"},       {0x06, "5%"},
    {0x07, "6&"},       {0x08, "7/{"},      {0x09, "8(["},       {0x0A, "9)]"},      {0x0B, "0=}"},
    {0x0C, "\xE1?\\"},  {0x0D, "`"},        {0x10, "qQ@"},       {0x11, "wW"},       {0x12, "eE"},
    {0x13, "rR"},       {0x14, "tT"},       {0x15, "zZ"},        {0x16, "uU"},       {0x17, "iI"},
    {0x18, "oO"},       {0x19, "pP"},       {0x1A, "\x81\x9A"},  {0x1B, "+*~"},      {0x1E, "aA"},
    {0x1F, "sS"},       {0x20, "dD"},       {0x21, "fF"},        {0x22, "gG"},       {0x23, "hH"},
    {0x24, "jJ"},       {0x25, "kK"},       {0x26, "lL"},        {0x27, "\x94\x99"}, {0x28, "\x84\x8E"},
    {0x29, "^\xF8"},    {0x2B, "#'"},       {0x2C, "yY"},        {0x2D, "xX"},       {0x2E, "cC"},
    {0x2F, "vV"},       {0x30, "bB"},       {0x31, "nN"},        {0x32, "mM\xE6"},   {0x33, ",;"},
    {0x34, ".:"},       {0x35, "-_"},       {0x39, " "},         {0x56, "<>|"},
};

// Letters must be entered before the Ctrl codes that copy them: t[3] takes 2Eh from t['c']. The
// named keys come last because they overwrite copies, as Backspace replaces the H key's 23h at
// t[8].
constexpr std::array<uint8_t, 256> MakeTable() {
  std::array<uint8_t, 256> t{};
  for (const KeyChars& k : kKeys)
    for (const char* p = k.chars; *p != 0; ++p) t[static_cast<uint8_t>(*p)] = k.scan;
  // Ctrl with a letter types the letter's position in the alphabet.
  for (int c = 1; c <= 26; ++c) t[c] = t['a' + c - 1];
  t[8] = 0x0E;   // Backspace
  t[9] = 0x0F;   // Tab
  t[13] = 0x1C;  // Enter
  t[27] = 0x01;  // Esc
  return t;
}
constexpr std::array<uint8_t, 256> kScanOf = MakeTable();
static_assert(kScanOf['a'] == 0x1E && kScanOf['W'] == 0x11 && kScanOf[13] == 0x1C && kScanOf[27] == 1);
static_assert(kScanOf[3] == 0x2E && kScanOf[0x84] == 0x28 && kScanOf[0xE1] == 0x0C && kScanOf['Y'] == 0x2C);

}  // namespace

uint8_t ScanCodeOfChar(uint8_t ch) { return kScanOf[ch]; }

RawKey WithScanCode(RawKey key) {
  const uint8_t ch = key & 0xFF;
  // A lone 0061h becomes 1E61h; a second call changes nothing.
  if (ch == 0 || (key >> 8) != 0) return key;
  return static_cast<RawKey>(kScanOf[ch] << 8 | ch);
}
