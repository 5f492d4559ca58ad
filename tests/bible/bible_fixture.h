// What the screen tests of the Bible services share: a temporary drive C: with a KELM and a
// BIBEL folder, the default configuration, the toolkit started, and a scripted run in which each
// wait for a key hands the screen to the next step.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../common/host_files.h"
#include "../common/program_state.h"
#include "../common/screen_script.h"
#include "../common/test_drives.h"
#include "bible/lister.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/text.h"
#include "ui/window.h"

namespace bibletest {

namespace fs = std::filesystem;

// The rows from..to that differ from a snapshot, as their numbers.
inline std::vector<int> ChangedRows(const std::vector<Cell>& before, int from = 1, int to = kScreenRows) {
  std::vector<int> rows;
  for (int r = from; r <= to; ++r)
    for (int c = 1; c <= kScreenCols; ++c) {
      const Cell& a = before[(r - 1) * kScreenCols + c - 1];
      const Cell& b = VideoCell(c, r);
      if (a.ch != b.ch || a.attr != b.attr) {
        rows.push_back(r);
        break;
      }
    }
  return rows;
}

constexpr uint8_t kMenu = 0x57, kBar = 0x0E, kWindow = 0x17, kBright = 0x1F, kHelp = 0x70;
constexpr uint8_t kFooter = 0x5F;  // the default colours

class BibleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    fs::create_directories(dir_ / "KELM");
    fs::create_directories(dir_ / "BIBEL");
    MapTestDrives(dir_);
    ResetProgramState();
    config.program_directory = "C:\\KELM";
    config.bible_directory = "C:\\BIBEL";
    shell.main_screen_flag = true;
    InitLineTable();
    blocks_ = memory.blocks;
  }
  void TearDown() override {
    headless.on_wait = nullptr;
    ClearLineQueue();
    EXPECT_EQ(memory.blocks, blocks_) << "memory left held";
    ReleaseLineTable();
    CloseAllWindows();
  }
  // Writes a file below the test directory (path with "/").
  void Write(const std::string& path, const std::string& body) { WriteHostFile(dir_ / path, body); }
  // The DOS path of a file below the test directory (drive C:).
  static std::string Dos(std::string path) {
    for (char& c : path)
      if (c == '/') c = '\\';
    return "C:\\" + path;
  }
  TempDir tmp_{"bible"};
  const fs::path dir_ = tmp_.path;
  int64_t blocks_ = 0;  // blocks held after the set-up (the line table's empty texts)
};

// Lines "Zeile 1" .. "Zeile n", each ended by CR LF.
inline std::string Numbered(int n, const std::string& prefix = "Zeile ") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\r\n";
  return s;
}

}  // namespace bibletest
