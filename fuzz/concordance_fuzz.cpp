// The concordance search, which reads a book whole and examines only the verses around the
// places of its words, against reading every verse from the start: the same search list, byte
// for byte. The input: a flag byte (operator, case), the first word and the second word (each
// ended by a line feed, at most 20 characters), then the book.
#include <cstdint>
#include <string>

#include "../tests/tools/search_list_reference.h"
#include "fuzz_world.h"
#include "shell/config.h"
#include "tools/concordance.h"

namespace {

// A typed word: up to the next line feed, without control characters.
std::string Word(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  std::string w;
  for (char c : rest.substr(0, end))
    if (static_cast<uint8_t>(c) >= 0x20 && w.size() < kTypedWordWidth) w.push_back(c);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& drive = FuzzDrive();
  if (size == 0) return 0;
  std::string_view rest = Bytes(data + 1, size - 1);
  constexpr char kOps[] = {searchop::kNone, searchop::kAnd, searchop::kOr, searchop::kAnd};
  SearchRequest request;
  request.op = kOps[data[0] & 3];
  request.ignore_case = (data[0] & 4) != 0;
  request.first_word = Word(rest);
  request.second_word = Word(rest);
  if (request.first_word.empty()) return 0;  // the dialog searches nothing then
  WriteHostFile(drive / "BIBEL" / "PSALM.TXT", rest);
  config.bible_directory = "C:\\BIBEL";
  config.book_file = "PSALM.TXT";

  TextFile list;
  FUZZ_CHECK(TextOpen(list, "C:\\SUCH.DAT", FileMode::create) == 0);
  WriteSearchListHeader(list, request);
  SearchScope scope{Scope::book, {}};
  RunConcordance(request, scope, list);
  WriteSearchListTrailer(list, concordance.hit_count);
  FUZZ_CHECK(TextClose(list) == 0);
  FUZZ_CHECK(Slurp(drive / "SUCH.DAT") == VerseByVerseSearchList("PSALM.TXT", request, "C:\\EXPECTED.DAT"));
  return 0;
}
