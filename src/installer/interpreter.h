// The installer's interpreter: it runs a compiled script (script.h) line by line from its first
// line to its end: % references expanded, block skipping for IF, WHILE and branch blocks, the
// return stack of GOSUB and WHILE, numeric registers and expressions, string functions, and the
// exit code. The commands are in commands.h, the DOS side (environment, program start, Ctrl-C)
// in dosside.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kRegisterCount = 64;   // registers 'A' ... 'A' + 63 (the letters and beyond)
inline constexpr int kLoopSlots = 5;        // list loops that can be active at once
inline constexpr int kStackReserve = 224;   // bytes of return stack a script may use up
inline constexpr int kStackEntry = 2;       // bytes of one saved line pointer (GOSUB, WHILE)
inline constexpr int kLoopFrame = 22;       // bytes of one active list loop
inline constexpr std::size_t kArgumentArea = 128;  // bytes of the argument list
inline constexpr std::size_t kLineMax = 255;       // characters of an expanded line

struct LoopSlot {
  char letter;        // the loop variable's letter in capitals; 0: the slot is free
  std::string value;  // the loop variable's current value
  void* block;        // the 256-byte value block taken from DOS memory while the loop runs
};

struct MasterEnvironment {
  std::vector<std::string> strings;    // NAME=value, code page 437, in block order
  int size;                            // size of the block in bytes (it never grows)
  std::vector<std::string> host_only;  // strings of the process environment that code page 437
                                       // cannot hold: handed to programs unchanged
  std::vector<std::string> initial;    // the names set at start (for the hand-back)
  std::string hand_back;               // host file that receives the final environment (the
                                       // setting KELM_ENVFILE); empty: none
  std::vector<std::string> own;        // the installer's own environment as it started, as the
                                       // host has it (programs get it when the block is huge)
};

struct Interpreter {
  std::string_view image;           // the script marker and the compiled script behind it
  std::size_t first_line;           // offset of the first script line in the image
  std::size_t line;                 // line pointer: offset of the current line in the image
  uint16_t reg[kRegisterCount];     // the registers, indexed by letter minus 'A'
  std::vector<std::string> args;    // argument list: %0 the program name, %1 ... the words
  uint8_t skip_depth;               // IF and WHILE blocks being skipped; 0 = executing
  uint16_t branch_stack;            // two bits of state per branch block, innermost lowest
  bool leave_loop;                  // a leave-loop command waits for its WHILE line
  LoopSlot loops[kLoopSlots];       // the loop table
  int loop_depth;                   // list loops running
  std::vector<std::size_t> returns;  // saved line pointers of pending GOSUBs and running WHILEs
  int stack_used;                   // bytes of the return stack in use
  std::string error_label;          // label searched when a GOTO or GOSUB finds none (20 bytes)
  int cursor_size;                  // cursor size 0-7 (0 hidden)
  char break_flag;                  // '0' or '1': Ctrl-C ends the run when it is '1'
  bool break_check;                 // DOS Ctrl-C checking is on (BREAK ON)
  std::string drive_list;           // the drive letters, for %?G%
  std::string program;              // the installer's own program path (DOS path, or the
                                    // name alone when no drive holds it)
  int day, month, year;             // the date at start, for %?F%
  int screen_rows;                  // screen height: BIOS row count plus one, at least 25
  std::string expanded;             // the expansion buffer: the current line expanded
  MasterEnvironment env;            // the master environment
  bool stopped;                     // the run has ended
  int exit_code;                    // DOS exit code once the run has ended
};
extern Interpreter inst;

// Sets the interpreter up for a script image (marker first), with the argument list and the
// registers as at start; the environment is left as it is.
void ResetInterpreter(std::string_view image, std::vector<std::string> args);
// Start-up: the interpreter reset for the image with the argument list of the program name and
// command line, the memory and date registers, the speed factor and the note table. The master
// environment is set up on its own (dosside.h).
void StartInterpreter(std::string_view image, std::string_view program, std::string_view command_line);
// Runs the script from the line pointer until the run stops; the exit code.
int RunScript();
// Runs lines from the line pointer as one pass of the main loop: until the run stops (false) or,
// while a list loop is active, until an "n" line ends the loop body (true; the line pointer is
// on that line).
bool RunPass();

// Splits a DOS command line into words: blanks, tabs and commas before a word are skipped, a
// blank or the end ends one. Words are kept as long as the argument list (the program name
// included, each word with its NUL) fits in 128 bytes.
std::vector<std::string> ArgumentList(std::string_view program_name, std::string_view command_line);

// Expands the % references of a raw script line (command code first) into inst.expanded.
void ExpandLine(std::string_view raw);

// Evaluates the numeric expression at text[pos]; pos moves behind it (and a comma that ends it).
// A leading + - * / applies the result to base; without operand the result is fallback and
// given (when asked) is false.
uint16_t EvaluateExpression(std::string_view text, std::size_t& pos, uint16_t base, uint16_t fallback,
                            bool* given = nullptr);
// The string functions of a SET value, in place.
void ApplyStringFunctions(std::string& value);

// Continues after the label line of name (GOTO); false when the run ended instead.
bool GotoLabel(std::string_view name);
// Ends the run with an exit code; the cursor gets its shape.
void Terminate(int exit_code);

// Register access by letter ('A', '^', 'b' ...); letters outside the array read 0.
uint16_t Reg(char letter);
void SetReg(char letter, uint16_t value);

// The interpreter's capital and small letters (a-z and ç ä å é ö ü ñ æ).
uint8_t LowerChar(uint8_t c);
bool SameText(std::string_view a, std::string_view b);  // without regard to case
