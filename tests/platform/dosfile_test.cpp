#include "platform/dosfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../common/host_files.h"
#include "../common/test_drives.h"
#include "platform/headless.h"

namespace {

namespace fs = std::filesystem;

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    tmp_.Enter();
    MapTestDrives(dir_);
  }
  void Write(const std::string& name, const std::string& body) { WriteHostFile(dir_ / name, body); }
  std::string Host(const std::string& name) { return Slurp(dir_ / name); }
  std::vector<std::string> Lines(const std::string& body, std::size_t max_chars) {
    Write("T.TXT", body);
    TextFile f;
    EXPECT_EQ(TextOpen(f, "T.TXT", FileMode::read), 0);
    std::vector<std::string> lines;
    std::string line;
    while (TextReadLine(f, line, max_chars)) lines.push_back(line);
    EXPECT_TRUE(TextEof(f));
    TextClose(f);
    return lines;
  }
  TempDir tmp_{"file"};
  const fs::path dir_ = tmp_.path;
};

using L = std::vector<std::string>;

// The tests of outputs run both ways: unnamed until complete (true), and under a hidden
// temporary name (false), as on a file system that keeps no unnamed file.
class OutputTest : public TextFileTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    TextFileTest::SetUp();
    text_files.unnamed_outputs = GetParam();
  }
  void TearDown() override { text_files.unnamed_outputs = true; }
  // The entries of the test's directory, hidden ones included.
  long Entries() { return std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}); }
  // The host keeps unnamed files in the test's directory (else both ways are the named one).
  bool Unnamed() {
    const int fd = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd >= 0) ::close(fd);
    return GetParam() && fd >= 0;
  }
};
INSTANTIATE_TEST_SUITE_P(BothWays, OutputTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "NamedTemporary"; });

TEST_F(TextFileTest, LineEndsCtrlZAndLongLines) {
  constexpr std::size_t kBlock = kTextBlock;  // the host read size: line ends split across reads
  const struct {
    std::string body;
    std::size_t max;
    L want;
  } cases[] = {
      {"a\r\nb\r\n", 255, {"a", "b"}},
      {"a\rb\nc", 255, {"a", "b", "c"}},  // lone CR, lone LF, last line without an end
      {"a\n\nb\r\r\n", 255, {"a", "", "b", ""}},
      {"", 255, {}},
      {"\r\n", 255, {""}},
      {"a\r\n\x1a" "b\r\n", 255, {"a"}},  // Ctrl-Z ends the file
      {"ab\x1a", 255, {"ab"}},
      {std::string(100, 'x') + "\r\ny", 80, {std::string(80, 'x'), "y"}},  // the rest is skipped
      {std::string(kBlock - 1, 'x') + "\r\nnext", 255, {std::string(255, 'x'), "next"}},
      {std::string(kBlock, 'x') + "\r\nnext", 3, {"xxx", "nex"}},
      {std::string(kBlock - 1, 'x') + "\r", 1, {"x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Lines(c.body, c.max), c.want) << c.body.substr(0, 20);
    // the same lines from the bytes held in memory, as TextReadRaw gives them
    const std::string_view bytes = std::string_view(c.body).substr(0, c.body.find('\x1a'));
    L in_memory;
    std::string line;
    for (std::size_t pos = 0; TextLineIn(bytes, pos, line, c.max);) in_memory.push_back(line);
    EXPECT_EQ(in_memory, c.want) << c.body.substr(0, 20);
  }
}

TEST_F(TextFileTest, BufferedBytesBlockByBlock) {
  const std::string body = std::string(kTextBlock - 1, 'x') + "\r\n\x84\xE1" "b\x1a" "c";
  Write("T.TXT", body);
  TextFile f;
  ASSERT_EQ(TextOpen(f, "T.TXT", FileMode::read), 0);
  std::string got;
  std::vector<std::size_t> blocks;
  for (std::string_view b; !(b = TextBuffered(f)).empty();) {
    blocks.push_back(b.size());
    got.append(b.substr(0, 3));  // taken in small steps: the rest stays buffered
    TextTake(f, b.size() < 3 ? b.size() : 3);
  }
  EXPECT_EQ(got, body.substr(0, body.size() - 2));  // line ends kept, Ctrl-Z ends the file
  EXPECT_EQ(blocks.front(), kTextBlock);
  EXPECT_EQ(blocks.back(), 1u);  // the last of the four bytes of the second block
  EXPECT_TRUE(TextEof(f));
  TextTake(f, 5);  // nothing left to take
  EXPECT_TRUE(TextBuffered(f).empty());
  TextClose(f);
  EXPECT_TRUE(TextBuffered(f).empty());  // closed
  ASSERT_EQ(TextOpen(f, "N.TXT", FileMode::create), 0);
  TextWrite(f, "abc");
  EXPECT_TRUE(TextBuffered(f).empty());  // written bytes are not for reading
  TextClose(f);
}

TEST_F(TextFileTest, Numbers) {
  Write("N.TXT", "  42 Epson\r\n-7\r\nzwei\r\n9");
  TextFile f;
  ASSERT_EQ(TextOpen(f, "n.txt", FileMode::read), 0);
  long v = 0;
  EXPECT_TRUE(TextReadNumber(f, v));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(TextReadNumber(f, v));
  EXPECT_EQ(v, -7);
  EXPECT_FALSE(TextReadNumber(f, v));  // the line is skipped all the same
  EXPECT_TRUE(TextReadNumber(f, v));
  EXPECT_EQ(v, 9);
  EXPECT_FALSE(TextReadNumber(f, v));
  TextClose(f);
}

TEST_P(OutputTest, CreateAppendAndWhatCannotBeOpened) {
  TextFile f;
  ASSERT_EQ(TextOpen(f, "C:\\neu.txt", FileMode::create), 0);
  EXPECT_TRUE(TextWriteLine(f, "Zeile 1"));
  EXPECT_TRUE(TextWrite(f, "Zeile 2"));
  EXPECT_EQ(TextClose(f), 0);
  EXPECT_EQ(Host("NEU.TXT"), "Zeile 1\r\nZeile 2");  // created in capitals
  // An existing file of another spelling is emptied and keeps its host name.
  Write("klein.txt", "alt\r\n");
  ASSERT_EQ(TextOpen(f, "KLEIN.TXT", FileMode::create), 0);
  TextWriteLine(f, "neu");
  TextClose(f);
  EXPECT_EQ(Host("klein.txt"), "neu\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "KLEIN.TXT"));
  // An append writes over the Ctrl-Z that ended the file.
  Write("Z.TXT", "a\r\n\x1a");
  ASSERT_EQ(TextOpen(f, "Z.TXT", FileMode::append), 0);
  TextWriteLine(f, "b");
  TextClose(f);
  EXPECT_EQ(Host("Z.TXT"), "a\r\nb\r\n");
  // A new file whose name another program takes meanwhile: replaced when the output is complete.
  ASSERT_EQ(TextOpen(f, "SPAETER.TXT", FileMode::create), 0);
  TextWriteLine(f, "unseres");
  Write("SPAETER.TXT", "fremdes\r\n");
  EXPECT_EQ(TextClose(f), 0);
  EXPECT_EQ(Host("SPAETER.TXT"), "unseres\r\n");
  // A file written in big pieces arrives whole.
  ASSERT_EQ(TextOpen(f, "GROSS.TXT", FileMode::create), 0);
  for (int i = 0; i < 20000; ++i) TextWriteLine(f, "0123456789");
  EXPECT_EQ(TextClose(f), 0);
  EXPECT_EQ(fs::file_size(dir_ / "GROSS.TXT"), 20000u * 12);

  EXPECT_EQ(TextOpen(f, "FEHLT.TXT", FileMode::read), doserr::kFileNotFound);
  EXPECT_EQ(DosLastError(), doserr::kFileNotFound);
  EXPECT_EQ(TextOpen(f, "FEHLT.TXT", FileMode::append), doserr::kFileNotFound);
  EXPECT_EQ(TextOpen(f, "NOPE\\X.TXT", FileMode::create), doserr::kPathNotFound);
  fs::create_directory(dir_ / "SUB");
  EXPECT_EQ(TextOpen(f, "SUB", FileMode::read), doserr::kAccessDenied);
  EXPECT_EQ(TextOpen(f, "SUB", FileMode::create), doserr::kAccessDenied);
  EXPECT_EQ(TextOpen(f, "C:\\", FileMode::read), doserr::kAccessDenied);
  chmod((dir_ / "NEU.TXT").c_str(), 0444);
  EXPECT_EQ(TextOpen(f, "NEU.TXT", FileMode::create), doserr::kAccessDenied);
  EXPECT_EQ(TextOpen(f, "NEU.TXT", FileMode::append), doserr::kAccessDenied);
  EXPECT_EQ(Host("NEU.TXT"), "Zeile 1\r\nZeile 2");
  ASSERT_EQ(mkfifo((dir_ / "PIPE").c_str(), 0644), 0);
  EXPECT_EQ(TextOpen(f, "PIPE", FileMode::read), doserr::kAccessDenied);  // and no wait for a writer
  EXPECT_EQ(f.fd, -1);
  ASSERT_EQ(TextOpen(f, "NEU.TXT", FileMode::read), 0);
  EXPECT_EQ(DosLastError(), 0);
  EXPECT_FALSE(TextWrite(f, "x"));
  TextClose(f);
}

// While it lives, no file grows past `bytes`: the host refuses the write as on a full disk.
struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, old_handler);
  }
  struct rlimit old {};
  void (*old_handler)(int) = nullptr;
};

// An output takes effect only whole: a failed, abandoned or forgotten one leaves the old file as
// it was, byte for byte, and no temporary file behind; an append is cut back to its old size.
TEST_P(OutputTest, OutputsTakeEffectOnlyWhole) {
  const std::string old_text = "alt\r\n";
  const std::string old_sd = "Auszug 1\r\n\x1a";
  enum class End { failed_write, abandoned, forgotten, all_abandoned };
  for (const End end : {End::failed_write, End::abandoned, End::forgotten, End::all_abandoned}) {
    SCOPED_TRACE(static_cast<int>(end));
    Write("ALT.TXT", old_text);
    Write("SD.TXT", old_sd);
    {
      std::unique_ptr<FileSizeLimit> limit;
      if (end == End::failed_write) limit = std::make_unique<FileSizeLimit>(1000);
      TextFile created, appended;
      ASSERT_EQ(TextOpen(created, "alt.txt", FileMode::create), 0);
      ASSERT_EQ(TextOpen(appended, "SD.TXT", FileMode::append), 0);
      bool all_written = true;
      for (int i = 0; i < 10000; ++i) {
        all_written = TextWriteLine(created, "0123456789") && all_written;
        all_written = TextWriteLine(appended, "0123456789") && all_written;
      }
      EXPECT_EQ(Host("ALT.TXT"), old_text);  // nothing shows before the close
      EXPECT_EQ(Entries(), Unnamed() ? 2 : 3);  // the output has no name, or a hidden one
      switch (end) {
        case End::failed_write:
          EXPECT_FALSE(all_written);
          EXPECT_EQ(TextClose(created), doserr::kDiskFull);
          EXPECT_EQ(DosLastError(), doserr::kDiskFull);
          EXPECT_EQ(TextClose(appended), doserr::kDiskFull);
          break;
        case End::abandoned:
          TextAbandon(created);
          TextAbandon(appended);
          EXPECT_EQ(created.fd, -1);
          break;
        case End::forgotten:
          break;
        case End::all_abandoned:  // what a fatal signal does
          TextAbandonAllOutputs();
          break;
      }
    }
    EXPECT_EQ(Host("ALT.TXT"), old_text);
    EXPECT_EQ(Host("SD.TXT"), old_sd);
    EXPECT_EQ(Entries(), 2);
  }
}

// A program killed outright while it writes (as by SIGKILL or a power cut) leaves the old file
// byte for byte and, where the output is unnamed, nothing beside it.
TEST_P(OutputTest, AnOutputOfAKilledProgramLeavesNothing) {
  const std::string old_text(100000, 'a');
  Write("ALT.TXT", old_text);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TextFile f;
    if (TextOpen(f, "ALT.TXT", FileMode::create) != 0) _exit(1);
    for (int i = 0; i < 50000; ++i) TextWriteLine(f, "0123456789");  // past the buffer: on the disk
    (void)!write(ready[1], "w", 1);
    for (;;) pause();
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Host("ALT.TXT"), old_text);
  if (Unnamed()) EXPECT_EQ(Entries(), 1);
  else EXPECT_EQ(Entries(), 2);  // the hidden temporary file stays: nothing ran to remove it
}

TEST_P(OutputTest, ReplacedFileKeepsItsPermissionsAndItsLinks) {
  fs::create_directory(dir_ / "BIBEL");
  Write("BIBEL/BUCH.TXT", "alt\r\n");
  chmod((dir_ / "BIBEL" / "BUCH.TXT").c_str(), 0640);
  fs::create_symlink("BIBEL/BUCH.TXT", dir_ / "LINK.TXT");
  TextFile f;
  ASSERT_EQ(TextOpen(f, "LINK.TXT", FileMode::create), 0);
  TextWriteLine(f, "neu");
  ASSERT_EQ(TextClose(f), 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "LINK.TXT"));  // written through the link, which stays
  EXPECT_EQ(Host("BIBEL/BUCH.TXT"), "neu\r\n");
  struct stat st = {};
  ASSERT_EQ(stat((dir_ / "BIBEL" / "BUCH.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A new file gets the permissions the user's mask allows.
  const mode_t mask = umask(022);
  ASSERT_EQ(TextOpen(f, "NEU.TXT", FileMode::create), 0);
  ASSERT_EQ(TextClose(f), 0);
  umask(mask);
  ASSERT_EQ(stat((dir_ / "NEU.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // A directory that takes no new file: the output cannot be opened and the old file stays.
  chmod((dir_ / "BIBEL").c_str(), 0555);
  if (geteuid() != 0) {
    EXPECT_EQ(TextOpen(f, "BIBEL\\BUCH.TXT", FileMode::create), doserr::kAccessDenied);
  }
  chmod((dir_ / "BIBEL").c_str(), 0755);
  EXPECT_EQ(Host("BIBEL/BUCH.TXT"), "neu\r\n");
}

TEST_P(OutputTest, OpenOutputsAreBounded) {
  std::vector<TextFile> files(17);
  for (std::size_t i = 0; i < 16; ++i) ASSERT_EQ(TextOpen(files[i], "F" + std::to_string(i), FileMode::create), 0);
  EXPECT_EQ(TextOpen(files[16], "F16", FileMode::create), doserr::kTooManyFiles);
  EXPECT_EQ(TextClose(files[3]), 0);
  EXPECT_EQ(TextOpen(files[16], "F16", FileMode::create), 0);
  files.clear();  // the rest never takes effect
  EXPECT_EQ(Entries(), 1);
  EXPECT_TRUE(fs::exists(dir_ / "F3"));
}

TEST_F(TextFileTest, BytesRawAndByteByByteAndSeeksAcrossBlocks) {
  std::string body;
  for (int i = 0; i < 20000; ++i) body += "Zeile " + std::to_string(i) + "\r\n";  // past one block
  Write("T.TXT", body + "\x1a" + "danach");
  TextFile f;
  ASSERT_EQ(TextOpen(f, "T.TXT", FileMode::read), 0);
  EXPECT_EQ(TextSize(f), static_cast<int64_t>(body.size() + 7));  // what the host holds, Ctrl-Z or not
  std::string line;
  ASSERT_TRUE(TextReadLine(f, line));
  // the rest as it stands, up to the Ctrl-Z; a short destination takes what fits
  std::string rest(body.size(), '\0');
  EXPECT_EQ(TextReadRaw(f, rest.data(), 5), 5u);
  EXPECT_EQ(rest.substr(0, 5), "Zeile");
  EXPECT_EQ(TextReadRaw(f, rest.data(), rest.size()), body.size() - 14);
  EXPECT_EQ(rest.substr(0, body.size() - 14), body.substr(14));
  EXPECT_EQ(TextReadRaw(f, rest.data(), rest.size()), 0u);
  // back into the file, forward within a block and across blocks; the Ctrl-Z still ends it
  const struct {
    int64_t offset;
    const char* line;
  } seeks[] = {{0, "Zeile 0"}, {static_cast<int64_t>(body.find("Zeile 19999")), "Zeile 19999"},
               {static_cast<int64_t>(body.find("Zeile 7")), "Zeile 7"},
               {static_cast<int64_t>(body.find("Zeile 70")), "Zeile 70"},
               {static_cast<int64_t>(body.find("Zeile 9000")) + 3, "le 9000"}};
  for (const auto& s : seeks) {
    ASSERT_TRUE(TextSeek(f, s.offset));
    ASSERT_TRUE(TextReadLine(f, line));
    EXPECT_EQ(line, s.line);
  }
  ASSERT_TRUE(TextSeek(f, static_cast<int64_t>(body.find("Zeile 19999"))));
  ASSERT_TRUE(TextReadLine(f, line));
  EXPECT_FALSE(TextReadLine(f, line));
  ASSERT_TRUE(TextSeek(f, 0));
  char c = 0;
  ASSERT_TRUE(TextReadChar(f, c));
  EXPECT_EQ(c, 'Z');
  EXPECT_EQ(TextPeekChar(f), 'e');
  EXPECT_FALSE(TextSeek(f, -1));
  TextClose(f);
}

}  // namespace
