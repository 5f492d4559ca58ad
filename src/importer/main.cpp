// kelm4-import: turns a SWORD Bible module into the 66 book files of kelm4 and KELM4.SZE.
#include <localemgr.h>
#include <markupfiltmgr.h>
#include <swlocale.h>
#include <swmgr.h>
#include <swmodule.h>
#include <unistd.h>
#include <versekey.h>
#include <versificationmgr.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "importer/bookset.h"
#include "importer/convert.h"

namespace {

namespace fs = std::filesystem;

// Filled once by ParseOptions and only read afterwards. An empty target gets past the parser only
// together with list or which, and main returns for both before it writes anything.
struct Options {
  std::string module = "KJV";  // module name or abbreviation
  std::string sword_path;      // a module library of the user's, beside SWORD's usual places
  std::string target;          // the Bible directory to write
  std::string sze;             // where KELM4.SZE goes (default: into the target)
  bool replace = false;        // replace book files the target holds
  bool if_missing = false;     // do nothing when the target holds book files
  bool list = false;           // only list the Bible modules
  bool which = false;          // only name the module that --module finds
};

constexpr const char* kUsage =
    "Aufruf: kelm4-import [Optionen] ZIELVERZEICHNIS\n"
    "Schreibt die 66 Buchdateien einer SWORD-Bibel und KELM4.SZE in das Zielverzeichnis.\n"
    "  -m, --module NAME   Modul nach Name oder Abkürzung (Vorgabe: KJV)\n"
    "  --sword-path DIR    zusätzliche SWORD-Modulbibliothek (mit mods.d/ und modules/)\n"
    "  --sze DATEI         wohin KELM4.SZE kommt (Vorgabe: ZIELVERZEICHNIS/KELM4.SZE)\n"
    "  --if-missing        nichts tun, wenn das Ziel schon Buchdateien enthält\n"
    "  --force             vorhandene Buchdateien ersetzen\n"
    "  --list              die gefundenen Bibelmodule zeigen\n"
    "  --which             nur den Namen des Moduls zeigen, das --module findet\n";

// Returns 2, the exit code for a wrong call. A null reason means the text was asked for, so it
// goes to stdout and not to stderr.
int Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "kelm4-import: %s\n", why);
  std::fputs(kUsage, why != nullptr ? stderr : stdout);
  return 2;
}

// False means the program ends now with exit_code, which covers --help as well as errors. On true
// exit_code is left as it was. Options and the target may come in any order, and a repeated option
// overwrites its earlier value.
bool ParseOptions(int argc, char** argv, Options& o, int& exit_code) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the option and moves i past it, so the loop does not read it again
    // as a target. It fails only at the end of argv; a following word that starts with "-" is
    // taken as the value.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "-h" || a == "--help") {
      // Usage returns 2, so help ends with exit code 0.
      exit_code = Usage(nullptr) - 2;
      return false;
    } else if (a == "-m" || a == "--module") {
      ok = value(o.module);
    } else if (a == "--sword-path") {
      ok = value(o.sword_path);
    } else if (a == "--sze") {
      ok = value(o.sze);
    } else if (a == "--force") {
      o.replace = true;
    } else if (a == "--if-missing") {
      o.if_missing = true;
    } else if (a == "--list") {
      o.list = true;
    } else if (a == "--which") {
      o.which = true;
    } else if (!a.empty() && a[0] == '-') {
      exit_code = Usage(("unbekannte Option " + a).c_str());
      return false;
    } else if (o.target.empty()) {
      o.target = a;
    } else {
      exit_code = Usage("nur ein Zielverzeichnis");
      return false;
    }
    if (!ok) {
      exit_code = Usage((a + " braucht einen Wert").c_str());
      return false;
    }
  }
  // Checked after the loop because --list or --which may come last on the command line.
  if (o.target.empty() && !o.list && !o.which) {
    exit_code = Usage("kein Zielverzeichnis");
    return false;
  }
  return true;
}

bool IsBible(const sword::SWModule* m) { return std::strcmp(m->getType(), "Biblical Texts") == 0; }

// A null first text equals nothing, so a config entry that a module lacks can be passed in
// directly.
bool SameText(const char* a, const std::string& b) { return a != nullptr && strcasecmp(a, b.c_str()) == 0; }

// The module by its name, else by its Abbreviation entry (both without regard to case).
sword::SWModule* FindModule(sword::SWMgr& mgr, const std::string& name) {
  // The exact name wins, then the name in any case, and only then an abbreviation. A module's own
  // name is thus never hidden by the abbreviation of another.
  if (sword::SWModule* m = mgr.getModule(name.c_str())) return m;
  for (auto& [key, m] : mgr.getModules())
    if (SameText(m->getName(), name)) return m;
  // The first round (1) accepts Bibles only, the second (0) any module type. A module that is no
  // Bible can therefore be returned, and main rejects it with its type in the message.
  for (int bibles_only = 1; bibles_only >= 0; --bibles_only)  // a Bible first, when two share it
    for (auto& [key, m] : mgr.getModules())
      if (SameText(m->getConfigEntry("Abbreviation"), name) && (IsBible(m) || !bibles_only)) return m;
  return nullptr;
}

std::string BibleList(sword::SWMgr& mgr) {
  std::string out;
  for (auto& [key, m] : mgr.getModules()) {
    if (!IsBible(m)) continue;
    const char* abbr = m->getConfigEntry("Abbreviation");
    const char* desc = m->getConfigEntry("Description");
    out += "  " + std::string(m->getName());
    if (abbr != nullptr && *abbr != 0) out += " (" + std::string(abbr) + ")";
    if (desc != nullptr && *desc != 0) out += "  " + std::string(desc);
    out += "\n";
  }
  return out.empty() ? "  (keine)\n" : out;
}

// Locale texts may come in Latin-1; the conversion wants UTF-8.
std::string AsUtf8(const char* s) {
  // A null text becomes an empty one, which passes the check below and is returned as it is.
  std::string in = s == nullptr ? "" : s;
  std::size_t i = 0;
  bool valid = true;
  while (i < in.size() && valid) valid = cp437::DecodeUtf8(in, i) != 0xFFFD;
  // One faulty sequence makes the whole text count as Latin-1; the two encodings are never mixed
  // within a text.
  if (valid) return in;
  std::string out;
  for (unsigned char c : in) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Latin-1 values equal the Unicode code points, so two bytes are enough: 0xFC (ü) gives 0xC0
      // | 3 = 0xC3 and 0x80 | 0x3C = 0xBC.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Reads every verse of the 66 books; books the module lacks get their title only.
std::string ReadModule(sword::SWModule* m, std::vector<importer::BookText>& books, int& missing_books) {
  // A missing or empty entry means the KJV versification. The result is an error text, empty on
  // success, and `books` is filled only from the point where the key has proved usable.
  const char* v11n = m->getConfigEntry("Versification");
  const sword::VersificationMgr::System* sys =
      sword::VersificationMgr::getSystemVersificationMgr()->getVersificationSystem(v11n != nullptr && *v11n ? v11n : "KJV");
  if (sys == nullptr) return std::string("unbekannte Versifikation ") + v11n;
  // The key belongs to this function, so each way out from here on has to delete it.
  sword::SWKey* key = m->createKey();
  auto* vk = dynamic_cast<sword::VerseKey*>(key);
  if (vk == nullptr) {
    delete key;
    return std::string(m->getName()) + " ist nach Versen nicht lesbar";
  }
  vk->setIntros(false);
  // Without this the key would turn a chapter or verse outside its range into a neighbouring
  // reference, and the text would land under the wrong number.
  vk->setAutoNormalize(false);
  const char* source_type = m->getConfigEntry("SourceType");
  const bool osis_markup = source_type != nullptr && strcasecmp(source_type, "OSIS") == 0;
  // Without entry attributes the Psalm titles stay in front of verse 1.
  m->setProcessEntryAttributes(false);
  // Null when SWORD has no German locale; the titles then stay as the versification names them.
  sword::SWLocale* de = sword::LocaleMgr::getSystemLocaleMgr()->getLocale("de");
  sword::VerseKey previous;
  bool have_previous = false;
  books.assign(kBookCount, {});
  missing_books = 0;
  for (int i = 0; i < kBookCount; ++i) {
    importer::BookText& book = books[i];
    const std::string osis(importer::kOsisIds[i]);
    // Book numbers count from 1 and a failed lookup is not positive, hence the test before getBook
    // is asked for number - 1.
    const int number = sys->getBookNumberByOSISName(osis.c_str());
    const sword::VersificationMgr::Book* b = number > 0 ? sys->getBook(number - 1) : nullptr;
    const char* long_name = b != nullptr ? b->getLongName() : osis.c_str();
    book.title = importer::VerseText(AsUtf8(de != nullptr ? de->translate(long_name) : long_name));
    // A book file starts with its title line, so a name that converts to nothing is replaced by
    // the file name.
    if (book.title.empty()) book.title = std::string(kBookTable[i].file_name);
    if (b == nullptr) {
      ++missing_books;
      std::fprintf(stderr, "kelm4-import: Warnung: %s fehlt in der Versifikation; %s enthält nur den Titel\n",
                   osis.c_str(), std::string(kBookTable[i].file_name).c_str());
      continue;
    }
    // The book comes first, because setting it moves the key to the start of that book.
    vk->setBookName(osis.c_str());
    for (int c = 1; c <= b->getChapterMax(); ++c) {
      for (int v = 1; v <= b->getVerseMax(c); ++v) {
        // Setting the chapter puts the verse back to the first one, so the verse must be set after
        // it.
        vk->setChapter(c);
        vk->setVerse(v);
        m->setKey(vk);
        // A verse linked to the one before holds that verse's text: it is not written twice.
        if (have_previous && m->isLinked(&previous, vk)) continue;
        // In OSIS the book's end may come inside its last verse's entry, with the module's
        // glossary or notes after it: only what stands before it is the verse.
        const std::string raw = osis_markup ? std::string(m->getRawEntryBuf().c_str()) : std::string();
        // For other markups raw is empty, no end is found, and the entry is rendered in the normal
        // way.
        const std::size_t book_end = importer::OsisBookEnd(raw);
        const sword::SWBuf text = book_end == std::string::npos
                                      ? m->renderText()
                                      : m->renderText(raw.substr(0, book_end).c_str());
        if (!importer::AppendVerse(book, c, v, std::string_view(text.c_str(), text.length())))
          std::fprintf(stderr, "kelm4-import: Warnung: %s %d:%d ist länger als 9 Zeilen und wurde gekürzt\n",
                       osis.c_str(), c, v);
        // Reached only for verses that were not skipped as linked. If verses 3 to 5 share one
        // entry, both 4 and 5 are compared with 3. The system is set before the position so that
        // the position is read in the same versification.
        previous.setVersificationSystem(vk->getVersificationSystem());
        previous.positionFrom(*vk);
        have_previous = true;
      }
    }
    // Books missing from the versification left the loop body earlier, so no book is counted
    // twice.
    if (book.verses == 0) {
      ++missing_books;
      std::fprintf(stderr, "kelm4-import: Warnung: das Modul enthält kein %s; %s enthält nur den Titel\n",
                   osis.c_str(), std::string(kBookTable[i].file_name).c_str());
    }
  }
  delete key;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int exit_code = 0;
  if (!ParseOptions(argc, argv, o, exit_code)) return exit_code;
  std::error_code ec;
  // The paths are made absolute before the change to "/" below, since a relative path would
  // afterwards point elsewhere. With --list or --which the target may be empty, and sze is then
  // not used.
  const fs::path target = o.target.empty() ? fs::path() : fs::absolute(o.target, ec);
  const fs::path sze = o.sze.empty() ? target / "KELM4.SZE" : fs::absolute(o.sze, ec);
  const fs::path sword_path = o.sword_path.empty() ? fs::path() : fs::absolute(o.sword_path, ec);
  // Decided before SWORD is opened, so an existing set costs no module search and needs no
  // installed module.
  if (o.if_missing && !o.list && !o.which && importer::HoldsBookFiles(target)) {
    std::printf("kelm4-import: %s enthält schon Buchdateien; nichts importiert\n", target.c_str());
    return 0;
  }
  // SWORD also reads a module library in the current directory; only the usual places count.
  if (chdir("/") != 0) return 1;
  // The plain format makes the filters turn the modules' markup into bare text. The manager takes
  // over the filter object and deletes it.
  sword::SWMgr mgr(new sword::MarkupFilterMgr(sword::FMT_PLAIN));
  if (!sword_path.empty()) {
    if (!fs::is_directory(sword_path / "mods.d")) {
      std::fprintf(stderr, "kelm4-import: %s ist keine SWORD-Modulbibliothek (mods.d fehlt)\n", sword_path.c_str());
      return 1;
    }
    mgr.augmentModules(sword_path.c_str());
  }
  // Optional parts such as footnotes or Strong's numbers would otherwise end up inside the verse
  // text.
  for (const sword::SWBuf& option : mgr.getGlobalOptions()) mgr.setGlobalOption(option.c_str(), "Off");
  if (o.list) {
    std::printf("Bibelmodule:\n%s", BibleList(mgr).c_str());
    return 0;
  }
  sword::SWModule* m = FindModule(mgr, o.module);
  if (m == nullptr) {
    std::fprintf(stderr, "kelm4-import: das Modul \"%s\" gibt es nicht. Gefundene Bibelmodule:\n%s", o.module.c_str(),
                 BibleList(mgr).c_str());
    return 1;
  }
  // Needed because FindModule may fall back to a module of another type.
  if (!IsBible(m)) {
    std::fprintf(stderr, "kelm4-import: %s ist keine Bibel (Modultyp \"%s\")\n", m->getName(), m->getType());
    return 1;
  }
  // Placed after the Bible check, so the printed name is one that an import would accept.
  if (o.which) {
    std::printf("%s\n", m->getName());
    return 0;
  }
  std::vector<importer::BookText> books;
  int missing_books = 0;
  // `why` carries the first error through the next steps: each runs only while it is empty, so the
  // book set is written only after a complete read.
  std::string why = ReadModule(m, books, missing_books);
  int verses = 0, cut = 0;
  for (const importer::BookText& b : books) {
    verses += b.verses;
    cut += b.cut_verses;
  }
  // Without this a module with no readable verse would produce 66 files holding nothing but
  // titles.
  if (why.empty() && verses == 0) why = std::string(m->getName()) + " enthält keinen Bibeltext";
  if (why.empty()) why = importer::WriteBookSet(target, books, sze, o.replace);
  if (!why.empty()) {
    std::fprintf(stderr, "kelm4-import: %s\n", why.c_str());
    return 1;
  }
  std::printf("kelm4-import: %s (%s): %d Verse in 66 Buchdateien nach %s", m->getName(),
              m->getConfigEntry("Abbreviation") ? m->getConfigEntry("Abbreviation") : "", verses, target.c_str());
  if (missing_books > 0) std::printf(", %d Bücher ohne Text", missing_books);
  if (cut > 0) std::printf(", %d Verse gekürzt", cut);
  std::printf("; Größen in %s\n", sze.c_str());
  return 0;
}
