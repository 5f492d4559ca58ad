// A DOS world for the file manager: drive C: and drive D: are temporary host directories, the
// program starts in C:\ and COMSPEC is a stand-in interpreter that logs every call (the number
// of arguments, each in brackets, and the host directory it ran in). The file manager runs
// headless; at each wait for a key the next step looks at the screen and queues keys.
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
#include "filemgr/dirtable.h"
#include "filemgr/filemanager.h"
#include "filemgr/sortlist.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"

namespace fs = std::filesystem;

// A UTF-8 text in code page 437.
inline std::string U(const char* utf8) { return cp437::FromUtf8(utf8); }

inline constexpr uint16_t kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00, kF4 = 0x3E00, kF5 = 0x3F00;
inline constexpr uint16_t kF6 = 0x4000, kF7 = 0x4100, kF8 = 0x4200, kF9 = 0x4300, kF10 = 0x4400;
inline constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kDown = 0x5000, kUp = 0x4800;
inline constexpr uint16_t kLeft = 0x4B00, kRight = 0x4D00, kPgDn = 0x5100;

class FileManagerTest : public ::testing::Test {
 public:
  void SetUp() override {
    ResetHeadless();
    fs::create_directories(c_);
    fs::create_directories(d_);
    log_ = tmp_.path / "calls.log";
    comspec_ = tmp_.path / "interp";
    WriteHostFile(comspec_, "#!/bin/sh\n{ printf '%s|' \"$#\"; for a in \"$@\"; do printf '[%s]' \"$a\"; done; "
                            "printf '\\n'; } >> '" + log_.string() + "'\n");
    fs::permissions(comspec_, fs::perms::owner_all);
    old_comspec_ = std::getenv("COMSPEC") ? std::getenv("COMSPEC") : "";
    setenv("COMSPEC", comspec_.c_str(), 1);
    tmp_.Enter("c");
    MapTestDrives(c_, d_);
    ResetProgramState();
    InitSortList();
    config.sound_switch = false;
    config.bible_directory = "C:\\BIBEL";
    config.program_directory = "C:\\KELM";
    config.file_batch = "C:\\DATEI.JOB";
    file_manager = FileManagerState{};
    blocks_ = memory.blocks;
  }
  void TearDown() override {
    headless.on_wait = nullptr;
    ClearSortList();
    setenv("COMSPEC", old_comspec_.c_str(), 1);
  }

  // A host file below drive C:.
  void Put(const std::string& path, const std::string& bytes) { WriteHostFile(c_ / path, bytes); }
  std::string Get(const std::string& path) { return Slurp(c_ / path); }
  bool Exists(const std::string& path) { return fs::exists(c_ / path); }
  // The calls the stand-in interpreter logged, one a line.
  std::string Calls() { return Slurp(log_); }

  // The file manager with the steps; every step must be used, and it must return to the caller.
  void Run(std::vector<Step> steps) {
    RunAllSteps([] { FileManager(); }, std::move(steps));
    EXPECT_TRUE(input.keys.empty()) << "keys left unread";
    EXPECT_EQ(dialogs.window_count, 0);
  }

  // The grid's entry i (from 1) of n entries, as the screen shows it (in a single row the menu
  // centres each entry in its column).
  static std::string GridEntry(int i, int n) {
    const int rows = (n + kGridColumns - 1) / kGridColumns;
    const int col = kGridX + ((i - 1) / rows) * kGridWidth;
    std::string s = RowText(kGridY + (i - 1) % rows, col, col + kGridWidth - 1);
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    return s;
  }
  // The texts of the grid of n entries.
  static std::vector<std::string> Grid(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(GridEntry(i, n));
    return out;
  }
  // A step that checks the footer row (a prompt's field without its underscores) and then types.
  static Step Footer(const std::string& text, const std::string& keys) {
    return [=] {
      std::string row = RowText(25);
      row.erase(row.find_last_not_of('_') + 1);
      row.erase(row.find_last_not_of(' ') + 1);
      EXPECT_EQ(row, text) << ScreenDump();
      QueueText(keys);
    };
  }
  static Step Key(uint16_t raw) {
    return [=] { PushKey(raw); };
  }
  static Step Keys(const std::string& text) {
    return [=] { QueueText(text); };
  }
  // A step that expects the message box, then answers it with a key.
  static Step Message(const std::string& text) {
    return [=] {
      EXPECT_EQ(MessageBoxText(), text) << ScreenDump();
      QueueText(" ");
    };
  }

  TempDir tmp_{"filemgr"};
  fs::path c_ = tmp_.path / "c", d_ = tmp_.path / "d";
  fs::path log_, comspec_;
  std::string old_comspec_;
  int64_t blocks_ = 0;
};
