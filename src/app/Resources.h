#pragma once

// The program's pictures live in a resource file of a static library, which
// the linker drops unless something asks for it: call before the first use.
void initProgramResources();
