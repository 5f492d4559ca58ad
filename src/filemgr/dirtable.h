// The directory table of the file manager: the current directory of the current drive as up to
// 100 sorted entries, "[Laufw.]" first, then the directories (the character 16, shown as ►,
// before the name) and then the files, in accent-folded order.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"

inline constexpr int kDirectoryEntries = 100;   // entries of the table
inline constexpr std::size_t kEntryWidth = 12;  // characters of one entry
inline constexpr char kDirectoryMark = '\x10';  // the first character of a directory's entry
inline constexpr std::string_view kDriveEntry = "[Laufw.]";
// The last entry when names of the directory had to be left out.
inline constexpr std::string_view kOverflowEntry = "Überlauf!"_cp;

// The grid of the table as the file manager shows it.
inline constexpr int kGridX = 4, kGridY = 3, kGridWidth = 14, kGridColumns = 5;

struct DirectoryTable {
  std::array<std::string, kDirectoryEntries> entries;  // entry i + 1: at most 12 characters
  int count;                                            // entries used, 1 to 100
  bool overflow;                                        // names were left out: the last entry is
                                                        // "Überlauf!"
};

// Builds the table for the current directory: its normal, read-only and archive files and its
// directories (hidden and system files are left out), by their DOS names. When not every name
// has room, because there are more than 99 or dynamic memory ran short, the entry after the last
// name shown (at most entry 100) reads "Überlauf!".
void BuildDirectoryTable(DirectoryTable& table);

// The order of the table: accent-folded capitals, a text before a longer one it begins; texts
// that fold alike in the order of their codes ("APFEL" before "ÄPFEL").
bool EntryLess(std::string_view a, std::string_view b);
