// The compiler of installer scripts: turns the readable source form of a script (UTF-8 text, one
// command a line) into the compiled form the interpreter runs: the script marker " CoDe:", then
// one line per command (command code, variant letter where the command takes one, argument text,
// NUL), then the end line "QUIT".
//
// Source form, one command a line (keywords without regard to case; leading blanks and tabs are
// indentation; after the keyword one blank, then the argument as written, blanks included):
//
//   ; text  or  REM text     a comment (nothing compiled)
//   :name                    a label
//   ECHO text                "@"  write the text and a line end
//   SET name=value  | SET    "Y"  set a variable (value with string functions) | list them all
//   PATH                     "I"  show the search path
//   GOTO l | GOSUB l         "BA" / "BB"
//   ONERROR l                "BC" the label searched when a GOTO or GOSUB finds none
//   RETURN | DONTRETURN      "BD" / "BE"
//   IF cond | ELSE | ENDIF   "D" / "T" / "O"
//   WHILE cond | WEND | LEAVE            "U" / "VA" / "VB"
//   SELECT | CASE cond | OTHERWISE | ENDSELECT   "\A" / "X" / "X7" / "\B"
//   FOR %%v IN (list) | NEXT "m" with the letter in capitals / "n"
//   RUN program args         "1A" start a program
//   COMMAND line             "Z"  a line for the command interpreter
//   DRIVE x                  "l"  make drive x current
//   CD path | MD path | RD path          "7A" / "7B" / "7C"
//   COLOR fg,bg,bg2,border   "=A"
//   CLS [fg,bg,bg2,border]   "=C" clear the window (after setting the colours given)
//   RESETSCREEN              "=B" the whole screen light grey on black, cursor top left
//   COLOR2 fg,bg             "=D" the second colour pair
//   CURSOR size[,row[,col]]  ">1"  (size 0 hides the cursor)
//   LOCATE row[,col]         ">2"
//   GETKEY [s] | GETUPPER [s] | GETCHAR [s]   "AA" / "AB" / "AC": scan code, capital, character;
//                                             a limit of 0 empties the keyboard buffer
//   PAUSE | WAITKEY          "J1" with the message / "J2" without
//   CHOICE keys              "9"
//   BREAK OFF | BREAK ON | BREAK              "W0" / "W1" / "W2"
//   SOUND d,n,... | SOUND3 d,n1,n2,n3,... | TEMPO [k]   "3A" / "3B" / "3C"
//   DELAY hundredths         "r"
//   NOP text                 "G"  (string functions only)
//   QUIT                     "Q"
//
// Conditions: ERRORLEVEL n, EXIST path, a==b, DIGITS text, TRUE, [e1 op e2] with op one of
// < <= = >= > <>; NOT in front of any of them.
//
// In argument texts: ° (the degree sign) before a letter reads that register; {AND} {OR} {XOR}
// {MOD} are the operators, {LEN} {VAL} {ASC} {POS} {UPPER} {LOWER} {TRIM} {CHR} {MID} the
// functions, {Q} the string delimiter, {#HH} the byte with the hexadecimal value HH. Other text in
// braces stays as written.
#pragma once
#include <string>
#include <string_view>

struct CompileResult {
  std::string bytes;  // the compiled script, marker first and end line last; empty on failure
  int error_line;     // 0, or the source line (from 1) of the first error
  std::string error;  // what is wrong there
};

CompileResult CompileScript(std::string_view source);
