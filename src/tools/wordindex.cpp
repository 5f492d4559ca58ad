#include "tools/wordindex.h"

#include <array>
#include <cstdio>
#include <string>

#include "bible/books.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/screen.h"
#include "tools/toolfields.h"
#include "ui/draw.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/text.h"

WordIndex word_index;

namespace {

// What a character means to the word scanner.
enum class Letter : uint8_t {
  none,     // ends a word, or is skipped before one
  capital,  // A-Z, Ä, Ö, Ü
  small,    // a-z, ä, ö, ü
  sharp_s,  // ß: inside a word only
  hyphen,   // "-"
  space,    // blank, TAB, CR, LF: skipped after a hyphen
};

constexpr std::array<Letter, 256> MakeLetters() {
  std::array<Letter, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = Letter::capital;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = Letter::small;
  t[0x8E] = t[0x99] = t[0x9A] = Letter::capital;  // Ä Ö Ü
  t[0x84] = t[0x94] = t[0x81] = Letter::small;    // ä ö ü
  t[0xE1] = Letter::sharp_s;
  t['-'] = Letter::hyphen;
  t[' '] = t['\t'] = t['\r'] = t['\n'] = Letter::space;
  return t;
}
constexpr std::array<Letter, 256> kLetters = MakeLetters();
static_assert(kLetters['Q'] == Letter::capital && kLetters['q'] == Letter::small);
static_assert(kLetters[0x8E] == Letter::capital && kLetters[0x81] == Letter::small);
static_assert(kLetters[0xE1] == Letter::sharp_s && kLetters[0x82] == Letter::none);  // é
static_assert(kLetters['5'] == Letter::none && kLetters['\n'] == Letter::space);

bool StartsWord(Letter l) { return l == Letter::capital || l == Letter::small; }

void Append(std::string& word, int c) {
  if (word.size() < kMaxWordLength) word.push_back(static_cast<char>(c));
}

constexpr std::string_view kDashLine =
    "------------------------------------------------------------";
static_assert(kDashLine.size() == 60);

// Where the dialog's text goes: inside the frame of (10,8)-(70,22), one column in.
constexpr int kX1 = 10, kY1 = 8, kX2 = 70, kY2 = 22;
constexpr int kTextX1 = 12, kTextY1 = 9, kTextX2 = 69, kTextY2 = 21;

// Writes the entries within the limit; false when a write failed.
bool WriteEntries(TextFile& out, int16_t limit, bool show_counts) {
  bool ok = true;
  std::string line;
  WalkWords([&](const WordNode& n) {
    if (limit != 0 && static_cast<int64_t>(n.count) > limit) return;
    line = TextOf(n.word);
    if (show_counts) {
      line += "  ";
      line += std::to_string(n.count);
    }
    if (ok) ok = TextWriteLine(out, line);
  });
  return ok;
}

// The node that takes the place of n, which leans two levels to one side after an insertion
// below it: a single rotation when its heavy child leans the same way, else a double one.
WordNode* Rebalance(WordNode* n) {
  const bool left_heavy = n->balance < 0;
  WordNode* c = left_heavy ? n->left : n->right;
  const int8_t side = left_heavy ? -1 : 1;
  if (c->balance == side) {
    if (left_heavy) {
      n->left = c->right;
      c->right = n;
    } else {
      n->right = c->left;
      c->left = n;
    }
    n->balance = 0;
    c->balance = 0;
    return c;
  }
  WordNode* g = left_heavy ? c->right : c->left;
  if (left_heavy) {
    c->right = g->left;
    n->left = g->right;
    g->left = c;
    g->right = n;
  } else {
    c->left = g->right;
    n->right = g->left;
    g->right = c;
    g->left = n;
  }
  n->balance = static_cast<int8_t>(g->balance == side ? -side : 0);
  c->balance = static_cast<int8_t>(g->balance == -side ? side : 0);
  g->balance = 0;
  return g;
}

// Ends the dialog after the tree was built: the source closed, the tree released, the message.
void Abandon(TextFile& source, int error) {
  TextClose(source);
  ReleaseWordTree();
  ShowError(error);
}

}  // namespace

std::string ReadWord(TextFile& source) {
  enum class State : uint8_t { seeking, in_word, after_hyphen };
  std::string word;
  State state = State::seeking;
  for (int c; (c = TextReadChar(source)) >= 0;) {
    const Letter l = kLetters[static_cast<uint8_t>(c)];
    switch (state) {
      case State::seeking:
        if (StartsWord(l)) {
          Append(word, c);
          state = State::in_word;
        }
        break;
      case State::in_word:
        if (StartsWord(l) || l == Letter::sharp_s)
          Append(word, c);
        else if (l == Letter::hyphen)
          state = State::after_hyphen;
        else
          return word;
        break;
      case State::after_hyphen:
        if (l == Letter::capital) {  // Wüsten-Sand
          Append(word, '-');
          Append(word, c);
          state = State::in_word;
        } else if (l == Letter::small) {  // Ge- / schlecht: one word divided at a line end
          Append(word, c);
          state = State::in_word;
        } else if (l != Letter::space) {
          return word;
        }
        break;
    }
  }
  return word;
}

bool Insert(std::string_view word) {
  const bool ic = word_index.ignore_case;
  WordNode** path[kMaxTreeDepth];  // the links passed from the root down
  int depth = 0;
  WordNode** place = &word_index.root;
  while (WordNode* node = *place) {
    const std::string_view here = TextOf(node->word);
    path[depth++] = place;
    if (TextLess(word, here, ic)) {
      place = &node->left;
    } else if (TextLess(here, word, ic)) {
      place = &node->right;
    } else {
      node->count += 1;
      return true;
    }
  }
  auto* node = static_cast<WordNode*>(MemAlloc(sizeof(WordNode)));
  uint8_t* text = node != nullptr ? NewText(word) : nullptr;
  if (text == nullptr) {
    MemFree(node, sizeof(WordNode));
    word_index.memory_exhausted = true;
    return false;
  }
  *node = {nullptr, nullptr, text, 1, 0};
  *place = node;
  word_index.distinct_words += 1;
  // Back up the path while the subtree grew; the first node that leans two levels is rotated,
  // which gives its subtree back its old height.
  WordNode* child = node;
  for (int i = depth - 1; i >= 0; --i) {
    WordNode* up = *path[i];
    up->balance = static_cast<int8_t>(up->balance + (up->left == child ? -1 : 1));
    if (up->balance == 0) break;
    if (up->balance == 2 || up->balance == -2) {
      *path[i] = Rebalance(up);
      break;
    }
    child = up;
  }
  return true;
}

void ReleaseWordTree() {
  // Rotating every left child up turns the tree into a list along the right links, which is
  // then released node by node: no recursion, no stack.
  WordNode* node = word_index.root;
  while (node != nullptr) {
    if (WordNode* left = node->left) {
      node->left = left->right;
      left->right = node;
      node = left;
    } else {
      WordNode* next = node->right;
      DisposeText(node->word);
      MemFree(node, sizeof(WordNode));
      node = next;
    }
  }
  word_index.root = nullptr;
  word_index.distinct_words = 0;
  word_index.words_read = 0;
  word_index.total_length = 0;
  word_index.memory_exhausted = false;
}

void AskFileName(std::string& result, std::string_view initial, int maxlen) {
  const int x = ConsoleWhereX();
  const int y = ConsoleWhereY();
  std::string text(initial);
  for (;;) {
    ConsoleGotoXY(x, y);
    Click();
    EditLine(text, maxlen);
    std::string upper = text;
    UpperCaseText(upper);
    if (!text.empty() && text != " " && upper != "CON") break;
  }
  result = text;
}

void MakeWordIndex() {
  // 1. The current book must fit into memory, whichever file is then chosen.
  if (MemAvail() < shell.book_file_size) {
    ShowError(err::kMemoryTooSmall);
    return;
  }
  // 2.
  ShowFooter("Bitte Optionen für die Wortliste eingeben"_cp);
  if (!OpenShadowWindow(WindowColour(), kX1, kY1, kX2, kY2)) return;
  ConsoleSetArea(kTextX1, kTextY1, kTextX2, kTextY2);
  SetTextAttr(BrightWindowColour());
  ConsoleWriteLn("Anfertigung einer Wortliste");
  SetTextAttr(WindowColour());
  ConsoleWriteLn();
  // 3. The source; Enter alone takes the current book.
  ConsoleWrite("Datei [<┘]=Buch: "_cp);
  std::string source_name;
  Click();
  EditLine(source_name, kIndexSourceWidth);
  if (source_name.empty()) {
    source_name = BookFilePath(config.book_file);
    ConsoleWrite(source_name);
  }
  if (keyboard.last_key_code == key::kEsc) {
    CloseShadowWindow();
    return;
  }
  // 4.
  ConsoleWriteLn();
  TextFile source;
  if (TextOpen(source, source_name, FileMode::read) != 0) {
    ShowError(err::kFileNotFound);
    return;
  }
  // 5.
  ConsoleWrite("Groß/Kleischreibung egal (J/N)? [ESC] Abbruch "_cp);
  AskYesNo();
  if (keyboard.last_key_code == key::kEsc) {
    TextClose(source);
    CloseShadowWindow();
    return;
  }
  ConsoleWriteChar(static_cast<uint8_t>(shell.answer_key));
  ConsoleWriteLn();
  // 6., 7. The tree, with the running count of the words read on one line.
  ReleaseWordTree();
  word_index.ignore_case = shell.answer_key == 'J';
  ConsoleWrite("0");
  for (;;) {
    const std::string word = ReadWord(source);
    if (word.empty()) break;
    word_index.words_read += 1;
    word_index.total_length += word.size();
    ConsoleWriteChar('\r');
    ConsoleWrite(std::to_string(word_index.words_read));
    if (!Insert(word)) {
      Abandon(source, err::kMemoryTooSmall);
      return;
    }
  }
  // 8.
  ConsoleWriteLn(" Wörter gelesen."_cp);
  ConsoleWriteLn("Davon " + std::to_string(word_index.distinct_words) + " verschiedene.");
  if (word_index.words_read > 0) {
    char mean[32];
    std::snprintf(mean, sizeof mean, "%5.2f",
                  static_cast<double>(word_index.total_length) /
                      static_cast<double>(word_index.words_read));
    ConsoleWriteLn(std::string("Mittlere Wortlänge: "_cp) + mean);
  }
  ConsoleWriteLn();
  // 9.
  ConsoleWrite("Bitte geben Sie die Ausgabedatei an: ");
  Click();
  AskFileName(tool_fields.output_file_name, "INDEX.TXT", kIndexOutputWidth);
  // 10. Creating the output must not empty the file the words came from.
  if (DosSameFile(source_name, tool_fields.output_file_name)) {
    Abandon(source, err::kSameFile);
    return;
  }
  TextFile out;
  if (TextOpen(out, tool_fields.output_file_name, FileMode::create) != 0) {
    Abandon(source, err::kCannotOpen);
    return;
  }
  // 11.
  ConsoleWriteLn();
  TextWriteLine(out, "KELM-INDEX aus " + source_name);
  TextWriteLine(out, kDashLine);
  TextWriteLine(out, "");
  // 12.
  ConsoleWrite("Aufnahme bis wieviele Vorkommen: ");
  Click();
  int16_t limit = 0;
  EditInteger(limit, kMaxCountWidth);
  ConsoleWriteLn();
  // 13. 0 takes every word; with wide counters even the most frequent ones.
  bool show_counts = false;
  if (limit == 0 || limit >= 2) {
    ConsoleWrite("Angabe der jeweiligen Anzahl (J/N) ?");
    AskYesNo();
    ConsoleWriteChar(static_cast<uint8_t>(shell.answer_key));
    ConsoleWriteLn();
    show_counts = shell.answer_key == 'J';
  }
  // 14., 15.
  const bool written = WriteEntries(out, limit, show_counts);
  if (TextClose(out) != 0 || !written) {
    Abandon(source, err::kCannotOpen);
    return;
  }
  ConsoleWrite("Index erstellt. Bitte Taste drücken."_cp);
  GetKeyCode();
  TextClose(source);
  ReleaseWordTree();
  CloseShadowWindow();
}
