/*
 * Switches between display backends and paces how often the screen is presented. Calls go through
 * one pointer, which falls back to the headless backend whenever none is started. StartBackend and
 * StopBackend move it, and both present functions share the time of the last presentation.
 */
#include "platform/backend.h"

#include <errno.h>
#include <unistd.h>

#include <string>

#include "platform/cp437.h"

const Backend* backend = &kHeadlessBackend;

namespace {
uint64_t last_present_ms = 0;  // clock of the last presentation
bool started = false;          // a backend has been started and not yet stopped
}  // namespace

bool StartBackend(const Backend& b, const BackendOptions& options) {
  if (started) StopBackend();
  // The previous backend is already stopped here, so a failed start leaves the headless one
  // active.
  if (!b.start(options)) return false;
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
  // Presents at most every 30 ms: after 1000, a call at 1029 does nothing and one at 1030
  // presents.
  if (now - last_present_ms >= 30) {
    backend->present();
    last_present_ms = now;
  }
}

void WriteHostLine(std::string_view text) {
  const std::string line = cp437::ToUtf8(text) + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write it: nothing more to say
    done += static_cast<std::size_t>(n);
  }
}
