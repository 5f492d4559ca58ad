// The text-file reader against a model of DOS text lines: a line ends at CR LF, a lone CR or a
// lone LF, Ctrl-Z ends the file, a line yields at most max characters and the rest is skipped.
// Byte by byte, through the buffered bytes and raw, the reader gives the file up to its Ctrl-Z.
// The first input byte chooses the line width and (its two high bits set) whether the body is
// repeated past the host's read block.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_world.h"
#include "platform/dosfile.h"

namespace {

std::vector<std::string> ModelLines(std::string_view body, std::size_t max) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < body.size()) {
    std::size_t j = i;
    while (j < body.size() && body[j] != '\r' && body[j] != '\n') ++j;
    lines.emplace_back(body.substr(i, std::min(j - i, max)));
    if (j == body.size()) break;
    i = body[j] == '\r' && j + 1 < body.size() && body[j + 1] == '\n' ? j + 2 : j + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& drive = FuzzDrive();
  if (size == 0) return 0;
  const std::size_t max = 1 + data[0] % 255;
  std::string file(Bytes(data + 1, size - 1));
  if ((data[0] & 0xC0) == 0xC0 && !file.empty())
    while (file.size() <= kTextBlock + 100) file += file;
  WriteHostFile(drive / "T.TXT", file);
  const std::string_view body = std::string_view(file).substr(0, file.find('\x1a'));

  TextFile f;
  FUZZ_CHECK(TextOpen(f, "t.txt", FileMode::read) == 0);
  std::vector<std::string> lines;
  for (std::string line; TextReadLine(f, line, max);) lines.push_back(line);
  FUZZ_CHECK(TextEof(f));
  FUZZ_CHECK(lines == ModelLines(body, max));

  FUZZ_CHECK(TextSeek(f, 0));
  std::string chars;
  for (char c; TextReadChar(f, c);) chars.push_back(c);
  FUZZ_CHECK(chars == body);

  FUZZ_CHECK(TextSeek(f, 0));
  std::string buffered;
  for (std::string_view b; !(b = TextBuffered(f)).empty(); TextTake(f, (b.size() + 1) / 2)) buffered.append(b.substr(0, (b.size() + 1) / 2));
  FUZZ_CHECK(buffered == body);

  FUZZ_CHECK(TextSeek(f, 0));
  std::string raw(body.size() + 1, '\0');
  std::size_t got = 0;
  if (!body.empty()) got = TextReadRaw(f, raw.data(), 1);  // a byte first, then the rest
  got += TextReadRaw(f, raw.data() + got, raw.size() - got);
  FUZZ_CHECK(raw.substr(0, got) == body);
  TextClose(f);
  return 0;
}
