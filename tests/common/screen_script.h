// Headless screen tests: a program part run with scripted keys, and the screen read back.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/video.h"

using Step = std::function<void()>;

// Runs `body`; at each wait for a key the next step looks at the screen and queues keys. A wait
// with no step left fails the test (and gets no key: the part then reads what it has). Returns
// the number of steps used.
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

// The text of screen row `row` between two columns, without the blanks at its end.
inline std::string RowText(int row, int from = 1, int to = kScreenCols) {
  std::string s = ScreenRow(row, from, to);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The text of the message box (row 21 from column 4), without the blanks after it.
inline std::string MessageBoxText() { return RowText(21, 4, 77); }

// A screen of varied characters and attributes, so that a restore can be told from a redraw.
inline void FillPattern() {
  for (int i = 0; i < kScreenRows * kScreenCols; ++i)
    video.cells[i] = {static_cast<uint8_t>(33 + i % 90), static_cast<uint8_t>(i % 251 + 1)};
}

inline std::vector<Cell> Snapshot() { return {std::begin(video.cells), std::end(video.cells)}; }

// RunScript, and every step must be used: the program must not end before its last step.
inline void RunAllSteps(const std::function<void()>& body, std::vector<Step> steps) {
  const std::size_t count = steps.size();
  EXPECT_EQ(RunScript(body, std::move(steps)), count) << "the program ended early\n" << ScreenDump();
}
