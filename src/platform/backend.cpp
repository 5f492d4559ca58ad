#include "platform/backend.h"

const Backend* backend = &kHeadlessBackend;

namespace {
uint64_t last_present_ms = 0;  // clock of the last presentation
bool started = false;          // a backend has been started and not yet stopped
}  // namespace

bool StartBackend(const Backend& b) {
  if (started) StopBackend();
  if (!b.start()) return false;
  backend = &b;
  started = true;
  last_present_ms = backend->clock_ms(false);
  return true;
}

void StopBackend() {
  if (!started) return;
  backend->stop();
  started = false;
  backend = &kHeadlessBackend;
}

void PresentNow() {
  backend->present();
  last_present_ms = backend->clock_ms(false);
}

void PresentIfDue() {
  const uint64_t now = backend->clock_ms(false);
  if (now - last_present_ms >= 30) {
    backend->present();
    last_present_ms = now;
  }
}
