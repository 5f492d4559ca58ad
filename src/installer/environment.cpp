// The master environment and its SET storage rules, Ctrl-C and the abort question.
#include <algorithm>

#include "installer/dosio.h"
#include "installer/dosside.h"
#include "installer/interpreter.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/process.h"

namespace {

constexpr std::string_view kHandBackSetting = "KELM_ENVFILE";
constexpr int kSpareRoom = 512;        // bytes of room behind the strings found at start
constexpr int kLargestBlock = 32768;   // the largest environment block DOS gives

MasterEnvironment& Env() { return inst.env; }

// A wanted name as the lookup compares it: up to a blank, a control character or "=", in capitals.
std::string WantedName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (static_cast<uint8_t>(c) <= ' ' || c == '=') break;
    out.push_back(static_cast<char>(DosUpperChar(static_cast<uint8_t>(c))));
  }
  return out;
}

// The index of the string whose name is wanted, or -1.
int Find(std::string_view wanted) {
  const std::vector<std::string>& s = Env().strings;
  // The length test comes first because it makes the index of the "=" valid. Without the "=" test
  // a search for PATH would also hit PATHEXT.
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i].size() > wanted.size() && s[i][wanted.size()] == '=' && s[i].compare(0, wanted.size(), wanted) == 0)
      return static_cast<int>(i);
  return -1;
}

std::string NameOf(std::string_view s) { return std::string(s.substr(0, s.find('='))); }

// The registers hold copies, so this has to run after each change to the strings or the size. The
// free figure in c is two bytes more than EnvRoom reports.
void UpdateRegisters() {
  SetReg('b', static_cast<uint16_t>(Env().size));
  SetReg('c', static_cast<uint16_t>(std::max(0, Env().size - EnvUsed() - 1)));
  SetReg('d', static_cast<uint16_t>(Env().strings.size()));
}

// The host form of a block string: code page 437 into UTF-8, control codes kept.
std::string HostString(std::string_view s) { return cp437::ToUtf8Text(s); }

}  // namespace

// Clears the whole structure, host_only and hand_back included, which is why the other overload
// fills those in only after calling this one.
void InitMasterEnvironment(const std::vector<std::string>& strings, int size) {
  MasterEnvironment& e = Env();
  e = MasterEnvironment{};
  e.strings = strings;
  e.size = size;
  for (const std::string& s : strings) e.initial.push_back(NameOf(s));
  UpdateRegisters();
}

void InitMasterEnvironment(const std::vector<std::string>& host_strings) {
  std::vector<std::string> strings, host_only;
  std::string hand_back;
  int used = 0;
  for (const std::string& h : host_strings) {
    if (NameOf(h) == kHandBackSetting) {
      hand_back = h.substr(kHandBackSetting.size() + 1);
      continue;
    }
    // A string enters the block only if code page 437 gives back the same text, it has a "=", and
    // it fits with its NUL and four more bytes. One that fails goes to host_only; a shorter one
    // after it can still fit.
    const std::string cp = cp437::FromUtf8(h);
    if (HostString(cp) != h || cp.find('=') == std::string::npos ||
        used + static_cast<int>(cp.size()) + 1 + 1 + 3 > kLargestBlock) {
      host_only.push_back(h);
      continue;
    }
    used += static_cast<int>(cp.size()) + 1;
    strings.push_back(cp);
  }
  // Rounded up to a multiple of 16 before the spare room is added: 100 used bytes give 112 + 512 =
  // 624, and EnvRoom then reports 521.
  const int size = std::min(kLargestBlock, (used + 1 + 15) / 16 * 16 + kSpareRoom);
  InitMasterEnvironment(strings, size);
  Env().host_only = std::move(host_only);
  Env().hand_back = std::move(hand_back);
  // This copy is unfiltered and still has the hand-back setting, unlike the list
  // HostEnvironmentForPrograms builds.
  Env().own = host_strings;
  for (const std::string& h : Env().host_only) Env().initial.push_back(NameOf(h));
}

bool LookupEnv(std::string_view name, std::string& value) {
  const std::string wanted = WantedName(name);
  const int i = Find(wanted);
  // A name that is not found empties value, so ExpandLine can insert the result without testing
  // the return value.
  value = i < 0 ? std::string() : Env().strings[static_cast<std::size_t>(i)].substr(wanted.size() + 1);
  return i >= 0;
}

bool EnvStringAt(int index, std::string& name, std::string& value) {
  // An index out of range leaves name and value as the caller had them.
  if (index < 1 || index > static_cast<int>(Env().strings.size())) return false;
  const std::string& s = Env().strings[static_cast<std::size_t>(index - 1)];
  const std::size_t eq = s.find('=');
  name = s.substr(0, eq);
  value = eq == std::string::npos ? std::string() : s.substr(eq + 1);
  return true;
}

int EnvUsed() {
  int used = 0;
  for (const std::string& s : Env().strings) used += static_cast<int>(s.size()) + 1;
  return used;
}

int EnvRoom() { return Env().size - EnvUsed() - 3; }

void SetEnv(std::string_view name, std::string_view value) {
  std::string stored;
  for (char c : name)
    if (c != ' ') stored.push_back(static_cast<char>(DosUpperChar(static_cast<uint8_t>(c))));
  const int i = Find(stored);
  // The old string goes before the room is measured, so its bytes count as free. If the new entry
  // then does not fit, the variable is gone and the old value does not come back. A replaced
  // variable moves to the end, which shifts the indexes EnvStringAt uses.
  if (i >= 0) Env().strings.erase(Env().strings.begin() + i);
  // The host string of the same name that the block could not hold is replaced too.
  std::erase_if(Env().host_only, [&](const std::string& h) { return NameOf(h) == HostString(stored); });
  const std::string entry = stored + "=" + std::string(value);
  // The NUL counts too: a room of 521 takes an entry of up to 520 characters.
  if (!value.empty() && static_cast<int>(entry.size()) + 1 <= EnvRoom()) Env().strings.push_back(entry);
  UpdateRegisters();
}

void ListEnv() {
  for (const std::string& s : Env().strings) DosWriteLn(s);
}

std::vector<std::string> HostEnvironmentForPrograms() {
  std::vector<std::string> out;
  for (const std::string& s : Env().strings) out.push_back(HostString(s));
  out.insert(out.end(), Env().host_only.begin(), Env().host_only.end());
  return out;
}

void HandBackMasterEnvironment() {
  if (Env().hand_back.empty()) return;
  HandBackEnvironment(HostEnvironmentForPrograms());
}

void CheckCtrlC() {
  if (!KeyWaiting()) return;
  if ((input.keys.front() & 0xFF) != 3) return;
  // The key must leave the buffer before the output, because DosWriteLn calls CheckCtrlC again and
  // would find the same Ctrl-C without end.
  input.keys.pop_front();
  DosWriteLn("^C");
  CtrlCHandler();
}

void CtrlCHandler() {
  if (inst.break_flag != '1' || inst.stopped) return;
  SetReg('A', 255);
  // Written ahead of Terminate, since DosWriteLn prints nothing once the run has stopped.
  DosWriteLn("Strg_Untbr ");
  Terminate(255);
}

bool AskAbort() {
  for (;;) {
    DosWriteLn();
    DosWrite("\aProgrammverarbeitung abbrechen (J/N)?");
    // Only the character code in the low byte counts. A key other than J or N in either case
    // brings the bell and the question again.
    const uint8_t ch = ReadKey() & 0xFF;
    DosWriteLn();
    if (ch == 'N' || ch == 'n') return false;
    if (ch == 'J' || ch == 'j') {
      SetReg('A', 255);
      Terminate(255);
      return true;
    }
  }
}
