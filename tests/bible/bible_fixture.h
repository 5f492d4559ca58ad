// What the screen tests of the Bible services share: a temporary drive C: with a KELM and a
// BIBEL folder, the default configuration, the toolkit started, and a scripted run in which each
// wait for a key hands the screen to the next step.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../common/program_state.h"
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

using Step = std::function<void()>;

// Runs `body`; at each wait for a key the next step looks at the screen and queues keys.
// Returns the number of steps used.
inline std::size_t RunScript(const std::function<void()>& body, std::vector<Step> steps) {
  std::size_t next = 0;
  headless.on_wait = [&] {
    ASSERT_LT(next, steps.size()) << "the program waits for more keys\n" << ScreenDump();
    steps[next++]();
  };
  body();
  headless.on_wait = nullptr;
  return next;
}

// The text of screen row `row` from column 1, without the blanks at its end.
inline std::string Trimmed(int row) {
  std::string s = ScreenRow(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A screen of varied characters and attributes, so that a restore can be told from a redraw.
inline void FillPattern() {
  for (int i = 0; i < kScreenRows * kScreenCols; ++i)
    video.cells[i] = {static_cast<uint8_t>(33 + i % 90), static_cast<uint8_t>(i % 251 + 1)};
}

inline std::vector<Cell> Snapshot() { return {std::begin(video.cells), std::end(video.cells)}; }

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
    dir_ = MakeTempDir("bible");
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
    fs::remove_all(dir_);
  }
  // Writes a file below the test directory (path with "/").
  void Write(const std::string& path, const std::string& body) {
    std::ofstream(dir_ / path, std::ios::binary) << body;
  }
  // The DOS path of a file below the test directory (drive C:).
  static std::string Dos(std::string path) {
    for (char& c : path)
      if (c == '/') c = '\\';
    return "C:\\" + path;
  }
  fs::path dir_;
  int64_t blocks_ = 0;  // blocks held after the set-up (the line table's empty texts)
};

// Lines "Zeile 1" .. "Zeile n", each ended by CR LF.
inline std::string Numbered(int n, const std::string& prefix = "Zeile ") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\r\n";
  return s;
}

}  // namespace bibletest
