// The editor's tests: texts made from lists of lines, an editor view in the window EditFile uses
// (rows 2-24, the status line on row 2, text rows 3-23), and a DOS world on drive C: in a
// temporary host directory with the Bible directory C:\BIBEL.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../common/host_files.h"
#include "../common/program_state.h"
#include "../common/screen_script.h"
#include "../common/test_drives.h"
#include "editor/editor.h"
#include "editor/editscreen.h"
#include "editor/textbuffer.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "shell/config.h"
#include "ui/draw.h"
#include "ui/window.h"

namespace fs = std::filesystem;

inline TextLine* MakeText(const std::vector<std::string>& lines) {
  TextLine* head = nullptr;
  TextLine* last = nullptr;
  for (const std::string& l : lines) {
    EXPECT_TRUE(InsertLineAfter(last, l));
    if (head == nullptr) head = last;
  }
  return head;
}

inline std::vector<std::string> Lines(const TextLine* head) {
  std::vector<std::string> v;
  for (; head != nullptr; head = head->next) v.emplace_back(LineText(head));
  return v;
}

// The lines "1" .. "n".
inline std::vector<std::string> Numbered(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(std::to_string(i));
  return v;
}

// While it lives the process writes as an ordinary user (root ignores directory permissions).
struct AsOrdinaryUser {
  AsOrdinaryUser() {
    if (geteuid() == 0) switched = seteuid(65534) == 0;
  }
  ~AsOrdinaryUser() {
    if (switched) {
      EXPECT_EQ(seteuid(0), 0);
    }
  }
  bool switched = false;
};

// Line and column as the status line shows them while the editor waits for a key: "5:12".
inline std::string Position() {
  auto trim = [](std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s.erase(0, s.find_first_not_of(' '));
  };
  return trim(ScreenRow(2, 9, 14)) + ":" + trim(ScreenRow(2, 22, 24));
}

// A text row of the editor window (text row 1 is screen row 3), without trailing blanks.
inline std::string TextRow(int row) { return RowText(row + 2); }

class EditorTest : public ::testing::Test {
 public:
  void SetUp() override {
    ResetHeadless();
    fs::create_directories(root_ / "BIBEL");
    tmp_.Enter();
    MapTestDrives(root_);
    ResetProgramState();
    InitEditor();
    config.bible_directory = "C:\\BIBEL";
    config.program_directory = "C:\\";
    config.sound_switch = false;
    shell.main_screen_flag = false;
    blocks_ = memory.blocks;
  }
  void TearDown() override {
    headless.on_wait = nullptr;
    FreeText(head_);
    EXPECT_EQ(memory.blocks, blocks_) << "lines left held";
    CloseAllWindows();
  }

  // The editor's window and its state on the text, as EditFile sets them up, painted.
  EditState View(const std::vector<std::string>& lines, int32_t line_no = 1, int row = 1, int col = 1) {
    head_ = MakeText(lines);
    ConsoleSetArea(1, 2, kScreenCols, 24);
    SetTextAttr(WindowColour());
    EditState st = NewEditState(head_, col, row, line_no, kEditFileWidth, kEditFileHeight, true);
    InitView(st);
    return st;
  }
  // Keeps the list the state points to for the tear-down.
  void Keep(const EditState& st) { head_ = st.head; }

  // Runs EditText on the lines in the editor window; each wait for a key takes the next step,
  // and the last step must leave the editor. The final lines and position are kept.
  void Edit(const std::vector<std::string>& lines, const std::vector<Step>& steps) {
    head_ = MakeText(lines);
    ConsoleSetArea(1, 2, kScreenCols, 24);
    SetTextAttr(WindowColour());
    col_ = row_ = 1;
    line_no_ = 1;
    RunAllSteps([&] { EditText(head_, col_, row_, line_no_, kEditFileWidth, kEditFileHeight, true); }, steps);
    EXPECT_TRUE(input.keys.empty()) << "keys left unread";
  }
  // One step: keys typed at once.
  static Step Keys(const std::string& keys) {
    return [keys] { QueueText(keys); };
  }
  static Step FunctionKey(uint8_t scan) {
    return [scan] { PushKey(static_cast<RawKey>(scan << 8)); };
  }

  void Put(const std::string& rel, const std::string& body) { WriteHostFile(root_ / rel, body); }
  std::string Get(const std::string& rel) { return Slurp(root_ / rel); }

  TempDir tmp_{"editor"};
  const fs::path& root_ = tmp_.path;
  TextLine* head_ = nullptr;
  int col_ = 1, row_ = 1;
  int32_t line_no_ = 1;
  int64_t blocks_ = 0;
};
