#pragma once

// Every picture of the program (navigator buttons, toolbars, tree, icons)
// lives in one resource file built into this static library, which the linker
// drops unless something asks for it: call before the first picture is used.
// Later calls cost nothing.
void initResources();
