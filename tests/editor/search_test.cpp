/*
 * Checks searching and replacing on three levels: FindNext and DecodeSearchOptions alone, the
 * prompt field, and whole commands typed into a running editor. For the last, Edit gets a list of
 * steps, functions that check the screen or position and queue the next keys. FindNext puts the
 * cursor on the start of a match, while the forward find command leaves it behind the match, so a
 * repeat goes on to the next one. Term and options are kept in the global editor state, where ^L
 * finds them again.
 */
#include "editor/search.h"

#include "editor_fixture.h"

namespace {

using SearchTest = EditorTest;

const std::string kEsc = "\x1b", kCtrlQ = "\x11", kCtrlL = "\x0c", kCtrlU = "\x15", kRight = "\x04";
const std::string kDown = "\x18";

// ^QF with the term and the option letters, each ended by Enter.
std::string Find(const std::string& term, const std::string& options) {
  return kCtrlQ + "f" + term + "\r" + options + "\r";
}
// The replace command asks three questions, so three Enters are needed: term, replacement,
// options. An empty replacement still takes its own Enter.
std::string Replace(const std::string& term, const std::string& by, const std::string& options) {
  return kCtrlQ + "a" + term + "\r" + by + "\r" + options + "\r";
}

TEST_F(SearchTest, FindNextMatchesCaseWordsAndDirection) {
  struct Case {
    const char* what;
    std::string term, options;
    std::vector<std::string> lines;
    int32_t line;
    int col;
    // On a miss the cursor has to stay at its start, which the loop checks with line and col
    // instead of the wanted position.
    int32_t want_line;  // 0: not found
    int want_col;
  };
  // Columns count from 1. In "Gottes AltGott Gott, und" the matches at 1 and 11 touch other
  // letters, so W accepts only column 16. Backward from column 5 of "ab ab" the second ab covers 4
  // and 5 and does not end before the cursor, so the match is at 1.
  const std::vector<Case> cases = {
      {"U: a-z match A-Z", "gott", "u", {"Und Gott sprach"}, 1, 1, 1, 5},
      {"without U case matters", "gott", "", {"Gott", "gott"}, 1, 1, 2, 1},
      {"U leaves umlauts alone", "\x84pfel", "u", {"\x8Epfel"}, 1, 1, 0, 0},
      {"W: not inside words, before a comma", "Gott", "w", {"Gottes AltGott Gott, und"}, 1, 1, 1, 16},
      {"W: at the end of a line", "Gott", "w", {"Gottes", "AltGott", "sah Gott"}, 1, 1, 3, 5},
      {"W: umlauts are word characters", "Gott", "W", {"\x84Gott"}, 1, 1, 0, 0},
      {"a match at the cursor counts", "ab", "", {"xxab"}, 1, 3, 1, 3},
      {"a forward search from inside a match finds the next", "aa", "", {"aaa aa"}, 1, 2, 1, 2},
      {"backward: the match must end before the cursor", "ab", "b", {"ab ab"}, 1, 5, 1, 1},
      {"backward: from the end of the line before", "ab", "b", {"ab ab", "x"}, 2, 1, 1, 4},
      {"backward with W goes on in the same line", "Gott", "bw", {"Gott AltGott"}, 1, 13, 1, 1},
      {"nothing before the text start", "ab", "B", {"xab"}, 1, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor.search_term = c.term;
    editor.search_options = DecodeSearchOptions(c.options);
    EditState st = View(c.lines, c.line, c.line, c.col);
    const bool found = FindNext(st);
    EXPECT_EQ(found, c.want_line != 0);
    EXPECT_EQ(st.line_no, found ? c.want_line : c.line);
    EXPECT_EQ(st.col, found ? c.want_col : c.col);
    EXPECT_EQ(st.buffer, LineText(st.current));
    Keep(st);
    FreeText(head_);
  }
}

TEST_F(SearchTest, AFoundLineIsBroughtIntoView) {
  std::vector<std::string> lines = Numbered(50);
  // The match starts in column 100, behind 99 dots. Scrolling by 20 makes columns 21 to 100
  // visible: 79 dots and the Z.
  lines[44] = std::string(99, '.') + "Ziel";
  editor.search_term = "Ziel";
  EditState st = View(lines);
  ASSERT_TRUE(FindNext(st));
  EXPECT_EQ(st.line_no, 45);
  EXPECT_EQ(st.row, 20) << "at most the last cursor row";
  EXPECT_EQ(st.h_scroll, 20) << "the match is the rightmost visible column";
  EXPECT_EQ(TextRow(20), std::string(79, '.') + "Z");
  Keep(st);
}

TEST_F(SearchTest, PromptFieldFirstKeysRecallAndLimit) {
  struct Case {
    const char* what;
    std::string keys;
    std::string want;
    std::size_t left = 0;  // keys left unread
  };
  // The field holds "alt" beforehand, and the first key decides what becomes of it: ^R keeps it
  // for editing, another text replaces it. Backspace, ^G, LF and Ctrl-Z as first key end the input
  // at once, which is why no Enter follows them here.
  const std::vector<Case> cases = {
      {"Enter first empties", "\r", ""},
      {"Backspace first empties", "\b", ""},
      {"^G, LF, Ctrl-Z first empty", "\x07", ""},
      {"LF", "\n", ""},
      {"Ctrl-Z", "\x1a", ""},
      {"^R recalls and extends", "\x12" "er\r", "alter"},
      {"^R then Backspace", "\x12\b\b\r", "a"},
      {"a new text replaces the old", "neu\r", "neu"},
      {"Esc first is a character", "\x1bx\r", "\x1bx"},
      {"control keys after the first are ignored", "a\x04\x01" "b\r", "ab"},
      {"the 32nd character ends the input", std::string(33, 'z'), std::string(32, 'z'), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditState st = View({"Text"});
    std::string field = "alt";
    WritePrompt("Suchen: ");
    QueueText(c.keys);
    ReadPromptText(st, field);
    EXPECT_EQ(field, c.want);
    EXPECT_EQ(input.keys.size(), c.left);
    // "Suchen: " takes eight columns, so the typed text starts in column 9.
    EXPECT_EQ(RowText(2, 9), c.want) << "echoed as it is typed";
    // The limit case leaves one z unread, which would otherwise be taken as input by the next
    // case.
    input.keys.clear();
    Keep(st);
    FreeText(head_);
  }
}

TEST_F(SearchTest, OptionLetters) {
  using namespace searchopt;
  EXPECT_EQ(DecodeSearchOptions("gnu"), kGlobal | kNoQuestions | kIgnoreCase);
  EXPECT_EQ(DecodeSearchOptions("x1"), 0);
  // Letters count in either case, other characters are skipped, and a repeated letter changes
  // nothing.
  EXPECT_EQ(DecodeSearchOptions("W b-B"), kWholeWords | kBackward);
  EXPECT_EQ(DecodeSearchOptions("\x81\x9a"), 0) << "umlauts are no option letters";
}

TEST_F(SearchTest, FindAndRepeatWalkForwardAndBackward) {
  std::vector<std::string> seen;
  auto note = [&](const std::string& keys) {
    // The keys are captured by value because the parameter is gone by the time the step runs; seen
    // is captured by reference so that the steps share one list.
    return [&, keys] {
      seen.push_back(Position());
      QueueText(keys);
    };
  };
  const std::vector<std::string> text = {"ab Gott Gott", "x", "Gott"};
  // Each note records where the command before it left the cursor. Forward, that is behind the
  // match: Gott at 4 and 9 gives 1:8 and 1:13. Backward it is the start: 1:9 and 1:4. A failed
  // search leaves the position alone, hence 3:5 and 1:4 twice.
  Edit(text, {Keys(Find("Gott", "")), note(kCtrlL), note(kCtrlL), note(kCtrlL),
              [&] {
                EXPECT_EQ(RowText(2), "Suchbegriff nicht gefunden <ESC>");
                QueueText("x\r");  // only Esc acknowledges
              },
              [&] {
                EXPECT_EQ(RowText(2), "Suchbegriff nicht gefunden <ESC>");
                QueueText(kEsc);
              },
              note(Find("Gott", "b")), note(kCtrlL), note(kCtrlL), note(kCtrlL), Keys(kEsc), note(kEsc)});
  EXPECT_EQ(seen, (std::vector<std::string>{"1:8", "1:13", "3:5", "3:5", "3:1", "1:9", "1:4", "1:4"}));
  EXPECT_EQ(TextRow(1), "ab Gott Gott");
  EXPECT_EQ(RowText(2).substr(0, 9), "   Zeile ") << "the status line is back";
  FreeText(head_);

  // Enter as the first key at "Suchen: " ends the command: no search, no message.
  Edit(text, {Keys(kCtrlQ + "f\r"), note(kEsc)});
  EXPECT_EQ(seen.back(), "1:1");
  EXPECT_TRUE(editor.search_term.empty());
}

TEST_F(SearchTest, RepeatBeforeAnySearchLooksForTheEmptyTerm) {
  struct Case {
    const char* what;
    std::string keys;  // placing the cursor in {"abc", "de"}
    std::string want;
    bool not_found;
  };
  const std::vector<Case> cases = {
      {"within the line nothing moves", kRight + kRight, "1:3", false},
      {"just behind the end nothing moves", kRight + kRight + kRight, "1:4", false},
      {"further right: column 1 of the next line", std::string(5, kRight[0]), "2:1", false},
      {"on the last line: not found", kDown + std::string(3, kRight[0]), "2:4", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases depend on no term having been entered yet, so the editor is set up anew for each
    // of them.
    InitEditor();
    std::vector<Step> steps = {Keys(c.keys + kCtrlL)};
    if (c.not_found)
      steps.push_back([] {
        EXPECT_EQ(RowText(2), "Suchbegriff nicht gefunden <ESC>");
        QueueText(kEsc);
      });
    std::string at;
    steps.push_back([&] {
      at = Position();
      QueueText(kEsc);
    });
    Edit({"abc", "de"}, steps);
    EXPECT_EQ(at, c.want);
    FreeText(head_);
  }
  // A term emptied at the prompt: ^L finds nothing to replace, and with W and B the empty term
  // still ends its search.
  // (Keys typed during a replace without questions are its answer: each command has its step.)
  Edit({"a  b", "Gott"}, {Keys(kCtrlQ + "c" + Replace("Gott", "X", "wbn")), Keys(kCtrlQ + "a\r" + kCtrlL),
                         Keys(kCtrlQ + "f\r" + kCtrlL), Keys(kEsc)});
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"a  b", "X"}));
  // Only column 3 of "a  b" has no word character on either side: 1 is on the a, 2 follows it, 4
  // is on the b and 5 follows it.
  EXPECT_EQ(line_no_, 1);
  EXPECT_EQ(col_, 3) << "between the two blanks";
}

TEST_F(SearchTest, ReplaceAllWithoutQuestionsEndsAtTheFarEnd) {
  struct Case {
    std::string options;
    std::string want;  // the cursor afterwards
  };
  for (const Case& c : {Case{"gnw", "3:5"}, Case{"GNWB", "1:1"}}) {
    SCOPED_TRACE(c.options);
    std::string at;
    Edit({"the cat there", "other the", "the."}, {Keys(kDown + Replace("the", "THE", c.options)),
                                                  [&] {
                                                    at = Position();
                                                    QueueText(kEsc);
                                                  }});
    EXPECT_EQ(Lines(head_), (std::vector<std::string>{"THE cat there", "other THE", "THE."}));
    EXPECT_EQ(at, c.want);
    EXPECT_EQ(TextRow(1), "THE cat there") << "repainted";
    FreeText(head_);
  }
  // An empty replacement deletes the matches; a term not in the text still moves the cursor.
  Edit({"a-b-c", "-"}, {Keys(Replace("-", "", "gn")), Keys(kCtrlQ + "r" + Replace("zz", "y", "gn")),
                        [] {
                          EXPECT_EQ(RowText(2), "Suchbegriff nicht gefunden <ESC>");
                          QueueText(kEsc);
                        },
                        [] {
                          EXPECT_EQ(Position(), "2:1");
                          QueueText(kEsc);
                        }});
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"abc", ""}));
}

TEST_F(SearchTest, TheQuestionBlinksAndTakesJNAndCtrlU) {
  std::vector<std::pair<int, int>> cursor;
  auto look = [&] { cursor.emplace_back(video.cursor_col, video.cursor_row); };
  // Without G only the next match is offered: N leaves it, ^L offers the next, J replaces it.
  Edit({"der Hund und der Hund", "Hund"}, {
      Keys(Replace("Hund", "Katze", "")),
      [&] {
        EXPECT_EQ(RowText(2), "Ersetzen (J/N)?");
        look();  // no key: the cursor changes place after a while
      },
      look,
      [&] {
        look();
        QueueText("x");  // ignored
      },
      Keys("n"),
      [&] {
        EXPECT_EQ(Position(), "1:6");
        QueueText(kCtrlL);
      },
      Keys("j"),
      [&] {
        EXPECT_EQ(Position(), "1:23");
        EXPECT_EQ(TextRow(1), "der Hund und der Katze");
        QueueText(kEsc);
      },
  });
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"der Hund und der Katze", "Hund"}));
  using At = std::pair<int, int>;
  EXPECT_EQ(cursor, (std::vector<At>{{17, 2}, {5, 3}, {17, 2}})) << "behind the question, on the match, behind it";
  EXPECT_GE(headless.clock_ms, 500u) << "the cursor waits between its places";
  FreeText(head_);

  // ^U stops even with G: the cursor stays on the match, no jump to the text end.
  Edit({"a x a", "a"}, {Keys(Replace("a", "b", "g")), Keys("J"), Keys(kCtrlU),
                        [] {
                          EXPECT_EQ(Position(), "1:5");
                          QueueText(kEsc);
                        }});
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{"b x a", "a"}));
}

TEST_F(SearchTest, AKeyDuringAReplaceWithoutQuestions) {
  // Any key lets the replacements go on unseen; ^U stops them before the first.
  Edit(Numbered(30), {Keys(Replace("1", "eins", "gn") + "x"), Keys(Replace("2", "zwei", "gn") + kCtrlU), Keys(kEsc)});
  const std::vector<std::string> lines = Lines(head_);
  EXPECT_EQ(lines[0], "eins");
  EXPECT_EQ(lines[10], "einseins");
  EXPECT_EQ(lines[20], "2eins");
  EXPECT_EQ(lines[1], "2") << "^U replaced nothing";
  EXPECT_TRUE(editor.show_search_progress);
  EXPECT_EQ(TextRow(11), "einseins") << "painted at the end";
}

TEST_F(SearchTest, AReplacementThatWouldPassColumn255KeepsTheLine) {
  const std::string long_line = std::string(240, 'x') + "ab" + std::string(8, 'y');  // 250
  Edit({long_line, "ab ab"}, {Keys(Replace("ab", "abcdefghij", "gn")), Keys(kEsc)});
  EXPECT_EQ(Lines(head_), (std::vector<std::string>{long_line, "abcdefghij abcdefghij"}));
  EXPECT_EQ(headless.bells, 1);
}

}  // namespace
