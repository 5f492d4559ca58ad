/*
 * Defines the tools' shared fields; the reset fills them in declaration order.
 */
#include "tools/toolfields.h"

ToolFields tool_fields;

void InitToolFields() { tool_fields = {{}, "AUSSCHN.TXT", {}, {}}; }
