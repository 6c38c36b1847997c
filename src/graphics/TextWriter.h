// The walk of the text writers over colour escapes ("^RRGGBB^", "^oldclr^",
// "^^"), justification and word wrap, with the drawing of each piece left to
// the caller: Graphics writes at whole pixels, the matrix writers through a
// matrix at float positions.
#pragma once

#include <functional>
#include <string>

namespace Kite {

class Graphics;

// Draws one run of one colour, dx pixels right of the text's start.
using TextRunDraw = std::function<void(const std::wstring& run, int dx)>;
// Writes text[start, start + length) as one line at line position linePos
// (with draw false only measures it); its width, or -1 when nothing was left
// to write.
using TextLineWrite = std::function<int(int start, int length, int linePos, int oldColor, bool draw)>;
// Whether the line at line position linePos is written (null: every line).
using TextLineTest = std::function<bool(int linePos)>;

// Graphics::WriteString's walk: the context's colour follows the escapes
// while drawing; the width of the text without escapes.
int WriteTextRuns(Graphics* g, const std::wstring& text, int width, int justification, bool draw, int offset,
                  int length, int oldColor, const TextRunDraw& drawRun);
// The length cut to the text's end; -1 when nothing is left.
int ClampTextSegment(const std::wstring& text, int& start, int& length);
// Graphics::WriteWordWrapped's walk at the given width; the height written.
int WriteTextWrapped(Graphics* g, const std::wstring& text, int width, int lineSpacing, const TextLineTest& lineTest,
                     const TextLineWrite& writeLine, int* maxWidth);

}  // namespace Kite
