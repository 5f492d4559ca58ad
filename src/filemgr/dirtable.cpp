/*
 * Fills a directory table with the drive entry first, then the sorted names of the current
 * directory, and a closing overflow entry when some did not fit. The names pass as fixed-size
 * items through the shared sort_list, which has to be cleared, filled, sorted and read in that
 * order.
 */
#include "filemgr/dirtable.h"

#include "filemgr/sortlist.h"
#include "platform/dos.h"
#include "ui/text.h"

namespace {

// A sort item: the length byte and up to 12 characters.
constexpr uint16_t kItemSize = 1 + kEntryWidth;

struct Item {
  uint8_t bytes[kItemSize];
};

Item MakeItem(std::string_view text) {
  Item item{};
  // The directory mark counts towards the width, as it is already part of the text here.
  if (text.size() > kEntryWidth) text = text.substr(0, kEntryWidth);
  item.bytes[0] = static_cast<uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) item.bytes[1 + i] = static_cast<uint8_t>(text[i]);
  return item;
}

std::string_view ItemText(std::string_view item) {
  if (item.empty()) return {};
  const std::size_t n = static_cast<uint8_t>(item[0]);
  // Limits the stored length to the bytes really there, so a 13-byte item yields at most 12
  // characters.
  return item.substr(1, n < item.size() ? n : item.size() - 1);
}

bool ItemLess(std::string_view a, std::string_view b) { return EntryLess(ItemText(a), ItemText(b)); }

}  // namespace

bool EntryLess(std::string_view a, std::string_view b) {
  const int c = FoldCompare(a, b, 1);
  // Texts that FoldCompare holds equal are ordered by their bytes, so only identical entries tie.
  return c != 0 ? c < 0 : a < b;
}

void BuildDirectoryTable(DirectoryTable& table) {
  ClearSortList();
  for (std::string& e : table.entries) e.clear();
  table.entries[0] = kDriveEntry;
  table.count = 1;
  table.overflow = false;

  SearchRec rec;
  DosFindFirst("*.*", dosattr::kDirectory, rec, SearchDetail::kinds);  // names and the directory bit
  while (dos.dos_error == 0 && !sort_list.memory_short) {
    // Every directory is marked, also one with the read-only bit.
    const Item item = (rec.attr & dosattr::kDirectory) != 0 ? MakeItem(kDirectoryMark + rec.name)
                                                            : MakeItem(rec.name);
    AddSortItem(item.bytes, kItemSize);
    // After a failed add the search does not go on; dos_error stays 0, and memory_short ends the
    // loop.
    if (!sort_list.memory_short) DosFindNext(rec);
  }
  const bool cut_short = sort_list.memory_short;  // names were left unread

  SortList(ItemLess);
  while (!SortListAtEnd() && table.count < kDirectoryEntries) {
    Item item{};
    ReadSortItem(item.bytes, kItemSize);
    table.entries[table.count++] = std::string(ItemText({reinterpret_cast<const char*>(item.bytes), kItemSize}));
  }
  if (cut_short || !SortListAtEnd()) {
    table.overflow = true;
    // In a full table the last name gives up its place to the overflow entry. When memory ran
    // short with room left, the entry is appended and no listed name is lost.
    if (table.count == kDirectoryEntries) --table.count;
    table.entries[table.count++] = kOverflowEntry;
  }
}
