// Writing the 66 book files and KELM4.SZE into a host directory, so that a failed import leaves
// nothing half done: the books are written beside the target, read back and checked, and only
// then moved into place.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "importer/convert.h"

namespace importer {

// True when the directory holds a file of one of the book table's names (in any case).
bool HoldsBookFiles(const std::filesystem::path& dir);

// Writes books (one per row of the book table) into target (made when missing) and the size list
// to sze_file. Existing book files are kept unless `replace`. Returns an empty text, or what went
// wrong (then target holds what it held before).
std::string WriteBookSet(const std::filesystem::path& target, const std::vector<BookText>& books,
                         const std::filesystem::path& sze_file, bool replace);

}  // namespace importer
