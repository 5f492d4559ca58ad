// The word index: the scanner, which measures letter runs 16 bytes at a time, and the balanced
// tree with its hash table against a reader that takes one character at a time and a std::map:
// the same words in the same order, each with its count, in the form first met; and the counting
// of a whole file (CountWords) against the same. The first
// input byte says whether case matters; the rest is the source file.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_world.h"
#include "platform/dosfile.h"
#include "tools/wordindex.h"
#include "ui/text.h"

namespace {

enum class Kind { none, capital, small, sharp_s, hyphen, space };

Kind KindOf(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || c == 0x8E || c == 0x99 || c == 0x9A) return Kind::capital;
  if ((c >= 'a' && c <= 'z') || c == 0x84 || c == 0x94 || c == 0x81) return Kind::small;
  if (c == 0xE1) return Kind::sharp_s;
  if (c == '-') return Kind::hyphen;
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return Kind::space;
  return Kind::none;
}

// The words of a text as the rules read them, one character at a time.
std::vector<std::string> ModelWords(std::string_view text) {
  enum class State { seeking, in_word, after_hyphen } state = State::seeking;
  std::vector<std::string> words;
  std::string word;
  const auto add = [&](char c) {
    if (word.size() < kMaxWordLength) word.push_back(c);
  };
  const auto end = [&] {
    words.push_back(word);
    word.clear();
    state = State::seeking;
  };
  for (char ch : text) {
    const Kind k = KindOf(static_cast<uint8_t>(ch));
    switch (state) {
      case State::seeking:
        if (k == Kind::capital || k == Kind::small) add(ch), state = State::in_word;
        break;
      case State::in_word:
        if (k == Kind::capital || k == Kind::small || k == Kind::sharp_s) add(ch);
        else if (k == Kind::hyphen) state = State::after_hyphen;
        else end();
        break;
      case State::after_hyphen:
        if (k == Kind::capital) add('-'), add(ch), state = State::in_word;
        else if (k == Kind::small) add(ch), state = State::in_word;
        else if (k != Kind::space) end();
        break;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& drive = FuzzDrive();
  if (size == 0) return 0;
  const bool ignore_case = (data[0] & 1) != 0;
  const std::string_view text = Bytes(data + 1, size - 1);
  WriteHostFile(drive / "QUELLE.TXT", text);

  ReleaseWordTree();
  word_index.ignore_case = ignore_case;
  TextFile source;
  FUZZ_CHECK(TextOpen(source, "QUELLE.TXT", FileMode::read) == 0);
  std::vector<std::string> words;
  for (std::string_view w; !(w = ReadWord(source)).empty();) {
    words.emplace_back(w);
    FUZZ_CHECK(Insert(w));
  }
  TextClose(source);
  FUZZ_CHECK(words == ModelWords(text.substr(0, text.find('\x1a'))));

  const auto less = [ignore_case](const std::string& a, const std::string& b) { return TextLess(a, b, ignore_case); };
  std::map<std::string, uint32_t, decltype(less)> model(less);
  for (const std::string& w : words) model.try_emplace(w, 0).first->second += 1;
  FUZZ_CHECK(word_index.distinct_words == model.size());
  const auto same_as_model = [&] {
    auto next = model.begin();
    bool same = true;
    WalkWords([&](const WordNode& n) {
      same = same && next != model.end() && NodeWord(n) == next->first && n.count == next->second;
      if (next != model.end()) ++next;
    });
    return same && next == model.end();
  };
  FUZZ_CHECK(same_as_model());

  // The whole file at once (words taken straight from the file's buffer, sorted in at the end):
  // the same tree, and the same words read.
  ReleaseWordTree();
  word_index.ignore_case = ignore_case;
  FUZZ_CHECK(TextOpen(source, "QUELLE.TXT", FileMode::read) == 0);
  FUZZ_CHECK(CountWords(source));
  TextClose(source);
  FUZZ_CHECK(word_index.words_read == words.size() && word_index.distinct_words == model.size());
  FUZZ_CHECK(same_as_model());
  ReleaseWordTree();
  return 0;
}
