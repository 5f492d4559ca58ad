// The program's data files through the code that reads them: KELM4.CFG (the start-up), KELM4.SZE
// (the book size of the status panel), KELM4.HLP (the help viewer, paged through), KELM4.ABK
// (the completion's abbreviations) and a .PIK file (a concordance run over the books it names).
// Every field stays within its width, an abbreviation names a book of the table, and nothing
// leaves a window or a memory block behind. The first input byte chooses the file (and a help
// topic); for KELM4.ABK the first line is the abbreviation looked up.
#include <cstdint>
#include <string>

#include "bible/books.h"
#include "bible/help.h"
#include "fuzz_world.h"
#include "platform/memory.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "tools/completion.h"
#include "tools/concordance.h"
#include "tools/outputcheck.h"
#include "ui/text.h"
#include "ui/window.h"

namespace {

void Fresh() {
  InitWindows();
  dialogs = Dialogs{};
  config = Configuration{};
  SetDefaultConfiguration();
  config.program_directory = "C:\\KELM";
  config.bible_directory = "C:\\BIBEL";
  config.sound_switch = false;
}

void CheckWidths() {
  FUZZ_CHECK(config.book_file.size() <= kNameWidth && config.book_batch.size() <= kNameWidth &&
             config.file_batch.size() <= kNameWidth);
  FUZZ_CHECK(config.bible_directory.size() <= kDirectoryWidth && config.program_directory.size() <= kDirectoryWidth);
  FUZZ_CHECK(config.first_search_word.size() <= kSearchWordWidth && config.second_search_word.size() <= kSearchWordWidth);
  FUZZ_CHECK(config.printer_type == 1 || config.printer_type == 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& drive = FuzzDrive();
  static const bool books = [&] {
    WriteHostFile(drive / "BIBEL" / "1MOSE.TXT", "$1/1$ Am Anfang schuf Gott Himmel und Erde.\r\n");
    WriteHostFile(drive / "BIBEL" / "JOHANN.TXT", "$1/1$ Im Anfang war das Wort, und Gott war das Wort.\r\n");
    return true;
  }();
  (void)books;
  if (size == 0) return 0;
  const std::string_view file = Bytes(data + 1, size - 1);
  Fresh();
  const int64_t blocks = memory.blocks;
  switch (data[0] % 5) {
    case 0:
      WriteHostFile(drive / "KELM4.CFG", file);
      LoadConfiguration();
      CheckWidths();
      break;
    case 1:
      WriteHostFile(drive / "KELM" / "KELM4.SZE", file);
      config.book_file = "1MOSE.TXT";
      LoadBookSizeInfo();
      FUZZ_CHECK(shell.expected_book_size.size() <= 12);
      break;
    case 2:
      WriteHostFile(drive / "KELM" / "KELM4.HLP", file);
      ShowHelp(static_cast<int16_t>(data[0] / 5 % 12));
      break;
    case 3: {
      const std::size_t nl = file.find('\n');
      std::string abbreviation(file.substr(0, nl));
      WriteHostFile(drive / "KELM" / "KELM4.ABK", nl == std::string_view::npos ? std::string_view() : file.substr(nl + 1));
      UpperCaseText(abbreviation);
      const std::string_view book = LookUpAbbreviation(abbreviation);
      bool known = book.empty();
      for (const BookRow& row : kBookTable) known = known || row.file_name == book;
      FUZZ_CHECK(known);
      break;
    }
    case 4: {
      WriteHostFile(drive / "LISTE.PIK", file);
      SearchScope scope{Scope::pick_file, {}};
      FUZZ_CHECK(TextOpen(scope.pick_file, "LISTE.PIK", FileMode::read) == 0);
      // As the dialog does: a search list that is a file the search reads is refused.
      if (OutputIsRead("SUCH.DAT", FilesOfScope(scope))) {
        TextClose(scope.pick_file);
        break;
      }
      TextFile list;
      FUZZ_CHECK(TextOpen(list, "SUCH.DAT", FileMode::create) == 0);
      const SearchRequest request{"Gott", "", searchop::kNone, false};
      RunConcordance(request, scope, list);
      TextClose(list);
      break;
    }
  }
  FUZZ_CHECK(window_stack.depth == 0 && dialogs.window_count == 0);
  FUZZ_CHECK(memory.blocks == blocks);
  return 0;
}
