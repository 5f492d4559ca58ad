#include "installer/script.h"

#include "install_script.h"  // generated at build time from install.script

std::string_view InstallScript() {
  return {reinterpret_cast<const char*>(kInstallScriptBytes), sizeof kInstallScriptBytes};
}
