// Text writers of Graphics: colour escapes ("^RRGGBB^", "^oldclr^", "^^"),
// justification and word wrap.
#include <algorithm>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/TextWriter.h"

namespace Kite {

namespace {

// A non-hex character reads as 0, so a malformed escape still yields a colour.
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return 0;
}

}  // namespace

int WriteTextRuns(Graphics* g, const std::wstring& text, int width, int justification, bool draw, int offset,
                  int length, int oldColor, const TextRunDraw& drawRun) {
  if (oldColor == -1) oldColor = g->mColor.ToInt();
  int shift = 0;
  // Centring (0) and right alignment (1) first measure the range with a non-drawing pass at
  // justification -1. Example: width 200 and measured 150 give a shift of 25 or 50. Any other
  // value draws from 0.
  if (draw && (justification == 0 || justification == 1)) {
    int measured = WriteTextRuns(g, text, width, -1, false, offset, length, oldColor, drawRun);
    if (justification == 0)
      shift = (width - measured) / 2;
    else
      shift = width - measured;
  }
  const int size = static_cast<int>(text.size());
  if (offset < 0) offset = 0;
  int end = (length < 0 || offset + length > size) ? size : offset + length;

  int widthSoFar = 0;
  std::wstring segment;
  int i = offset;
  while (i < end) {
    wchar_t ch = text[i];
    if (ch != L'^' || !g->mWriteColoredString) {
      segment += ch;
      ++i;
      continue;
    }
    if (i + 1 < end && text[i + 1] == L'^') {
      segment += L'^';
      i += 2;
      continue;
    }
    // An escape takes eight characters: '^', six more, and a closing one that is skipped without a
    // check. With fewer left the walk ends and drops the tail, while the pending segment is still
    // drawn below.
    if (end - i < 8) break;
    int value = 0;
    if (text[i + 1] == L'o') {
      if (text.compare(i + 1, 6, L"oldclr") == 0) value = oldColor;
    } else {
      for (int k = 1; k <= 6; ++k) value = (value << 4) | HexDigit(text[i + k]);
    }
    // Each colour change flushes the text before it in the previous colour, and the new colour
    // keeps the current alpha. Widths add up whether or not anything is drawn, so the measuring
    // pass returns the same total.
    if (draw) {
      if (!segment.empty()) drawRun(segment, shift + widthSoFar);
      g->mColor = Color((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, g->mColor.alpha);
    }
    if (g->mFont) widthSoFar += g->mFont->StringWidth(segment);
    segment.clear();
    i += 8;
  }
  if (draw && !segment.empty()) drawRun(segment, shift + widthSoFar);
  return widthSoFar + (g->mFont ? g->mFont->StringWidth(segment) : 0);
}

int ClampTextSegment(const std::wstring& text, int& start, int& length) {
  const int size = static_cast<int>(text.size());
  if (start < 0) start = 0;
  // Example: size 10, start 7 and length 5 leave length 3; a start at or past the end gives -1.
  if (start + length > size) length = size - start;
  return length <= 0 ? -1 : length;
}

int WriteTextWrapped(Graphics* g, const std::wstring& text, int width, int lineSpacing, const TextLineTest& lineTest,
                     const TextLineWrite& writeLine, int* maxWidth) {
  Font* font = g->mFont;
  if (!font) return 0;
  const Color entryColor = g->mColor;
  // Packs the entry colour for '^oldclr^': a fully opaque colour keeps only its RGB bits, and any
  // other colour keeps its alpha in the top byte.
  uint32_t packed = static_cast<uint32_t>(entryColor.ToInt());
  if (entryColor.alpha == 255) packed &= 0x00FFFFFFu;
  const int oldColor = static_cast<int>(packed);

  // linePos is the baseline of the current line, first at the ascent minus the padding.
  int linePos = font->GetAscent() - font->GetAscentPadding();
  if (lineSpacing == -1) lineSpacing = font->GetLineSpacing();

  const int size = static_cast<int>(text.size());
  int maxSeen = 0;
  int lineStart = 0;
  int curWidth = 0;
  wchar_t prev = 0;
  int breakPos = -1;
  bool lastWasNewline = false;
  bool stop = false;
  int i = 0;
  while (i < size && !stop) {
    wchar_t ch = text[i];
    int advance = 1;
    // A colour escape is passed over with no width and leaves prev unchanged; '^^' counts one
    // caret's width and advances two.
    if (ch == L'^' && g->mWriteColoredString) {
      if (i + 1 < size && text[i + 1] == L'^') {
        advance = 2;
      } else {
        i += 8;  // colour escape: no width
        continue;
      }
    }
    lastWasNewline = ch == L'\n';
    // breakPos remembers the last space or newline, where the line may break.
    if (ch == L' ' || ch == L'\n') breakPos = i;
    curWidth += font->CharWidthKern(ch, prev);
    prev = ch;

    if (curWidth > width || ch == L'\n') {
      int next;
      // When breaking at a space or newline, the line ends before it, and except after a newline
      // the spaces that follow are not carried to the next line. The line is written only if it
      // passes lineTest, or always when there is none, and maxSeen takes the running width.
      if (breakPos != -1) {
        if (!lineTest || lineTest(linePos)) writeLine(lineStart, breakPos - lineStart, linePos, oldColor, true);
        maxSeen = std::max(maxSeen, curWidth);
        next = breakPos + 1;
        if (ch != L'\n')
          while (next < size && text[next] == L' ') ++next;
      } else {
        // A word cut at the width: its width counts whether or not it is
        // seen, but only a line in the clip is drawn, so a long text without
        // spaces costs its visible lines, not all of them.
        int cut = std::max(i, lineStart + 1);
        // cut is at least lineStart + 1, so each line takes at least one character and the
        // overflowing one starts the next line; a character wider than the box at lineStart gives
        // a one-character line. A negative result stops the walk.
        int written = writeLine(lineStart, cut - lineStart, linePos, oldColor, !lineTest || lineTest(linePos));
        if (written < 0) stop = true;
        maxSeen = std::max(maxSeen, written);
        next = cut;
      }
      linePos += lineSpacing;
      curWidth = 0;
      prev = 0;
      breakPos = -1;
      // The walk resumes at next without advancing, so the character there is measured afresh on
      // the new line.
      lineStart = i = next;
      continue;
    }
    i += advance;
  }
  if (!stop) {
    // The rest of the text is the last line; if it is empty (-1), it still adds a line when the
    // text ended in a newline.
    int written = writeLine(lineStart, size - lineStart, linePos, oldColor, !lineTest || lineTest(linePos));
    if (written >= 0) {
      linePos += lineSpacing;
      maxSeen = std::max(maxSeen, written);
    } else if (lastWasNewline) {
      linePos += lineSpacing;
    }
  }
  // Restores the entry colour, since drawn escapes change it.
  g->mColor = entryColor;
  if (maxWidth) *maxWidth = maxSeen;
  // The height is the last line's baseline plus the descent.
  return linePos - lineSpacing + font->GetDescent();
}

int Graphics::WriteString(const std::wstring& text, int x, int y, int width, int justification, bool draw,
                          int offset, int length, int oldColor) {
  return WriteTextRuns(this, text, width, justification, draw, offset, length, oldColor,
                       [&](const std::wstring& run, int dx) { DrawString(run, x + dx, y); });
}

int Graphics::WriteWordWrappedSegment(const std::wstring& text, int x, int y, int width, int justification,
                                      int oldColor, int start, int length) {
  if (ClampTextSegment(text, start, length) < 0) return -1;
  return WriteString(text, x, y, width, justification, true, start, length, oldColor);
}

int Graphics::WriteWordWrapped(const Rect& rect, const std::wstring& text, int lineSpacing, int justification,
                               int* maxWidth) {
  if (!mFont) return 0;
  const int spacing = lineSpacing == -1 ? mFont->GetLineSpacing() : lineSpacing;
  // Lines whose baseline row lies outside the clip rectangle are skipped.
  auto visible = [&](int linePos) {
    // A line is visible when its baseline row on the destination lies in the clip or up to one
    // spacing below it, so a line whose glyphs rise into the clip still draws.
    int row = static_cast<int>(mTransY + rect.y + linePos);
    return row >= mClipRect.y && row < mClipRect.y + mClipRect.height + spacing;
  };
  return WriteTextWrapped(
      this, text, rect.width, lineSpacing, visible,
      [&](int start, int length, int linePos, int oldColor, bool draw) {
        if (draw)
          return WriteWordWrappedSegment(text, rect.x, rect.y + linePos, rect.width, justification, oldColor, start,
                                         length);
        // Lines outside the clip are measured rather than drawn, so the wrapping and the stop on
        // an empty segment match a drawn pass.
        if (ClampTextSegment(text, start, length) < 0) return -1;
        return WriteString(text, rect.x, rect.y + linePos, rect.width, justification, false, start, length, oldColor);
      },
      maxWidth);
}

Graphics::WrappedLayout Graphics::LayOutWordWrapped(const std::wstring& text, int width, int lineSpacing) {
  WrappedLayout layout;
  if (!mFont) return layout;
  // Every line is taken as seen: each is recorded with the width a written
  // line reports, so the walk breaks and stops exactly as the writer's.
  layout.height = WriteTextWrapped(
      this, text, width, lineSpacing, nullptr,
      [&](int start, int length, int linePos, int oldColor, bool) {
        int from = start, count = length;
        if (ClampTextSegment(text, from, count) < 0) return -1;
        // The stored start and length are the ones given, while the measured ones are clamped;
        // justification -1 measures without a shift.
        layout.lines.push_back({start, length, linePos});
        return WriteString(text, 0, 0, width, -1, false, from, count, oldColor);
      },
      nullptr);
  return layout;
}

int Graphics::WriteWordWrappedLayout(const Rect& rect, const std::wstring& text, const WrappedLayout& layout,
                                     int lineSpacing, int justification) {
  if (!mFont) return 0;
  const int spacing = lineSpacing == -1 ? mFont->GetLineSpacing() : lineSpacing;
  const Color entryColor = mColor;
  uint32_t packed = static_cast<uint32_t>(entryColor.ToInt());
  if (entryColor.alpha == 255) packed &= 0x00FFFFFFu;
  const int oldColor = static_cast<int>(packed);
  auto row = [&](const WrappedLayout::Line& line) { return static_cast<int>(mTransY + rect.y + line.linePos); };
  auto visible = [&](const WrappedLayout::Line& line) {
    const int r = row(line);
    return r >= mClipRect.y && r < mClipRect.y + mClipRect.height + spacing;
  };
  auto first = layout.lines.begin();
  // Baselines grow by spacing, so when spacing is positive the rows are sorted and a binary search
  // finds the first line at or below the clip top.
  if (spacing > 0) {
    // Lines go down the box: start at the first one not above the clip.
    first = std::partition_point(layout.lines.begin(), layout.lines.end(),
                                 [&](const WrappedLayout::Line& line) { return row(line) < mClipRect.y; });
  }
  for (auto it = first; it != layout.lines.end(); ++it) {
    if (visible(*it)) {
      WriteWordWrappedSegment(text, rect.x, rect.y + it->linePos, rect.width, justification, oldColor, it->start,
                              it->length);
    } else if (spacing > 0 && row(*it) >= mClipRect.y) {
      break;  // below the clip, as every line after it
    }
  }
  mColor = entryColor;
  return layout.height;
}

int Graphics::GetWordWrappedHeight(int width, const std::wstring& text, int lineSpacing) {
  // A scratch Graphics with this font walks the text left-justified, and only its returned height
  // is used.
  Graphics g(nullptr);
  g.mFont = mFont;
  return g.WriteWordWrapped(Rect(0, 0, width, 0), text, lineSpacing, -1, nullptr);
}

}  // namespace Kite
