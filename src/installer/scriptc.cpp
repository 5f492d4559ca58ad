// kelm4-scriptc: compiles the source form of an installer script into a C++ header that holds the
// compiled script as a constexpr byte table (build time only).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "installer/compiler.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "Aufruf: kelm4-scriptc QUELLE ZIEL.h NAME\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kelm4-scriptc: %s kann nicht gelesen werden\n", argv[1]);
    return 1;
  }
  std::ostringstream s;
  s << in.rdbuf();
  const CompileResult r = CompileScript(s.str());
  if (r.error_line != 0) {
    std::fprintf(stderr, "%s:%d: %s\n", argv[1], r.error_line, r.error.c_str());
    return 1;
  }
  const std::string source = argv[1];
  std::string out = "// Compiled by kelm4-scriptc from " + source.substr(source.rfind('/') + 1) + "; not to be edited.\n";
  out += "#pragma once\n\ninline constexpr unsigned char ";
  out += argv[3];
  out += "[] = {";
  for (std::size_t i = 0; i < r.bytes.size(); ++i) {
    out += i % 16 == 0 ? "\n   " : "";
    char hex[8];
    std::snprintf(hex, sizeof hex, " 0x%02X,", static_cast<unsigned char>(r.bytes[i]));
    out += hex;
  }
  out += "\n};\n";
  // Written beside the target and renamed over it when complete, so that a failed run leaves no
  // half header that a later build would take as up to date.
  const std::string part = std::string(argv[2]) + ".part";
  std::ofstream o(part, std::ios::binary | std::ios::trunc);
  o << out;
  o.close();
  if (o.fail() || std::rename(part.c_str(), argv[2]) != 0) {
    std::remove(part.c_str());
    std::fprintf(stderr, "kelm4-scriptc: %s kann nicht geschrieben werden\n", argv[2]);
    return 1;
  }
  return 0;
}
