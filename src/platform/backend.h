// The backend: where the video memory is shown, where keys and mouse reports come from, and the
// clock and the speaker. It is chosen once at start-up (terminal or headless) through this plain
// table of functions; nothing above the platform layer sees which one runs.
#pragma once
#include <cstdint>
#include <string_view>

// How a backend is started.
struct BackendOptions {
  bool mouse = true;  // mouse reports are asked for; off for a program that takes no mouse input,
                      // so that the terminal's own selection with the mouse keeps working
};

struct Backend {
  const char* name;                                // "terminal" or "headless"
  bool (*start)(const BackendOptions& options);    // takes over the output; false when it cannot
  void (*stop)();                        // gives the output back exactly as it was
  void (*present)();                     // shows the video memory (only changed cells are sent)
  bool (*poll_input)(int timeout_ms);    // moves arriving input into the input queues; -1 waits
                                         // until something arrives; false when nothing came
  bool (*mouse_available)();             // the input source can report a mouse
  void (*speaker_on)(unsigned hz);       // speaker on at hz
  void (*speaker_off)();                 // speaker off
  void (*ring_bell)();                   // the console bell (BEL)
  uint64_t (*clock_ms)(bool wall);       // milliseconds: monotonic, or since midnight when wall
  void (*sleep_ms)(unsigned ms);         // waits (the headless clock just advances)
  void (*suspend)();                     // leaves the screen to a child program
  void (*resume)();                      // takes the screen back and repaints it all
  bool (*speaker)();                     // tones can really be played (a Linux virtual console)
};

extern const Backend* backend;      // the backend in use; headless until one is started
extern const Backend kHeadlessBackend;
extern const Backend kTerminalBackend;

// Selects and starts a backend; the headless one always starts.
bool StartBackend(const Backend& b, const BackendOptions& options = {});
void StopBackend();

// Presents the screen when the last presentation is older than about 30 ms, so that progress of
// long work stays visible; cheap to call often.
void PresentIfDue();
void PresentNow();

// Writes a line of code page 437 text to the host's standard output in its own characters
// (UTF-8): the last words of a run, after the backend has given the terminal back.
void WriteHostLine(std::string_view text);
