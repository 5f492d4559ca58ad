// The steps the end-to-end tests share: keys that wait for the program's answer, texts and cells
// checked with the screen in the failure message, and the King James text imported into a
// session's drive C:.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "harness.h"

namespace e2e {

// Sends a key (times times) and waits until the program asks for the next one.
inline void Press(Session& k, Key key, int times = 1) {
  for (int i = 0; i < times; ++i) {
    k.SendKey(key);
    ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  }
}

// Types text and waits until the program asks for the next key.
inline void Type(Session& k, std::string_view text) {
  k.Send(text);
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
}

// Characters (code points) in a UTF-8 text.
inline int Chars(std::string_view s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

inline std::string Hex(int v) {
  if (v < 0) return "none";
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

inline testing::AssertionResult TextAt(const Session& k, int col, int row, const std::string& want) {
  const std::string got = k.Text(col, row, Chars(want));
  if (got == want) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "at (" << col << "," << row << "): \"" << got << "\", want \""
                                     << want << "\"\n" << k.Dump();
}

// The cell holds the CP437 character (any, when cp437 < 0) in the PC attribute.
inline testing::AssertionResult CellIs(const Session& k, int col, int row, int cp437, int attr) {
  const ScreenCell c = k.Cell(col, row);
  if ((cp437 < 0 || c.cp437 == cp437) && c.attr == attr) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "cell (" << col << "," << row << ") is " << Hex(c.cp437) << " in "
                                     << Hex(c.attr) << ", want " << Hex(cp437) << " in " << Hex(attr);
}

// Reads the program's output until the text shows at (col, row): for a screen that waits for a
// key without a blocking read (no idle signal comes).
inline testing::AssertionResult ShowsSoon(Session& k, int col, int row, const std::string& want, int timeout_ms = 10000) {
  for (int waited = 0; k.Text(col, row, Chars(want)) != want; waited += 20) {
    if (waited >= timeout_ms) return TextAt(k, col, row, want);
    k.Pump(20);
  }
  return testing::AssertionSuccess();
}

// The importer was built and the King James text (Debian package sword-text-kjv) is installed.
inline bool KingJamesAvailable(const std::string& importer) {
  return !importer.empty() &&
         std::system("dpkg-query -W -f='${Status}' sword-text-kjv 2>/dev/null | grep -q 'install ok installed'") == 0;
}

// Imports the King James text into C:\BIBEL of a prepared session (its working directory is
// drive C:), and its sizes into C:\KELM4.SZE when with_sizes. A sanitizer build keeps no
// allocation stacks for libsword's many small blocks. Returns the exit status of the importer.
inline int ImportKingJames(const Session& k, const std::string& importer, bool with_sizes) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string command = "ASAN_OPTIONS='" + std::string(asan ? asan : "") +
                        ":malloc_context_size=0:quarantine_size_mb=0' '" + importer + "'";
  if (with_sizes) command += " --sze '" + k.workdir + "/KELM4.SZE'";
  command += " '" + k.workdir + "/BIBEL' >/dev/null";
  return std::system(command.c_str());
}

}  // namespace e2e
