#include "bible/books.h"

#include "platform/dos.h"
#include "platform/dosfile.h"
#include "shell/config.h"

BookState books = {0};

// Only its first 12 characters are shown as the expected size.
static constexpr std::size_t kExpectedSizeWidth = 12;

std::string BookFilePath(std::string_view book_file) {
  std::string path = config.bible_directory;
  path += '\\';
  path += book_file;
  return path;
}

void LoadBookSizeInfo() {
  TextFile f;
  if (TextOpen(f, config.program_directory + "\\KELM4.SZE", FileMode::read) != 0) {
    shell.expected_book_size = "???";
  } else {
    // Pairs of a book file name and its expected size; the last pair of the name wins. A book
    // the list does not name shows no expected size (not the size of the book before).
    shell.expected_book_size.clear();
    std::string line;
    while (TextReadLine(f, line))
      if (line == config.book_file && TextReadLine(f, line, kExpectedSizeWidth))
        shell.expected_book_size = line;
    TextClose(f);
  }
  SearchRec rec;
  DosFindFirst(BookFilePath(config.book_file), dosattr::kAnyFile, rec);
  shell.book_file_size = dos.dos_error == 0 ? rec.size : 0;
}
