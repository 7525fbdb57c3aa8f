#pragma once

// Windows face names the program stores ("ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝") are drawn
// with installed Japanese faces when the originals are missing. The stored
// name never changes; only Qt's rendering is redirected.
void installFontSubstitutions();
