/*
 * Turns script source into the interpreter's line format in one pass, followed by a check of the
 * jumps. CompileScript cuts the source into lines and hands them to Compiler::Line, which looks up
 * the keyword in a table, has Nest check the block structure, converts the argument in the way the
 * table names and appends the result through Emit. Labels and jump targets are only collected on
 * the way, so a jump may name a label further down. The steps share one Compiler; the first error
 * recorded in it ends the work, and no bytes are returned then.
 */
#include "installer/compiler.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "installer/script.h"
#include "platform/cp437.h"
#include "platform/dos.h"

namespace {

// How a keyword turns into a compiled line.
enum class Arg : uint8_t {
  none,       // nothing may follow
  text,       // the argument as written (may be empty)
  required,   // the argument as written, not empty
  condition,  // a condition
  label,      // a label name
  loop,       // %%v IN (list)
};

// The opening and closing keywords of blocks.
enum class Block : uint8_t { none, open_if, open_else, close_if, open_while, close_while,
                             open_select, inside_select, close_select, open_for, close_for };

struct Keyword {
  std::string_view name;  // in capitals
  std::string_view code;  // command code and variant letter
  Arg arg;
  Block block;
};

// Searched from the top for an exact match with the capitalised first word of a line. OTHERWISE
// needs no handling of its own: "X7" is what CASE TRUE compiles to, the code X and the condition 7
// without an operand.
constexpr Keyword kKeywords[] = {
    {"ECHO", "@", Arg::text, Block::none},
    {"SET", "Y", Arg::text, Block::none},
    {"PATH", "I", Arg::none, Block::none},
    {"GOTO", "BA", Arg::label, Block::none},
    {"GOSUB", "BB", Arg::label, Block::none},
    {"ONERROR", "BC", Arg::label, Block::none},
    {"RETURN", "BD", Arg::none, Block::none},
    {"DONTRETURN", "BE", Arg::none, Block::none},
    {"IF", "D", Arg::condition, Block::open_if},
    {"ELSE", "T", Arg::none, Block::open_else},
    {"ENDIF", "O", Arg::none, Block::close_if},
    {"WHILE", "U", Arg::condition, Block::open_while},
    {"WEND", "VA", Arg::none, Block::close_while},
    {"LEAVE", "VB", Arg::none, Block::none},
    {"SELECT", "\\A", Arg::none, Block::open_select},
    {"CASE", "X", Arg::condition, Block::inside_select},
    {"OTHERWISE", "X7", Arg::none, Block::inside_select},
    {"ENDSELECT", "\\B", Arg::none, Block::close_select},
    {"FOR", "m", Arg::loop, Block::open_for},
    {"NEXT", "n", Arg::none, Block::close_for},
    {"RUN", "1A", Arg::required, Block::none},
    {"COMMAND", "Z", Arg::required, Block::none},
    {"DRIVE", "l", Arg::required, Block::none},
    {"CD", "7A", Arg::text, Block::none},
    {"MD", "7B", Arg::required, Block::none},
    {"RD", "7C", Arg::required, Block::none},
    {"COLOR", "=A", Arg::text, Block::none},
    {"CLS", "=C", Arg::text, Block::none},
    {"RESETSCREEN", "=B", Arg::none, Block::none},
    {"COLOR2", "=D", Arg::text, Block::none},
    {"CURSOR", ">1", Arg::required, Block::none},
    {"LOCATE", ">2", Arg::required, Block::none},
    {"GETKEY", "AA", Arg::text, Block::none},
    {"GETUPPER", "AB", Arg::text, Block::none},
    {"GETCHAR", "AC", Arg::text, Block::none},
    {"PAUSE", "J1", Arg::none, Block::none},
    {"WAITKEY", "J2", Arg::none, Block::none},
    {"CHOICE", "9", Arg::required, Block::none},
    {"BREAK", "W", Arg::text, Block::none},
    {"SOUND", "3A", Arg::required, Block::none},
    {"SOUND3", "3B", Arg::required, Block::none},
    {"TEMPO", "3C", Arg::text, Block::none},
    {"DELAY", "r", Arg::required, Block::none},
    {"NOP", "G", Arg::text, Block::none},
    {"QUIT", "Q", Arg::none, Block::none},
};

struct Escape {
  std::string_view name;
  char byte;
};
// Names are compared in capitals, so {and} works like {AND}. A name that is not here is no error;
// Convert then copies the braces as ordinary text.
constexpr Escape kEscapes[] = {
    {"AND", script::kAnd},     {"OR", script::kOr},         {"XOR", script::kXor},
    {"MOD", script::kMod},     {"LEN", script::kLength},    {"VAL", script::kValue},
    {"ASC", script::kCode},    {"POS", script::kPosition},  {"UPPER", script::kUpper},
    {"LOWER", script::kLower}, {"TRIM", script::kTrim},     {"CHR", script::kChar},
    {"MID", script::kPart},    {"Q", script::kQuote},
};

// Numeric comparisons and their condition codes, plain and negated; longer operators first.
struct Comparison {
  std::string_view op;
  char code, negated;
};
// Condition takes the first entry found anywhere in the text, so the order matters: with "<" ahead
// of "<=", a<=b would split into "a" and "=b". The negated code is that of the opposite
// comparison, as "<=" has B and E, and ">" has E and B.
constexpr Comparison kComparisons[] = {
    {"<=", 'B', 'E'}, {">=", 'D', '9'}, {"<>", 'F', 'C'}, {"==", 'C', 'F'},
    {"<", '9', 'D'},  {">", 'E', 'B'},  {"=", 'C', 'F'},
};

// Changes ASCII letters only; the bytes of multibyte UTF-8 characters pass unchanged, so this can
// run on source text before its conversion. Label names go through DosUpper instead, after
// conversion.
std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// The word must be given in capitals. Only a blank or the end of the text ends it, so "EXISTS"
// does not count as EXIST, and neither does EXIST followed by a tab.
bool StartsWithWord(std::string_view s, std::string_view word) {
  return s.size() >= word.size() && AsciiUpper(s.substr(0, word.size())) == word &&
         (s.size() == word.size() || s[word.size()] == ' ');
}

// The result points into the caller's text, which has to outlive it.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The state of one compilation. Line reads one source line and adds to it; CompileScript does the
// checks that need the whole source.
struct Compiler {
  std::string out;                  // compiled lines so far
  int line = 0;                     // source line being compiled
  // 0 means no error, which works because source lines count from 1.
  int error_line = 0;               // first error
  std::string error;
  // Holds open_ values only; an ELSE turns the open_if on top into open_else. Pushed and popped
  // together with block_lines, so that the same index belongs to the same block.
  std::vector<Block> blocks;        // open blocks, innermost last
  std::vector<int> block_lines;     // the source line that opened each
  std::vector<std::string> labels;  // label names (capitals, as the interpreter compares them)
  std::vector<std::pair<std::string, int>> targets;  // labels jumped to, with their lines

  // Keeps the first error and ignores later ones. The line it records is the current one, so a
  // check made after the pass has to set that first. The constant false lets callers report and
  // give up in one return statement.
  bool Fail(std::string what) {
    if (error_line == 0) {
      error_line = line;
      error = std::move(what);
    }
    return false;
  }

  // UTF-8 argument text into code page 437 with the escapes replaced.
  bool Convert(std::string_view utf8, std::string& cp) {
    // The output starts empty on each call, but after a failure it holds the part converted so far
    // and must not be used.
    cp.clear();
    std::size_t i = 0;
    while (i < utf8.size()) {
      if (utf8[i] == '{') {
        const std::size_t close = utf8.find('}', i);
        if (close != std::string_view::npos) {
          const std::string_view inner = utf8.substr(i + 1, close - i - 1);
          // Exactly two characters after the # make a byte: {#41} gives 4 * 16 + 1 = 65, the
          // letter A. With another length, as in {#4}, the text falls through to the name search
          // and is then copied as written.
          if (inner.size() == 3 && inner[0] == '#') {
            const int hi = HexDigit(inner[1]), lo = HexDigit(inner[2]);
            if (hi < 0 || lo < 0) return Fail("{#HH} braucht zwei Hexadezimalziffern");
            if (hi == 0 && lo == 0) return Fail("ein NUL-Byte würde die Zeile beenden");
            cp.push_back(static_cast<char>(hi * 16 + lo));
            i = close + 1;
            continue;
          }
          const std::string name = AsciiUpper(inner);
          const auto e = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                      [&](const Escape& x) { return x.name == name; });
          if (e != std::end(kEscapes)) {
            cp.push_back(e->byte);
            i = close + 1;
            continue;
          }
        }
      }
      // DecodeUtf8 moves i behind the character, so its start is kept for the tab test below.
      const std::size_t at = i;
      const char32_t code_point = cp437::DecodeUtf8(utf8, i);
      const int b = code_point == 0xFFFD ? -1 : cp437::FromCodePoint(code_point);
      // Bytes below 20h are refused here except for a tab; a script that needs one writes it as an
      // escape such as {#01}.
      if (b <= 0 || (b < 0x20 && utf8[at] != '\t')) return Fail("ein Zeichen, das Codepage 437 nicht hat");
      cp.push_back(static_cast<char>(b));
    }
    return true;
  }

  // Builds the condition code followed by its operands, the form that IF, WHILE and CASE append to
  // their own code. The keyword forms are tried first, then the bracketed comparison, and what
  // remains has to be a text comparison with ==.
  bool Condition(std::string_view text, std::string& cp) {
    text = TrimBlanks(text);
    bool negated = false;
    // NOT leaves no trace in the operands; it only selects the opposite code. A single NOT is
    // taken off.
    if (StartsWithWord(text, "NOT")) {
      negated = true;
      text = TrimBlanks(text.substr(3));
    }
    std::string operand;
    // Converts the operand and puts the code for the plain or negated case in front: NOT EXIST
    // A.TXT becomes "4A.TXT".
    auto with = [&](char plain, char inverse, std::string_view rest) {
      if (!Convert(rest, operand)) return false;
      cp = std::string(1, negated ? inverse : plain) + operand;
      return true;
    };
    if (StartsWithWord(text, "ERRORLEVEL")) {
      const std::string_view n = TrimBlanks(text.substr(10));
      if (n.empty()) return Fail("ERRORLEVEL braucht einen Wert");
      return with('1', '2', n);
    }
    if (StartsWithWord(text, "EXIST")) {
      const std::string_view path = TrimBlanks(text.substr(5));
      if (path.empty()) return Fail("EXIST braucht einen Pfad");
      return with('3', '4', path);
    }
    if (StartsWithWord(text, "DIGITS")) return with('7', '8', TrimBlanks(text.substr(6)));
    // Has to be the whole text, so TRUE==x still reaches the text comparison below. Compiles to
    // the same code as DIGITS with an empty text.
    if (AsciiUpper(text) == "TRUE") return with('7', '8', "");
    if (!text.empty() && text.front() == '[') {
      // Also catches a lone "[", so at least two characters remain and the length for inner cannot
      // drop below zero.
      if (text.back() != ']') return Fail("ein Vergleich endet mit ]");
      const std::string_view inner = text.substr(1, text.size() - 2);
      for (const Comparison& c : kComparisons) {
        const std::size_t at = inner.find(c.op);
        if (at == std::string_view::npos) continue;
        const std::string_view left = TrimBlanks(inner.substr(0, at));
        const std::string_view right = TrimBlanks(inner.substr(at + c.op.size()));
        if (left.empty() || right.empty()) return Fail("ein Vergleich braucht zwei Werte");
        std::string l, r;
        if (!Convert(left, l) || !Convert(right, r)) return false;
        // The comma separates the two operands in the compiled line. The test follows the
        // conversion so that a comma written as {#2C} is found too.
        if (l.find(',') != std::string::npos || r.find(',') != std::string::npos)
          return Fail("ein verglichener Wert enthält kein Komma");
        cp = std::string(1, negated ? c.negated : c.code) + l + "," + r;
        return true;
      }
      return Fail("ein Vergleich braucht < <= = >= > oder <>");
    }
    // The operands are not trimmed here: in "a ==b" the blank belongs to the left text.
    const std::size_t eq = text.find("==");
    if (eq == std::string_view::npos) return Fail("unbekannte Bedingung");
    const std::string_view left = text.substr(0, eq);
    const std::string_view right = text.substr(eq + 2);
    // The compiled line joins both texts with a single =, so one in the left text would move the
    // split. NOT a==b becomes "6a=b".
    if (left.find('=') != std::string_view::npos) return Fail("der linke Text enthält kein =");
    if (right.find(' ') != std::string_view::npos) return Fail("der rechte Text endet am ersten Leerzeichen");
    std::string l, r;
    if (!Convert(left, l) || !Convert(right, r)) return false;
    cp = std::string(1, negated ? '6' : '5') + l + "=" + r;
    return true;
  }

  // Produces the capital loop letter followed directly by the list: "%%f in (a b)" becomes "Fa b".
  // The list may be empty.
  bool Loop(std::string_view text, std::string& cp) {
    text = TrimBlanks(text);
    if (text.size() < 3 || text[0] != '%' || text[1] != '%') return Fail("FOR braucht %%Buchstabe");
    const char letter = static_cast<char>(AsciiUpper(text.substr(2, 1))[0]);
    if (letter < 'A' || letter > 'Z' || (text.size() > 3 && text[3] != ' '))
      return Fail("FOR braucht %%Buchstabe");
    std::string_view rest = TrimBlanks(text.substr(3));
    // A blank is required behind IN, so "IN(a b)" is refused.
    if (!StartsWithWord(rest, "IN")) return Fail("FOR braucht IN (Liste)");
    rest = TrimBlanks(rest.substr(2));
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return Fail("FOR braucht IN (Liste)");
    std::string list;
    if (!Convert(TrimBlanks(rest.substr(1, rest.size() - 2)), list)) return false;
    cp = std::string(1, letter) + list;
    return true;
  }

  // Block structure: each closing keyword closes the block its kind opened.
  bool Nest(Block b) {
    // Gives none when nothing is open, a value no closing keyword accepts, so a stray ENDIF or
    // NEXT fails without a separate test for the empty stack.
    auto top = [&]() { return blocks.empty() ? Block::none : blocks.back(); };
    auto open = [&](Block kind) {
      blocks.push_back(kind);
      block_lines.push_back(line);
      return true;
    };
    auto close = [&](std::initializer_list<Block> kinds, std::string_view what) {
      if (std::find(kinds.begin(), kinds.end(), top()) == kinds.end())
        return Fail(std::string(what) + " ohne seine öffnende Zeile");
      blocks.pop_back();
      block_lines.pop_back();
      return true;
    };
    switch (b) {
      case Block::none: return true;
      case Block::open_if: return open(Block::open_if);
      // ELSE replaces the IF on the stack instead of adding an entry. A second ELSE therefore
      // fails, a single ENDIF closes both, and an unclosed block is still reported at the line of
      // its IF.
      case Block::open_else:
        if (top() != Block::open_if) return Fail("ELSE ohne IF");
        blocks.back() = Block::open_else;
        return true;
      case Block::close_if: return close({Block::open_if, Block::open_else}, "ENDIF");
      case Block::open_while: return open(Block::open_while);
      case Block::close_while: return close({Block::open_while}, "WEND");
      case Block::open_select: return open(Block::open_select);
      // SELECT has to be the innermost block: a CASE behind an IF that is still open fails, even
      // inside a SELECT.
      case Block::inside_select:
        if (top() != Block::open_select) return Fail("CASE außerhalb von SELECT");
        return true;
      case Block::close_select: return close({Block::open_select}, "ENDSELECT");
      case Block::open_for: return open(Block::open_for);
      case Block::close_for: return close({Block::open_for}, "NEXT");
    }
    return true;
  }

  // The limit counts the code and the converted bytes without the closing NUL. Nothing is appended
  // when it is exceeded, and the recorded error ends the pass.
  void Emit(std::string_view code, std::string_view text) {
    if (code.size() + text.size() > 255) {
      Fail("die Zeile ist länger als 255 Zeichen");
      return;
    }
    out += code;
    out += text;
    out.push_back('\0');
  }

  void Line(std::string_view src) {
    // Lines are cut at the line feed, so a source with CR LF line ends leaves the CR here.
    if (!src.empty() && src.back() == '\r') src.remove_suffix(1);
    while (!src.empty() && (src.front() == ' ' || src.front() == '\t')) src.remove_prefix(1);
    if (src.empty() || src.front() == ';' || StartsWithWord(src, "REM")) return;
    if (src.front() == ':') {
      std::string name;
      if (!Convert(TrimBlanks(src.substr(1)), name)) return;
      if (name.empty() || name.find(' ') != std::string::npos) {
        Fail("eine Marke ist ein Wort");
        return;
      }
      // Labels are compared in capitals, so :Start and :START are duplicates, while the compiled
      // line keeps the spelling of the source.
      const std::string upper = DosUpper(name);
      if (std::find(labels.begin(), labels.end(), upper) != labels.end()) {
        Fail("die Marke " + cp437::ToUtf8(name) + " steht zweimal da");
        return;
      }
      labels.push_back(upper);
      Emit(":", name);
      return;
    }
    // Only the first blank is taken off; further ones belong to the argument, so ECHO with two
    // blanks before "hi" compiles to "@ hi". A tab does not end the keyword.
    const std::size_t blank = src.find(' ');
    const std::string word = AsciiUpper(src.substr(0, blank));
    const std::string_view arg = blank == std::string_view::npos ? std::string_view() : src.substr(blank + 1);
    const auto k = std::find_if(std::begin(kKeywords), std::end(kKeywords),
                                [&](const Keyword& x) { return x.name == word; });
    if (k == std::end(kKeywords)) {
      Fail("unbekannter Befehl " + word);
      return;
    }
    if (!Nest(k->block)) return;
    std::string text;
    switch (k->arg) {
      case Arg::none:
        if (!TrimBlanks(arg).empty()) {
          Fail(word + " nimmt nichts");
          return;
        }
        break;
      case Arg::text:
      case Arg::required:
        if (!Convert(arg, text)) return;
        // Blanks alone count as missing, but the blanks around a real argument stay in the
        // compiled text.
        if (k->arg == Arg::required && TrimBlanks(arg).empty()) {
          Fail(word + " braucht ein Argument");
          return;
        }
        break;
      case Arg::condition:
        if (!Condition(arg, text)) return;
        break;
      case Arg::label: {
        if (!Convert(TrimBlanks(arg), text)) return;
        if (text.empty() || text.find(' ') != std::string::npos) {
          Fail(word + " braucht eine Marke");
          return;
        }
        // A name with a % in it is not looked up among the labels, since the text it stands for is
        // not known while compiling.
        if (text.find('%') == std::string::npos) targets.emplace_back(DosUpper(text), line);
        break;
      }
      case Arg::loop:
        if (!Loop(arg, text)) return;
        break;
    }
    // Replaces the converted argument by a digit, so BREAK off compiles to "W0" and BREAK alone to
    // "W2".
    if (word == "BREAK") {
      const std::string how = AsciiUpper(TrimBlanks(arg));
      if (how != "ON" && how != "OFF" && !how.empty()) {
        Fail("BREAK ON, BREAK OFF oder BREAK");
        return;
      }
      text = how == "OFF" ? "0" : how == "ON" ? "1" : "2";
    }
    Emit(k->code, text);
  }
};

}  // namespace

CompileResult CompileScript(std::string_view source) {
  Compiler c;
  c.out = script::kMarker;
  std::size_t pos = 0;
  // The test includes pos == size so that text behind the last line feed gets its turn. Without a
  // further line feed, end is the size and pos becomes size + 1, which ends the loop; for "PATH"
  // that is 4 and then 5.
  while (pos <= source.size() && c.error_line == 0) {
    const std::size_t end = std::min(source.find('\n', pos), source.size());
    c.line += 1;
    c.Line(source.substr(pos, end - pos));
    pos = end + 1;
  }
  // Reports the innermost open block at the line that opened it, rather than at the end of the
  // source.
  if (c.error_line == 0 && !c.blocks.empty()) {
    c.line = c.block_lines.back();
    c.Fail("dieser Block wird nie geschlossen");
  }
  // Runs after the pass because only then all labels are known. Targets are in source order, so
  // the first jump without a label is the one reported.
  for (const auto& [target, at] : c.targets) {
    if (c.error_line != 0) break;
    if (std::find(c.labels.begin(), c.labels.end(), target) == c.labels.end()) {
      c.line = at;
      c.Fail("keine Marke " + cp437::ToUtf8(target));
    }
  }
  if (c.error_line != 0) return {{}, c.error_line, c.error};
  c.out += script::kEndLine;
  c.out.push_back('\0');
  return {c.out, 0, {}};
}
