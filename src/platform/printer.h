// The printer port LPT1. Where its bytes go is the host's business, set by KELM_LPT1:
//   - a device or file name (for example /dev/usb/lp0): the bytes are written to it, a file
//     growing at its end;
//   - "|command": the command, run by /bin/sh, receives the bytes on its standard input;
//   - unset or empty: the print spooler command (lp, else lpr) when one is installed.
// A print job opens the destination with its first byte and ends with PrinterEndJob. A byte
// that cannot be delivered (the destination cannot be opened or written, or the command has
// gone) fails the job, and so does a command that exits with an error; the job then takes no
// further bytes until it has ended.
#pragma once
#include <cstdint>
#include <string>

struct PrinterPort {
  int fd;               // where the job's bytes are written, -1 while no job is open
  int child;            // process id of the spooler or command of the job, 0 when none
  bool failed;          // a byte of the current job could not be delivered
  std::string pending;  // bytes taken and not yet written
};
extern PrinterPort printer;

// Takes one byte for the printer (opening the job with its first byte); false when the job has
// failed. Bytes are written in small blocks; PrinterFlush writes what is waiting.
bool PrinterWrite(uint8_t byte);
bool PrinterFlush();  // false when the job has failed
// Ends the job: writes what is waiting, closes the destination and waits for the command.
// False when the job failed (also when the command exited with an error or was killed).
// Nothing happens and true comes back when no job is open.
bool PrinterEndJob();
