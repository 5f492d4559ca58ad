/*
 * Opens and closes the window the tool dialogs share; ToolCancelled judges the last key code, so
 * it is called right after the field it concerns.
 */
#include "tools/tooldialog.h"

#include "platform/console.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "shell/screen.h"
#include "ui/draw.h"
#include "ui/keyboard.h"

bool OpenToolDialog(const ToolWindow& w, std::string_view footer, std::string_view title) {
  dialogs.memory_full_flag = false;
  ShowFooter(footer);
  if (!OpenShadowWindow(WindowColour(), w.x1, w.y1, w.x2, w.y2)) return false;
  ConsoleSetArea(w.text_x1, w.text_y1, w.text_x2, w.text_y2);
  SetTextAttr(BrightWindowColour());
  ConsoleWrite(title);
  ConsoleWriteLn();
  ConsoleWriteLn();
  SetTextAttr(WindowColour());
  return true;
}

bool ToolCancelled(bool empty) {
  if (!empty && keyboard.last_key_code != key::kEsc) return false;
  CloseShadowWindow();
  return true;
}

void AddDefaultExtension(std::string& name) {
  // Any dot counts as an extension: "LISTE" becomes "LISTE.TXT", "LISTE." stays. An empty name
  // would become ".TXT", so ExtractPassage rules that out first.
  if (name.find('.') == std::string::npos) name += ".TXT";
}
