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
  input.col = input.row = 0;
}

void PushKey(RawKey key) { input.keys.push_back(key); }

void PushMouse(const MouseReport& report) {
  if (input.mouse_enabled) input.mouse.push_back(report);
}

bool BiosKeyWaiting() {
  if (input.keys.empty()) backend->poll_input(0);
  return !input.keys.empty();
}

RawKey BiosReadKey() {
  while (input.keys.empty()) {
    PresentNow();
    backend->poll_input(-1);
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

void WaitForInput() {
  if (!input.keys.empty() || !input.mouse.empty()) return;
  PresentNow();
  backend->poll_input(-1);
}
