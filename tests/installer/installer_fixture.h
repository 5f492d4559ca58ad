// Installer scripts run headless: compiled lines in, the screen, the registers, the exit code and
// the files of a temporary drive C: out.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../common/host_files.h"
#include "../common/test_drives.h"
#include "installer/dosside.h"
#include "installer/interpreter.h"
#include "installer/script.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/video.h"

// A compiled script of the lines (code page 437), the end line last.
inline std::string CompiledScript(const std::vector<std::string>& lines) {
  std::string image(script::kMarker);
  for (const std::string& l : lines) {
    image += l;
    image.push_back('\0');
  }
  image += script::kEndLine;
  image.push_back('\0');
  return image;
}

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    dir_ = MakeTempDir("installer");
    c_ = dir_ / "c";
    std::filesystem::create_directories(c_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(c_);
    MapTestDrives(c_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // Starts the interpreter on the lines as the installer does and runs them to their end.
  int Run(const std::vector<std::string>& lines, const std::string& command_line = "",
          const std::vector<std::string>& env = {"PATH=C:\\BIN"}, int env_size = 256) {
    image_ = CompiledScript(lines);
    return RunImage(command_line, env, env_size);
  }
  int RunImage(const std::string& command_line, const std::vector<std::string>& env, int env_size) {
    StartInterpreter(image_, "INSTALL.EXE", command_line);
    InitMasterEnvironment(env, env_size);
    return RunScript();
  }
  // A screen row without its trailing blanks (code page 437).
  static std::string Row(int row) {
    std::string s = ScreenRow(row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::filesystem::path dir_, c_, old_;
  std::string image_;
};
