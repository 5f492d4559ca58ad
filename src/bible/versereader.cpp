#include "bible/versereader.h"

#include <algorithm>

namespace {

bool HasMarker(const std::string& s) { return s.find('$') != std::string::npos; }

bool ReadLine(VerseReader& r, std::string& line) {
  if (r.file == nullptr) return TextLineIn(r.bytes, r.at, line, kVerseLineWidth);
  return TextReadLine(*r.file, line, kVerseLineWidth);
}

// Chapter and verse texts from line 1: the three characters after the first "$" without the "/"
// and what follows it; the two characters after the first "/" without a "$".
void TakeNumbers(VerseReader& r) {
  const std::string& l = r.lines[0];
  const std::size_t d = l.find('$');
  r.chapter.assign(l, std::min(d + 1, l.size()), 3);
  if (r.chapter.size() >= 3 && r.chapter[2] == '/') r.chapter.erase(2);
  if (r.chapter.size() >= 2 && r.chapter[1] == '/') r.chapter.erase(1);
  const std::size_t s = l.find('/');
  r.verse.clear();
  if (s == std::string::npos) return;
  for (std::size_t i = s + 1; i < l.size() && i < s + 3; ++i)
    if (l[i] != '$') r.verse.push_back(l[i]);
}

void ClearVerseReader(VerseReader& r) {
  r.file = nullptr;
  r.bytes = {};
  r.at = 0;
  for (std::string& l : r.lines) l.clear();
  r.chapter.clear();
  r.verse.clear();
  r.look_ahead.clear();
  r.look_ahead_marker = false;
  std::fill(std::begin(r.dollar), std::end(r.dollar), 0);
  r.dollar_count = 0;
  r.phase = VersePhase::single;
  r.next_free = 1;
}

}  // namespace

void ResetVerseReader(VerseReader& r, TextFile& f) {
  ClearVerseReader(r);
  r.file = &f;
}

void ResetVerseReader(VerseReader& r, std::string_view bytes, std::size_t at) {
  ClearVerseReader(r);
  r.bytes = bytes;
  r.at = at;
}

bool ReadNextVerse(VerseReader& r) {
  for (std::string& l : r.lines) l.clear();
  if (r.phase != VersePhase::first_of_two) r.dollar_count = 0;
  r.next_free = 2;
  std::string& first = r.lines[0];

  // Line 1: the look-ahead line when it holds a marker, else the next line that does.
  const bool from_look_ahead = r.look_ahead_marker;
  if (from_look_ahead) {
    first = r.look_ahead;
  } else {
    do {
      if (!ReadLine(r, first)) {
        first.clear();
        r.look_ahead.clear();
        return false;
      }
    } while (!HasMarker(first));
  }

  // The markers of line 1; four "$" make a two-verse line.
  if (r.phase == VersePhase::first_of_two) {
    r.phase = VersePhase::second_of_two;
  } else {
    for (std::size_t i = first.find('$'); i != std::string::npos; i = first.find('$', i + 1)) {
      if (r.dollar_count < 4) r.dollar[r.dollar_count] = static_cast<int>(i) + 1;
      r.dollar_count += 1;
    }
    r.phase = r.dollar_count >= 4 ? VersePhase::first_of_two : VersePhase::single;
  }

  // Continuation lines, up to a short line, the next marker or the end of the file; dot lines
  // and empty lines are not kept, lines beyond the ninth are read but not kept.
  int marker_line = -1;  // index of the kept line that carries the next marker
  if (r.phase != VersePhase::first_of_two) {
    std::string spare;  // where the lines go that do not fit into the block
    std::string* line = &spare;
    bool ended = true, kept = false;
    for (;;) {
      line = r.next_free <= kVerseLines ? &r.lines[r.next_free - 1] : &spare;
      if (!ReadLine(r, *line)) {
        kept = false;
        break;
      }
      const bool marker = HasMarker(*line);
      kept = line != &spare && !line->empty() && (*line)[0] != '.';
      if (kept) {
        if (marker) marker_line = r.next_free - 1;
        r.next_free += 1;
      }
      if (line->size() <= 1 || marker) {
        ended = false;
        break;
      }
    }
    // At the end of the file nothing is left to look at (else line 1 would come again).
    r.look_ahead_marker = !ended && HasMarker(*line);
    if (ended)
      r.look_ahead.clear();
    else
      r.look_ahead = *line;
    if (!kept) line->clear();  // a dot line or an empty line read into the block's next line
  } else if (!from_look_ahead) {
    r.look_ahead = first;
    r.look_ahead_marker = true;
  }

  // Trim line 1 to its verse, and the line of the next marker to the text before it.
  const int* p = r.dollar;
  switch (r.phase) {
    case VersePhase::first_of_two:
      first.erase(static_cast<std::size_t>(p[2] - 2));
      first.erase(0, static_cast<std::size_t>(p[0] - 1));
      break;
    case VersePhase::second_of_two:
      first.erase(0, static_cast<std::size_t>(p[2] - 1));
      break;
    case VersePhase::single:
      first.erase(0, first.find('$'));
      break;
  }
  if (marker_line >= 0) {
    std::string& l = r.lines[marker_line];
    l.erase(l.find('$'));
  }
  TakeNumbers(r);
  return true;
}
