// Code page 437: the glyph of every byte, UTF-8 to CP437 conversion, and the _cp literal that turns
// a UTF-8 source text into its CP437 bytes at compile time ("Wählen"_cp is "W\x84hlen").
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// Unicode code point of each CP437 byte as drawn on a PC text screen (0 is drawn as a blank).
inline constexpr char32_t kGlyph[256] = {
    U' ',    U'☺',    U'☻',    U'♥',    U'♦',    U'♣',    U'♠',    U'•',    // 00
    U'◘',    U'○',    U'◙',    U'♂',    U'♀',    U'♪',    U'♫',    U'☼',    // 08
    U'►',    U'◄',    U'↕',    U'‼',    U'¶',    U'§',    U'▬',    U'↨',    // 10
    U'↑',    U'↓',    U'→',    U'←',    U'∟',    U'↔',    U'▲',    U'▼',    // 18
    U' ',    U'!',    U'"',    U'#',    U'$',    U'%',    U'&',    U'\'',   // 20
    U'(',    U')',    U'*',    U'+',    U',',    U'-',    U'.',    U'/',    // 28
    U'0',    U'1',    U'2',    U'3',    U'4',    U'5',    U'6',    U'7',    // 30
    U'8',    U'9',    U':',    U';',    U'<',    U'=',    U'>',    U'?',    // 38
    U'@',    U'A',    U'B',    U'C',    U'D',    U'E',    U'F',    U'G',    // 40
    U'H',    U'I',    U'J',    U'K',    U'L',    U'M',    U'N',    U'O',    // 48
    U'P',    U'Q',    U'R',    U'S',    U'T',    U'U',    U'V',    U'W',    // 50
    U'X',    U'Y',    U'Z',    U'[',    U'\\',   U']',    U'^',    U'_',    // 58
    U'`',    U'a',    U'b',    U'c',    U'd',    U'e',    U'f',    U'g',    // 60
    U'h',    U'i',    U'j',    U'k',    U'l',    U'm',    U'n',    U'o',    // 68
    U'p',    U'q',    U'r',    U's',    U't',    U'u',    U'v',    U'w',    // 70
    U'x',    U'y',    U'z',    U'{',    U'|',    U'}',    U'~',    U'⌂',    // 78
    U'Ç',    U'ü',    U'é',    U'â',    U'ä',    U'à',    U'å',    U'ç',    // 80
    U'ê',    U'ë',    U'è',    U'ï',    U'î',    U'ì',    U'Ä',    U'Å',    // 88
    U'É',    U'æ',    U'Æ',    U'ô',    U'ö',    U'ò',    U'û',    U'ù',    // 90
    U'ÿ',    U'Ö',    U'Ü',    U'¢',    U'£',    U'¥',    U'₧',    U'ƒ',    // 98
    U'á',    U'í',    U'ó',    U'ú',    U'ñ',    U'Ñ',    U'ª',    U'º',    // A0
    U'¿',    U'⌐',    U'¬',    U'½',    U'¼',    U'¡',    U'«',    U'»',    // A8
    U'░',    U'▒',    U'▓',    U'│',    U'┤',    U'╡',    U'╢',    U'╖',    // B0
    U'╕',    U'╣',    U'║',    U'╗',    U'╝',    U'╜',    U'╛',    U'┐',    // B8
    U'└',    U'┴',    U'┬',    U'├',    U'─',    U'┼',    U'╞',    U'╟',    // C0
    U'╚',    U'╔',    U'╩',    U'╦',    U'╠',    U'═',    U'╬',    U'╧',    // C8
    U'╨',    U'╤',    U'╥',    U'╙',    U'╘',    U'╒',    U'╓',    U'╫',    // D0
    U'╪',    U'┘',    U'┌',    U'█',    U'▄',    U'▌',    U'▐',    U'▀',    // D8
    U'α',    U'ß',    U'Γ',    U'π',    U'Σ',    U'σ',    U'µ',    U'τ',    // E0
    U'Φ',    U'Θ',    U'Ω',    U'δ',    U'∞',    U'φ',    U'ε',    U'∩',    // E8
    U'≡',    U'±',    U'≥',    U'≤',    U'⌠',    U'⌡',    U'÷',    U'≈',    // F0
    U'°',    U'∙',    U'·',    U'√',    U'ⁿ',    U'²',    U'■',    U'\u00A0', // F8
};
static_assert(kGlyph[0x84] == U'ä' && kGlyph[0x94] == U'ö' && kGlyph[0x81] == U'ü');
static_assert(kGlyph[0x8E] == U'Ä' && kGlyph[0x99] == U'Ö' && kGlyph[0x9A] == U'Ü');
static_assert(kGlyph[0xE1] == U'ß' && kGlyph[0xB0] == U'░' && kGlyph[0xDB] == U'█');
static_assert(kGlyph[0xC4] == U'─' && kGlyph[0xB3] == U'│' && kGlyph[0xDA] == U'┌');

// The CP437 byte for a code point, or -1 when the code page has none. Control characters below
// 0x20 map to themselves, not to their glyphs: typed and written text keeps its control codes.
constexpr int FromCodePoint(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp == U'ß') return 0xE1;  // the German sharp s (the glyph table shows it as 0xE1 too)
  if (cp == U'β') return 0xE1;
  for (int i = 0x80; i < 256; ++i)
    if (kGlyph[i] == cp) return i;
  for (int i = 1; i < 0x20; ++i)
    if (kGlyph[i] == cp) return i;
  if (cp == U'⌂') return 0x7F;
  return -1;
}
static_assert(FromCodePoint(U'ä') == 0x84 && FromCodePoint(U'ß') == 0xE1);
static_assert(FromCodePoint(U'░') == 0xB0 && FromCodePoint(U'€') == -1);

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i, or U+FFFD for a bad byte.
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int need = b0 < 0x80 ? 0 : (b0 >> 5) == 6 ? 1 : (b0 >> 4) == 14 ? 2 : (b0 >> 3) == 30 ? 3 : -1;
  if (need < 0) { ++i; return 0xFFFD; }
  char32_t cp = need == 0 ? b0 : need == 1 ? (b0 & 0x1F) : need == 2 ? (b0 & 0x0F) : (b0 & 0x07);
  if (i + need >= s.size()) { ++i; return 0xFFFD; }  // the sequence is cut off
  for (int k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) { ++i; return 0xFFFD; }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += need + 1;
  return cp;
}

// Converts UTF-8 text to CP437; characters the code page lacks become '?'.
std::string FromUtf8(std::string_view utf8);
// Converts CP437 bytes to UTF-8 by their glyphs (control codes drawn as their glyphs).
std::string ToUtf8(std::string_view cp437);
// The same for text that goes to a terminal or a program: control codes stay control codes.
std::string ToUtf8Text(std::string_view cp437);

template <std::size_t N>
struct Utf8Literal {
  char text[N];
  constexpr Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

void NotInCodePage437();  // never defined: calling it in a constant expression stops compilation

template <std::size_t N>
struct Converted {
  char bytes[N] = {};
  std::size_t length = 0;
};

template <std::size_t N>
constexpr Converted<N> Convert(const Utf8Literal<N>& lit) {
  Converted<N> out;
  std::string_view s(lit.text, N - 1);
  std::size_t i = 0;
  while (i < s.size()) {
    const int b = FromCodePoint(DecodeUtf8(s, i));
    if (b < 0) NotInCodePage437();
    out.bytes[out.length++] = static_cast<char>(b);
  }
  return out;
}

template <Utf8Literal L>
struct Storage {
  static constexpr auto value = Convert(L);
};

}  // namespace cp437

// "Wählen"_cp: the CP437 bytes of a UTF-8 literal, converted at compile time.
template <cp437::Utf8Literal L>
constexpr std::string_view operator""_cp() {
  return {cp437::Storage<L>::value.bytes, cp437::Storage<L>::value.length};
}
