// The compiled script format: the marker, the end line and the bytes with a meaning inside
// argument texts. A script is a sequence of lines, each a command code, for most commands a
// variant letter, the argument text and a NUL; the end line "QUIT" follows the last one.
#pragma once
#include <string_view>

namespace script {

inline constexpr std::string_view kMarker = " CoDe:";  // directly in front of the first line
inline constexpr std::string_view kEndLine = "QUIT";   // a line beginning "QU" ends the run

inline constexpr char kQuote = '\x1C';     // opens and closes a string operand
inline constexpr char kRegister = '\xF8';  // followed by a letter: that register's value
inline constexpr char kAnd = '\xE0', kOr = '\xE1', kXor = '\xE2', kMod = '\xE3';
inline constexpr char kLength = '\xFE';    // text 0x1C: its length
inline constexpr char kValue = '\xF5';     // text 0x1C: the value of its leading digits
inline constexpr char kCode = '\xF4';      // character ... 0x1C: its character code
inline constexpr char kPosition = '\xFD';  // text1 0x1C text2 0x1C: position of text1 in text2
inline constexpr char kUpper = '\xF9';     // 0x1C text 0x1C: in capitals
inline constexpr char kLower = '\xFA';     // 0x1C text 0x1C: in small letters
inline constexpr char kTrim = '\xFB';      // 0x1C text 0x1C: without leading and trailing blanks
inline constexpr char kChar = '\xF6';      // expression: the character with that code
inline constexpr char kPart = '\xFC';      // 0x1C text 0x1C start , length: a part of the text

}  // namespace script

// The installation script the installer carries (compiled at build time from install.script).
std::string_view InstallScript();
