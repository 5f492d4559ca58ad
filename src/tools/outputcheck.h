// A tool's output may be none of the files the program reads while the tool runs: creating it
// would replace what is still being read. Every tool asks before it creates its output.
#pragma once
#include <span>
#include <string>
#include <string_view>

// Whether `output` names one of `reads` (DOS paths) or one of the program's own data files
// (KELM4.ABK, KELM4.HLP and KELM4.SZE in the program directory), however either is spelt: another
// case, path or link, or a name DOS cuts to the same 8.3 name.
bool OutputIsRead(std::string_view output, std::span<const std::string> reads);
