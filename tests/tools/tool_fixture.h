// A DOS world for the Bible tools: drive C: with the program directory C:\KELM (KELM4.ABK), the
// Bible directory C:\BIBEL (three small books) and the working directory C:\TEXTE, each test in
// its own temporary host directory. The tools run headless; at each wait for a key the next step
// looks at the screen and queues keys.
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
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/screen.h"
#include "tools/toolfields.h"
#include "tools/wordindex.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/text.h"
#include "ui/window.h"

namespace fs = std::filesystem;

// A UTF-8 text in code page 437.
inline std::string U(const char* utf8) { return cp437::FromUtf8(utf8); }

// The golden and fixture files beside the tests.
inline std::string Data(const std::string& name) { return Slurp(fs::path(KELM_TOOLS_DATA) / name); }

class ToolTest : public ::testing::Test {
 public:
  void SetUp() override {
    ResetHeadless();
    for (const char* d : {"KELM", "BIBEL", "TEXTE"}) fs::create_directories(root_ / d);
    for (const char* book : {"1MOSE.TXT", "JOHANN.TXT", "OFFEN.TXT"}) Put("BIBEL/" + std::string(book), Data(book));
    Put("KELM/KELM4.ABK", Data("KELM4.ABK"));
    tmp_.Enter("TEXTE");
    MapTestDrives(root_);
    ResetProgramState();
    config.bible_directory = "C:\\BIBEL";
    config.program_directory = "C:\\KELM";
    config.book_file = "1MOSE.TXT";
    config.sound_switch = false;
    shell.book_file_size = static_cast<int32_t>(Data("1MOSE.TXT").size());
    shell.main_screen_flag = false;
    InitToolFields();
    ReleaseWordTree();
    blocks_ = memory.blocks;
  }
  void TearDown() override {
    headless.on_wait = nullptr;
    EXPECT_EQ(dialogs.window_count, 0) << "a dialog window was left open";
    ClearLineQueue();
    ReleaseWordTree();
    CloseAllWindows();
    EXPECT_EQ(memory.blocks, 0) << "memory left held";
  }

  // Runs a tool; each wait for a key takes the next step. A wait with no step left fails.
  void Run(void (*tool)(), std::vector<Step> steps) {
    RunAllSteps(tool, std::move(steps));
    EXPECT_TRUE(input.keys.empty()) << "keys left unread";
  }
  // Keys typed at once, as one step.
  static Step Type(const std::string& keys) {
    return [keys] { QueueText(keys); };
  }

  void Put(const std::string& rel, const std::string& body) { WriteHostFile(root_ / rel, body); }
  std::string Get(const std::string& rel) { return Slurp(root_ / rel); }
  bool Exists(const std::string& rel) { return fs::exists(root_ / rel); }

  TempDir tmp_{"tools"};
  const fs::path root_ = tmp_.path;
  int64_t blocks_ = 0;  // memory blocks held before the tool ran
};
