// Text writers of Graphics: colour escapes ("^RRGGBB^", "^oldclr^", "^^"),
// justification and word wrap.
#include <algorithm>

#include "graphics/Font.h"
#include "graphics/Graphics.h"

namespace Kite {

namespace {

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return 0;
}

}  // namespace

int Graphics::WriteString(const std::wstring& text, int x, int y, int width, int justification, bool draw,
                          int offset, int length, int oldColor) {
  if (oldColor == -1) oldColor = mColor.ToInt();
  if (draw && (justification == 0 || justification == 1)) {
    int measured = WriteString(text, x, y, width, -1, false, offset, length, oldColor);
    if (justification == 0)
      x += (width - measured) / 2;
    else
      x += width - measured;
  }
  const int size = static_cast<int>(text.size());
  if (offset < 0) offset = 0;
  int end = (length < 0 || offset + length > size) ? size : offset + length;

  int widthSoFar = 0;
  std::wstring segment;
  int i = offset;
  while (i < end) {
    wchar_t ch = text[i];
    if (ch != L'^' || !mWriteColoredString) {
      segment += ch;
      ++i;
      continue;
    }
    if (i + 1 < end && text[i + 1] == L'^') {
      segment += L'^';
      i += 2;
      continue;
    }
    if (end - i < 8) break;
    int value = 0;
    if (text[i + 1] == L'o') {
      if (text.compare(i + 1, 6, L"oldclr") == 0) value = oldColor;
    } else {
      for (int k = 1; k <= 6; ++k) value = (value << 4) | HexDigit(text[i + k]);
    }
    if (draw) {
      if (!segment.empty()) DrawString(segment, x + widthSoFar, y);
      mColor = Color((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, mColor.alpha);
    }
    if (mFont) widthSoFar += mFont->StringWidth(segment);
    segment.clear();
    i += 8;
  }
  if (draw && !segment.empty()) DrawString(segment, x + widthSoFar, y);
  return widthSoFar + (mFont ? mFont->StringWidth(segment) : 0);
}

int Graphics::WriteWordWrappedSegment(const std::wstring& text, int x, int y, int width, int justification,
                                      int oldColor, int start, int length) {
  const int size = static_cast<int>(text.size());
  if (start < 0) start = 0;
  if (start + length > size) length = size - start;
  if (length <= 0) return -1;
  return WriteString(text, x, y, width, justification, true, start, length, oldColor);
}

int Graphics::WriteWordWrapped(const Rect& rect, const std::wstring& text, int lineSpacing, int justification,
                               int* maxWidth) {
  if (!mFont) return 0;
  const Color entryColor = mColor;
  uint32_t packed = static_cast<uint32_t>(entryColor.ToInt());
  if (entryColor.alpha == 255) packed &= 0x00FFFFFFu;
  const int oldColor = static_cast<int>(packed);

  int linePos = mFont->GetAscent() - mFont->GetAscentPadding();
  if (lineSpacing == -1) lineSpacing = mFont->GetLineSpacing();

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
    if (ch == L'^' && mWriteColoredString) {
      if (i + 1 < size && text[i + 1] == L'^') {
        advance = 2;
      } else {
        i += 8;  // colour escape: no width
        continue;
      }
    }
    lastWasNewline = ch == L'\n';
    if (ch == L' ' || ch == L'\n') breakPos = i;
    curWidth += mFont->CharWidthKern(ch, prev);
    prev = ch;

    if (curWidth > rect.width || ch == L'\n') {
      int next;
      if (breakPos != -1) {
        int row = static_cast<int>(mTransY + rect.y + linePos);
        if (row >= mClipRect.y && row < mClipRect.y + mClipRect.height + lineSpacing)
          WriteWordWrappedSegment(text, rect.x, rect.y + linePos, rect.width, justification, oldColor, lineStart,
                                  breakPos - lineStart);
        maxSeen = std::max(maxSeen, curWidth);
        next = breakPos + 1;
        if (ch != L'\n')
          while (next < size && text[next] == L' ') ++next;
      } else {
        int cut = std::max(i, lineStart + 1);
        int written = WriteWordWrappedSegment(text, rect.x, rect.y + linePos, rect.width, justification, oldColor,
                                              lineStart, cut - lineStart);
        if (written < 0) stop = true;
        maxSeen = std::max(maxSeen, written);
        next = cut;
      }
      linePos += lineSpacing;
      curWidth = 0;
      prev = 0;
      breakPos = -1;
      lineStart = i = next;
      continue;
    }
    i += advance;
  }
  if (!stop) {
    int written = WriteWordWrappedSegment(text, rect.x, rect.y + linePos, rect.width, justification, oldColor,
                                          lineStart, size - lineStart);
    if (written >= 0) {
      linePos += lineSpacing;
      maxSeen = std::max(maxSeen, written);
    } else if (lastWasNewline) {
      linePos += lineSpacing;
    }
  }
  mColor = entryColor;
  if (maxWidth) *maxWidth = maxSeen;
  return linePos - lineSpacing + mFont->GetDescent();
}

int Graphics::GetWordWrappedHeight(int width, const std::wstring& text, int lineSpacing) {
  Graphics g(nullptr);
  g.mFont = mFont;
  return g.WriteWordWrapped(Rect(0, 0, width, 0), text, lineSpacing, -1, nullptr);
}

}  // namespace Kite
