// The environment file a started program hands back through KELM_ENVFILE (any program may write
// it): the input is the environment the program was started with (NAME=value lines), a NUL, and
// the file's bytes.
//   - every variable read has a name; each name comes once, with the value of its last export
//     (as a shell that sources the file ends up with);
//   - what HandBackEnvironment writes reads back as the same variables, whatever bytes their
//     values hold (quotes, backslashes, line ends);
//   - taking the returned environment over changes only names a shell can carry (KELM_ENVFILE
//     never): a variable the program removed goes, one it set or changed takes its value, one
//     it left as it got it keeps the caller's value.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_world.h"
#include "platform/process.h"

namespace {

std::string NameOf(const std::string& e) { return e.substr(0, e.find('=')); }

bool Carried(const std::string& name) {
  if (name.empty() || name == "KELM_ENVFILE" || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::optional<std::string> ValueIn(const std::vector<std::string>& env, const std::string& name) {
  std::optional<std::string> v;
  for (const std::string& e : env)
    if (e.find('=') != std::string::npos && NameOf(e) == name) v = e.substr(name.size() + 1);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& drive = FuzzDrive();
  const std::string_view in = Bytes(data, size);
  const std::size_t nul = in.find('\0');
  const std::string_view given_text = in.substr(0, nul);
  const std::string_view file = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);

  // What the program was started with: one value a name, as an environment holds them.
  std::vector<std::string> given;
  for (std::size_t at = 0; at < given_text.size();) {
    const std::size_t nl = std::min(given_text.find('\n', at), given_text.size());
    const std::string e(given_text.substr(at, nl - at));
    at = nl + 1;
    const std::size_t eq = e.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    SetEnvironmentValue(given, e.substr(0, eq), "");
    given.push_back(e);
  }

  const std::string path = (drive / "ENV.SH").string();
  WriteHostFile(path, file);
  std::vector<std::string> returned;
  const bool read = ReadEnvironmentFile(path, returned);
  FUZZ_CHECK(read == !returned.empty());
  std::map<std::string, int> seen;
  for (const std::string& e : returned) {
    const std::size_t eq = e.find('=');
    FUZZ_CHECK(eq != std::string::npos && eq > 0);
    FUZZ_CHECK(++seen[NameOf(e)] == 1);
  }

  // Written and read back: the same variables in the same order.
  setenv("KELM_ENVFILE", (drive / "BACK.SH").c_str(), 1);
  std::vector<std::string> expected;
  for (const std::string& e : given)
    if (Carried(NameOf(e))) expected.push_back(e);
  std::vector<std::string> back;
  FUZZ_CHECK(HandBackEnvironment(given));
  FUZZ_CHECK(ReadEnvironmentFile((drive / "BACK.SH").string(), back) == !expected.empty());
  FUZZ_CHECK(back == expected);

  // Taken over by a caller whose own environment differs from what it gave the program.
  std::vector<std::string> env = given;
  SetEnvironmentValue(env, "PATH", "C:\\DOS;C:\\KELM");
  SetEnvironmentValue(env, "KELM_ENVFILE", "/tmp/kelm-env");
  SetEnvironmentValue(env, "NO SHELL NAME", "bleibt");
  const std::vector<std::string> before = env;
  ApplyReturnedEnvironment(env, given, returned);
  std::map<std::string, int> names;
  for (const std::string& e : env) {
    const std::string name = NameOf(e);
    FUZZ_CHECK(++names[name] == 1);
    if (!Carried(name)) FUZZ_CHECK(ValueIn(before, name) == e.substr(name.size() + 1));
  }
  for (const std::string& e : before) {
    const std::string name = NameOf(e);
    if (!Carried(name)) FUZZ_CHECK(ValueIn(env, name).has_value());
  }
  for (const auto& [name, count] : seen) {
    if (!Carried(name)) continue;
    const std::optional<std::string> r = ValueIn(returned, name), g = ValueIn(given, name);
    const std::optional<std::string> now = ValueIn(env, name);
    if (g.has_value() && g == r)
      FUZZ_CHECK(now == ValueIn(before, name));  // left as it was given: the caller's value
    else
      FUZZ_CHECK(r->empty() ? !now.has_value() : now == r);
  }
  for (const std::string& e : given) {
    const std::string name = NameOf(e);
    if (Carried(name) && !seen.count(name)) FUZZ_CHECK(!ValueIn(env, name).has_value());
  }
  return 0;
}
