// The working values of the Bible tools that keep their text from one use to the next.
#pragma once
#include <string>

inline constexpr std::size_t kOutputNameWidth = 30;  // characters the output file name holds

struct ToolFields {
  std::string output_file_name;   // the word index's file and the kept copy of the search list
                                  // (at most 30 characters)
  std::string extract_file_name;  // file of the passage extract (at most 12)
  std::string source_name;        // the text file the completion reads (at most 25)
  std::string target_name;        // the file the completion writes (at most 25)
};
extern ToolFields tool_fields;

// The values of a fresh start: the extract file "AUSSCHN.TXT", the others empty.
void InitToolFields();
