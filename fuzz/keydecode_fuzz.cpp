// The key decoder: bytes split into reads anywhere decode as the same bytes in one read, and the
// bytes kept pending stay bounded. The first input byte chooses the split.
#include <cstdint>
#include <string_view>

#include "fuzz_world.h"
#include "platform/keydecode.h"

namespace {

bool SameMouse(const MouseReport& a, const MouseReport& b) {
  return a.col == b.col && a.row == b.row && a.held == b.held;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const KeyTable table = KeyTableFromTerminfo("xterm-256color");
  if (size == 0) return 0;
  uint32_t split = data[0] | 1u;
  const std::string_view bytes = Bytes(data + 1, size - 1);

  DecoderState whole_state;
  DecodedInput whole;
  DecodeInput(table, whole_state, bytes, false, whole);
  FUZZ_CHECK(whole_state.pending.size() <= kMaxSequence);
  DecodeInput(table, whole_state, {}, true, whole);

  DecoderState parts_state;
  DecodedInput parts;
  for (std::size_t at = 0; at < bytes.size();) {
    split = split * 1103515245u + 12345u;
    const std::size_t n = 1 + (split >> 16) % 9;
    DecodeInput(table, parts_state, bytes.substr(at, n), false, parts);
    FUZZ_CHECK(parts_state.pending.size() <= kMaxSequence);
    at += n;
  }
  DecodeInput(table, parts_state, {}, true, parts);

  FUZZ_CHECK(whole_state.pending.empty() && parts_state.pending.empty());
  FUZZ_CHECK(whole.keys == parts.keys);
  FUZZ_CHECK(whole.mouse.size() == parts.mouse.size());
  for (std::size_t i = 0; i < whole.mouse.size(); ++i) {
    FUZZ_CHECK(SameMouse(whole.mouse[i], parts.mouse[i]));
    FUZZ_CHECK(whole.mouse[i].col >= 1 && whole.mouse[i].row >= 1);
  }
  return 0;
}
