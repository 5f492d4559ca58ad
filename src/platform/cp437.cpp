/*
 * Converts strings between UTF-8 and CP437 at run time, using the header's decoder and glyph
 * table, with AppendUtf8 encoding for both directions back to UTF-8.
 */
#include "platform/cp437.h"

namespace cp437 {

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // DecodeUtf8 moves i on by at least one byte, even on bad input, so the loop ends; its U+FFFD
    // has no CP437 byte and becomes '?'.
    const int b = FromCodePoint(DecodeUtf8(utf8, i));
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

static void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // Three bytes: U+2588 gives E2 96 88.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  for (char c : text) AppendUtf8(out, kGlyph[static_cast<unsigned char>(c)]);
  return out;
}

std::string ToUtf8Text(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Only codes below 0x20 pass unchanged; 0x7F still becomes its glyph.
    if (b < 0x20)
      out.push_back(c);
    else
      AppendUtf8(out, kGlyph[b]);
  }
  return out;
}

}  // namespace cp437
