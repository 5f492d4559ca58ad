#include "bible/books.h"

#include <gtest/gtest.h>

#include <string>

#include "bible_fixture.h"
#include "platform/headless.h"
#include "shell/config.h"
#include "shell/screen.h"

namespace {

// Drive C: with an empty C:\KELM and C:\BIBEL, the default configuration.
using BookSizeTest = bibletest::BibleTest;

TEST_F(BookSizeTest, BookFilePathUsesTheDirectoryAsConfigured) {
  EXPECT_EQ(BookFilePath("JOHANN.TXT"), "C:\\BIBEL\\JOHANN.TXT");
  config.bible_directory = "D:\\TEXTE\\";
  EXPECT_EQ(BookFilePath("RUT.TXT"), "D:\\TEXTE\\\\RUT.TXT");
}

TEST_F(BookSizeTest, NeitherListNorBookFile) {
  LoadBookSizeInfo();
  EXPECT_EQ(shell.expected_book_size, "???");
  EXPECT_EQ(shell.book_file_size, 0);
  EXPECT_NE(dos.dos_error, 0);
}

TEST_F(BookSizeTest, PairsInAnyOrderLastWinsFirst12Characters) {
  Write("KELM/KELM4.SZE",
        "JOHANN.TXT\r\n99\r\n1MOSE.TXT\r\n111\r\n1mose.txt\r\n222\r\n1MOSE.TXT\r\n12345678901234\r\n");
  Write("BIBEL/1mose.txt", std::string(4321, 'x'));  // found without regard to case
  LoadBookSizeInfo();
  EXPECT_EQ(shell.expected_book_size, "123456789012");
  EXPECT_EQ(shell.book_file_size, 4321);
  EXPECT_EQ(dos.dos_error, 0);
  // A book the list does not name shows no expected size, not the one of the book before.
  config.book_file = "RUT.TXT";
  LoadBookSizeInfo();
  EXPECT_EQ(shell.expected_book_size, "");
  EXPECT_EQ(shell.book_file_size, 0);
  EXPECT_NE(dos.dos_error, 0);
  // Nor does a name on the last line without a size line.
  Write("KELM/KELM4.SZE", "1MOSE.TXT\r\n77\r\nRUT.TXT");
  LoadBookSizeInfo();
  EXPECT_EQ(shell.expected_book_size, "");
}

TEST_F(BookSizeTest, StatusPanelShowsBothSizes) {
  Write("KELM/KELM4.SZE", "1MOSE.TXT\r\n4321\r\n");
  Write("BIBEL/1MOSE.TXT", std::string(4300, 'x'));
  LoadBookSizeInfo();
  DrawStatusPanel();
  EXPECT_EQ(ScreenRow(10, 40, 60), "Buch:       1MOSE.TXT");
  EXPECT_EQ(ScreenRow(11, 40, 56), "Byte Buch:  4321 ");
  EXPECT_EQ(ScreenRow(12, 40, 56), "Byte Datei: 4300 ");
}

}  // namespace
