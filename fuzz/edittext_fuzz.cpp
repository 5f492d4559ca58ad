// The editor's loading and saving of a text file against a model of its rules: Ctrl-Z ends the
// text, a CR (and one LF right after it) ends a line, an LF alone is a character, a line longer
// than 255 characters goes on in the next line. The first input byte chooses: bit 0 a memory
// budget so small that loading stops early, bit 1 the output under a temporary name, bits 6 and
// 7 both set the body repeated past the host's read block; the rest is the file.
//   - the lines are the model's (a leading part of them when memory ran short, then partial);
//     partial and reshaped say what the model says;
//   - saving writes the lines with CR LF between them, and that file loads again as the same
//     lines, whole and not reshaped unless it holds NUL bytes;
//   - the memory gauge is back where it was, and no other file is left on the drive.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/textbuffer.h"
#include "fuzz_world.h"
#include "platform/dosfile.h"
#include "platform/memory.h"

namespace {

struct Model {
  std::vector<std::string> lines;
  bool partial = false;   // bytes follow the Ctrl-Z that ended the text
  bool reshaped = false;  // a line was longer than 255, or NUL bytes
};

Model ModelOf(std::string_view file) {
  Model m;
  const std::size_t z = file.find('\x1a');
  m.partial = z != std::string_view::npos && z + 1 < file.size();
  const std::string_view body = file.substr(0, z);
  m.reshaped = body.find('\0') != std::string_view::npos;
  if (body.empty()) return m;
  std::size_t i = 0;
  for (;;) {
    const std::size_t cr = std::min(body.find('\r', i), body.size());
    std::string_view piece = body.substr(i, cr - i);
    if (piece.size() > kMaxLineLength) m.reshaped = true;
    do {
      m.lines.emplace_back(piece.substr(0, kMaxLineLength));
      piece.remove_prefix(std::min(piece.size(), kMaxLineLength));
    } while (!piece.empty());
    if (cr == body.size()) break;
    i = cr + 1 + (cr + 1 < body.size() && body[cr + 1] == '\n' ? 1 : 0);
  }
  return m;
}

std::vector<std::string> LinesOf(const TextLine* head) {
  std::vector<std::string> v;
  for (; head != nullptr; head = head->next) v.emplace_back(LineText(head));
  return v;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) s += (i > 0 ? "\r\n" : "") + lines[i];
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& drive = FuzzDrive();
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::string file(Bytes(data + 1, size - 1));
  if ((flags & 0xC0) == 0xC0 && !file.empty())
    while (file.size() <= kTextBlock + 100) file += file;
  std::error_code ignored;
  for (const auto& e : std::filesystem::directory_iterator(drive)) std::filesystem::remove_all(e.path(), ignored);
  WriteHostFile(drive / "T.TXT", file);
  InitMemory();
  const bool tight = (flags & 1) != 0;
  if (tight) SetMemoryBudget(memory.in_use + kEditorReserve + 64 * (flags >> 1));
  text_files.unnamed_outputs = (flags & 2) == 0;
  const int64_t in_use = memory.in_use;
  const Model model = ModelOf(file);

  LoadedText loaded = LoadText("T.TXT");
  FUZZ_CHECK(loaded.error == 0);
  const std::vector<std::string> lines = LinesOf(loaded.head);
  FUZZ_CHECK(lines.size() <= model.lines.size());
  FUZZ_CHECK(std::equal(lines.begin(), lines.end(), model.lines.begin()));
  if (lines.size() < model.lines.size()) {
    FUZZ_CHECK(tight && loaded.partial);
  } else {
    FUZZ_CHECK(loaded.partial == model.partial);
    FUZZ_CHECK(loaded.reshaped == model.reshaped);
    FUZZ_CHECK(loaded.binary == (Joined(lines).find('\0') != std::string::npos));
  }

  SetMemoryBudget(kDefaultMemoryBudget);
  FUZZ_CHECK(SaveText("OUT.TXT", loaded.head) == 0);
  const std::string saved = Slurp(drive / "OUT.TXT");
  FUZZ_CHECK(saved == Joined(lines));
  LoadedText again = LoadText("OUT.TXT");
  FUZZ_CHECK(again.error == 0 && !again.partial);
  // A text of one empty line is an empty file, which loads as no line.
  FUZZ_CHECK(LinesOf(again.head) == (lines == std::vector<std::string>{""} ? std::vector<std::string>{} : lines));
  FUZZ_CHECK(again.reshaped == again.binary);
  FreeText(again.head);
  FreeText(loaded.head);
  FUZZ_CHECK(memory.in_use == in_use);
  text_files.unnamed_outputs = true;

  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(drive)) files += e.path().filename() != "T.TXT" ? 1 : 0;
  FUZZ_CHECK(files == 1);
  return 0;
}
