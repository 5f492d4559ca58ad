// The printer port LPT1. Where its bytes go is the host's business, set by KELM_LPT1:
//   - a device or file name (for example /dev/usb/lp0): the bytes are written to it, a file
//     growing at its end;
//   - "|command": the command, run by /bin/sh, receives the bytes on its standard input;
//   - unset or empty: the print spooler command (lp, else lpr) when one is installed.
// A print job opens the destination with its first byte and ends with PrinterEndJob. A byte
// that cannot be delivered (the destination cannot be opened or written, or the command has
// gone) fails the job, and so does a command that exits with an error or without reading every
// byte; the job then takes no further bytes until it has ended.
// The printer never blocks the program: a device, FIFO or command that takes no byte for the
// deadline, or a command that has not ended the deadline after its last byte, fails the job
// (the command is killed); Esc pressed meanwhile cancels it.
#pragma once
#include <cstdint>
#include <string>

inline constexpr int kPrinterDeadlineMs = 10000;

struct PrinterPort {
  int fd = -1;                          // where the job's bytes are written, -1 while no job is
                                        // open (non-blocking)
  int child = 0;                        // process id of the spooler or command of the job, 0
                                        // when none; it leads its own process group
  int child_input = -1;                 // our copy of the read end of the command's input: what
                                        // it left unread
  bool child_ended = false;             // the command has ended; child_status tells how
  int child_status = 0;                 // its wait status
  bool failed = false;                  // a byte of the current job could not be delivered
  bool cancelled = false;               // Esc was pressed while the printer was waited for
  std::string pending;                  // bytes taken and not yet written
  int deadline_ms = kPrinterDeadlineMs; // how long the printer may take no byte (kept between
                                        // jobs)
};
extern PrinterPort printer;

// Takes one byte for the printer (opening the job with its first byte); false when the job has
// failed. Bytes are written in small blocks; PrinterFlush writes what is waiting.
bool PrinterWrite(uint8_t byte);
bool PrinterFlush();  // false when the job has failed
// Ends the job: writes what is waiting, closes the destination and waits for the command (at
// most the deadline). False when the job failed or was cancelled (also when the command exited
// with an error, left bytes unread, or was killed). Nothing happens and true comes back when no
// job is open. The cancelled flag stays set until the next job begins.
bool PrinterEndJob();
