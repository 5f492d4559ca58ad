// ZIP archives made for tests with libzip: entries of given names and bytes (the tests link libzip).
#pragma once
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

struct ZipEntry {
  std::string name;   // as stored; a name ending in "/" is a directory
  std::string bytes;  // the content
};

// Writes the archive; stored (not compressed) when `store`, so that a test can find the bytes.
inline bool MakeZip(const std::string& host_path, const std::vector<ZipEntry>& entries, bool store = false) {
  int err = 0;
  zip_t* z = zip_open(host_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (z == nullptr) return false;
  for (const ZipEntry& e : entries) {
    if (!e.name.empty() && e.name.back() == '/') {
      if (zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8) < 0) return false;
      continue;
    }
    zip_source_t* s = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    const zip_int64_t i = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (i < 0) {
      zip_source_free(s);
      return false;
    }
    if (store) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  return zip_close(z) == 0;
}
