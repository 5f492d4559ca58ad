// kelm4-datafile: turns a data file of the program, kept in UTF-8 with Unix line ends in the
// source tree, into the code page 437 file with CR LF line ends that kelm4 reads. Fails on any
// character the code page does not have.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "importer/convert.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Aufruf: kelm4-datafile QUELLE.utf8 ZIEL\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kelm4-datafile: %s kann nicht gelesen werden\n", argv[1]);
    return 1;
  }
  std::ostringstream s;
  s << in.rdbuf();
  std::string cp, error;
  if (!importer::ToCodePage437Exactly(s.str(), cp, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::string out;
  for (char c : cp) {
    if (c == '\r') continue;
    if (c == '\n') out += '\r';
    out += c;
  }
  std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
  o << out;
  o.close();
  if (o.fail()) {
    std::fprintf(stderr, "kelm4-datafile: %s kann nicht geschrieben werden\n", argv[2]);
    return 1;
  }
  return 0;
}
