// The text completion over a user's text and a book file, both any bytes: the input is the text
// C:\TEXTE\TEXT.TXT, a NUL, and the book C:\BIBEL\1MOSE.TXT (JOHANN.TXT and KELM4.ABK are
// fixed). The completion runs as from the menu, writing C:\TEXTE\ZIEL.TXT.
//   - it ends with no window and no memory block left, the text and the book as they were;
//   - the target holds the text's lines that are no reference lines, in their order (cut to the
//     80 characters of a queued line), and no line is longer; a text without reference lines
//     is copied so, line for line.
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/common/program_state.h"
#include "fuzz_world.h"
#include "platform/memory.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "tools/completion.h"
#include "tools/toolfields.h"
#include "ui/window.h"

namespace {

std::vector<std::string> LinesOf(std::string_view bytes, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  std::string line;
  bytes = bytes.substr(0, bytes.find('\x1a'));
  while (TextLineIn(bytes, pos, line, width)) lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& drive = FuzzDrive();
  static const bool fixed = [&] {
    WriteHostFile(drive / "BIBEL" / "JOHANN.TXT",
                  "Johannes\r\n$1/1$ Im Anfang war das Wort,\r\nund das Wort war bei Gott.\r\n$1/2$ Dasselbe war\r\n"
                  ".\r\n$2/1$ Und am dritten Tage\r\n");
    WriteHostFile(drive / "KELM" / "KELM4.ABK", "\"1MO\" \"GEN\"\r\n\"2MO\"\r\n");
    return true;
  }();
  (void)fixed;
  const std::string_view in = Bytes(data, size);
  const std::size_t nul = in.find('\0');
  const std::string text(in.substr(0, nul));
  const std::string book(nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1));
  WriteHostFile(drive / "TEXTE" / "TEXT.TXT", text);
  WriteHostFile(drive / "BIBEL" / "1MOSE.TXT", book);
  std::error_code ignored;
  std::filesystem::remove(drive / "TEXTE" / "ZIEL.TXT", ignored);
  FUZZ_CHECK(DosChDir("C:\\TEXTE") == 0);
  ResetProgramState();
  config.program_directory = "C:\\KELM";
  config.bible_directory = "C:\\BIBEL";
  config.sound_switch = false;
  InitToolFields();
  const int64_t blocks = memory.blocks;
  for (char c : std::string_view("TEXT.TXT\rZIEL.TXT\r")) PushKey(static_cast<uint8_t>(c));

  CompleteText();

  input.keys.clear();
  FUZZ_CHECK(window_stack.depth == 0 && dialogs.window_count == 0);
  ClearLineQueue();
  FUZZ_CHECK(memory.blocks == blocks);
  FUZZ_CHECK(Slurp(drive / "TEXTE" / "TEXT.TXT") == text && Slurp(drive / "BIBEL" / "1MOSE.TXT") == book);
  const std::vector<std::string> written = LinesOf(Slurp(drive / "TEXTE" / "ZIEL.TXT"), 1000);
  std::vector<std::string> plain;
  bool references = false;
  for (std::string& l : LinesOf(text, kSourceLineWidth)) {
    if (!l.empty() && l[0] == '$') {
      references = true;
      continue;
    }
    plain.push_back(l.substr(0, kQueuedLineWidth));
  }
  std::size_t next = 0;
  for (const std::string& l : written) {
    FUZZ_CHECK(l.size() <= static_cast<std::size_t>(kQueuedLineWidth));
    if (next < plain.size() && l == plain[next]) ++next;
  }
  FUZZ_CHECK(next == plain.size());
  if (!references) FUZZ_CHECK(written == plain);
  return 0;
}
