#include "platform/input.h"

#include "platform/backend.h"

InputQueues input;

void InitInput(bool mouse_enabled) {
  input.keys.clear();
  input.mouse.clear();
  input.mouse_enabled = mouse_enabled;
  input.mickeys_h = input.mickeys_v = 0;
  input.held = 0;
  input.held_unseen = false;
  input.pressed = 0;
  input.col = input.row = 0;
}

void PushKey(RawKey key) { input.keys.push_back(key); }

void PushMouse(const MouseReport& report) {
  if (input.mouse_enabled) input.mouse.push_back(report);
}

void ReleaseMouseButtons() {
  input.mouse.clear();
  input.held = 0;
  input.held_unseen = false;
  input.pressed = 0;
}

bool BiosKeyWaiting() {
  if (input.keys.empty()) backend->poll_input(0);
  return !input.keys.empty();
}

// Takes the waiting mouse reports without counting them: a wait that reads only the keyboard
// leaves no click or motion behind for the next mouse read.
static void DropMouseReports() {
  while (!input.mouse.empty()) {
    const MouseReport r = input.mouse.front();
    input.mouse.pop_front();
    input.col = r.col;
    input.row = r.row;
    input.held = r.held;
  }
  input.held_unseen = false;
  input.pressed = 0;
}

RawKey BiosReadKey() {
  DropMouseReports();
  while (input.keys.empty()) {
    PresentNow();
    backend->poll_input(-1);
    DropMouseReports();
  }
  const RawKey k = input.keys.front();
  input.keys.pop_front();
  return k;
}

bool MouseVectorSet() { return input.mouse_enabled; }

uint16_t MouseResetDriver() {
  if (!input.mouse_enabled) return 0;
  input.mickeys_h = input.mickeys_v = 0;
  input.held = 0;
  input.held_unseen = false;
  input.pressed = 0;
  return 0xFFFF;
}

static int16_t Saturate(int v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// Applies waiting mouse reports to the counters and the button state. A report that changes the
// buttons is the last one taken until the button state has been read, so that a press is seen
// before its release even when both arrived together.
static void TakeMouseReports() {
  if (input.mouse.empty()) backend->poll_input(0);
  while (!input.mouse.empty() && !input.held_unseen) {
    const MouseReport r = input.mouse.front();
    input.mouse.pop_front();
    if (input.col != 0) {
      input.mickeys_h = Saturate(input.mickeys_h + (r.col - input.col) * kMickeysPerCol);
      input.mickeys_v = Saturate(input.mickeys_v + (r.row - input.row) * kMickeysPerRow);
    }
    input.col = r.col;
    input.row = r.row;
    if (r.held != input.held) {
      input.pressed |= static_cast<uint8_t>(r.held & ~input.held);
      input.held = r.held;
      input.held_unseen = true;
    }
  }
}

void MouseReadMotion(int16_t& h, int16_t& v) {
  if (input.mouse_enabled) TakeMouseReports();
  h = input.mickeys_h;
  v = input.mickeys_v;
  input.mickeys_h = input.mickeys_v = 0;
}

uint16_t MouseButtonState() {
  input.held_unseen = false;
  return input.mouse_enabled ? input.held : 0;
}

uint16_t MouseButtonPresses() {
  if (!input.mouse_enabled) return 0;
  const uint16_t p = input.pressed;
  input.pressed = 0;
  return p;
}

void WaitForInput(int timeout_ms) {
  if (!input.keys.empty() || !input.mouse.empty()) return;
  PresentNow();
  if (timeout_ms < 0) {
    backend->poll_input(-1);
    return;
  }
  // A backend that does not wait (the headless one) lets its clock run out instead.
  const uint64_t start = backend->clock_ms(false);
  if (backend->poll_input(timeout_ms)) return;
  const uint64_t waited = backend->clock_ms(false) - start;
  if (waited < static_cast<uint64_t>(timeout_ms)) backend->sleep_ms(static_cast<unsigned>(timeout_ms - waited));
}
