// The installer's % expansion, expressions, string functions and conditions over any text: the
// words of its command line and the values of the environment reach them. The input is the
// command line, a NUL, a value of the variable X, a NUL, and a script line.
//   - the expanded line starts with the line's command code and holds at most 255 characters;
//   - expressions end within their text, and a list of them is read in as many steps as it
//     has bytes at most;
//   - string functions end, and a value that does not start (after blanks) with a quote or a
//     function byte comes back unchanged.
#include <cstdint>
#include <string>

#include "fuzz_world.h"
#include "installer/commands.h"
#include "installer/dosside.h"
#include "installer/interpreter.h"
#include "installer/script.h"

namespace {

bool StartsAFunction(std::string_view s) {
  const std::size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  return std::string_view("\"'\x1C\xF9\xFA\xFB\xF6\xFC").find(s[i]) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDrive();
  const std::string_view in = Bytes(data, size);
  const std::size_t a = in.find('\0');
  const std::size_t b = a == std::string_view::npos ? a : in.find('\0', a + 1);
  const std::string_view command_line = in.substr(0, a);
  const std::string_view value = a == std::string_view::npos ? std::string_view() : in.substr(a + 1, b - a - 1);
  const std::string_view line = b == std::string_view::npos ? std::string_view() : in.substr(b + 1);
  static const std::string image = std::string(script::kMarker) + std::string(script::kEndLine) + '\0';
  StartInterpreter(image, "INSTALL", command_line);
  InitMasterEnvironment({"PATH=C:\\", "X=" + std::string(value), "Y=X"}, 1024);

  ExpandLine(line);
  const std::string expanded = inst.expanded;
  FUZZ_CHECK(expanded.size() <= kLineMax);
  FUZZ_CHECK(line.empty() ? expanded.empty() : expanded[0] == line[0]);

  const std::string_view text = expanded.empty() ? std::string_view() : std::string_view(expanded).substr(1);
  std::size_t pos = 0;
  for (std::size_t step = 0; pos < text.size(); ++step) {
    FUZZ_CHECK(step <= text.size());
    const std::size_t was = pos;
    EvaluateExpression(text, pos, 5, 7);
    FUZZ_CHECK(pos <= text.size());
    if (pos == was) break;
  }
  std::string v(text);
  ApplyStringFunctions(v);
  if (!StartsAFunction(text)) FUZZ_CHECK(v == text);
  // Conditions that read no file.
  if (!text.empty() && text[0] != '3' && text[0] != '4') TestCondition(text);
  return 0;
}
