// Host files for tests: read a file whole.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The bytes of a host file, empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
