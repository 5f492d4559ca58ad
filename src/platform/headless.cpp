/*
 * Stands in for a terminal by recording what the program does in one shared state and moving time
 * only when the program sleeps. Input comes from the shared queues, and on_wait can refill them
 * when a wait finds them empty. A reset clears both, so hooks and keys must be set after it.
 */
#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/video.h"

HeadlessState headless;

namespace {

bool HeadlessStart(const BackendOptions& options) {
  headless.mouse = headless.mouse && options.mouse;
  return true;
}
void HeadlessStop() {}
void HeadlessPresent() { headless.presents += 1; }

// A zero timeout never calls on_wait, so a mere check for a key cannot trigger a test's next step.
bool HeadlessPollInput(int timeout_ms) {
  if (timeout_ms == 0) return false;
  // Returning false leaves the clock alone; WaitForInput then sleeps the whole timeout, which
  // advances it.
  if (timeout_ms > 0) {  // a wait with a time limit may end without input: its time then passes
    if (input.keys.empty() && input.mouse.empty() && headless.on_wait) headless.on_wait();
    return !input.keys.empty() || !input.mouse.empty();
  }
  headless.waits += 1;
  if (input.keys.empty() && input.mouse.empty() && headless.on_wait) headless.on_wait();
  // With no input source left, an unlimited wait would loop forever in BiosReadKey, so the screen
  // is dumped and the run aborted.
  if (input.keys.empty() && input.mouse.empty()) {
    std::fprintf(stderr, "headless: the program waits for a key and none is queued\n%s",
                 ScreenDump().c_str());
    std::abort();
  }
  return true;
}

bool HeadlessMouse() { return headless.mouse; }

void HeadlessTone(unsigned hz) {
  headless.tones.push_back(hz);
  headless.tone_hz = hz;
}

void HeadlessToneOff() { headless.tone_hz = 0; }
void HeadlessBell() { headless.bells += 1; }
// Wall time runs eight hours ahead: clock_ms 1500 gives 28801500.
uint64_t HeadlessClock(bool wall) { return wall ? 8 * 3600 * 1000ULL + headless.clock_ms : headless.clock_ms; }

void HeadlessSleep(unsigned ms) {
  headless.clock_ms += ms;
  if (headless.tone_hz != 0) headless.tone_ms += ms;
}

void HeadlessNothing() {}
bool HeadlessSpeaker() { return true; }

}  // namespace

const Backend kHeadlessBackend = {
    "headless",     HeadlessStart,   HeadlessStop,  HeadlessPresent, HeadlessPollInput,
    HeadlessMouse,  HeadlessTone,    HeadlessToneOff, HeadlessBell,  HeadlessClock,
    HeadlessSleep,  HeadlessNothing, HeadlessNothing, HeadlessSpeaker,
};

void ResetHeadless(bool with_mouse) {
  StopBackend();
  headless = HeadlessState{};
  headless.mouse = with_mouse;
  InitVideo();
  InitConsole();
  InitInput(with_mouse);
  InitMemory();
  ResetDos();
}

void QueueText(const std::string& text) {
  // The cast keeps a byte such as 0x84 from sign-extending to 0xFF84, which would carry a false
  // scan code.
  for (char c : text) PushKey(static_cast<unsigned char>(c));
}

std::string ScreenRow(int row, int from_col, int to_col) {
  std::string s;
  for (int c = from_col; c <= to_col; ++c) s.push_back(static_cast<char>(VideoCell(c, row).ch));
  return s;
}

std::string ScreenDump() {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    char num[8];
    std::snprintf(num, sizeof num, "%2d|", r);
    out += num;
    out += cp437::ToUtf8(ScreenRow(r));
    out += "|\n";
  }
  return out;
}
