// The "List" element: a plain log of text lines, one per row, growing down
// from the top edge or up from the bottom edge, oldest or newest first.
// Lines are only ever added; every line is drawn, cut only by the clipping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "graphics/Font.h"
#include "ui/WidgetEx.h"

namespace Kite {


class ListExWidget : public WidgetEx {
 public:
  struct Line {
    std::wstring text;
    int32_t value = 0;
  };

  ListExWidget();

  void Draw(Graphics* g) override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  // Appends a line (value 0) and returns its index.
  size_t AddLine(const std::wstring& text);
  // Null when index is not below the count.
  const Line* GetLine(size_t index) const;
  size_t LineCount() const { return lines.size(); }

  std::deque<Line> lines;  // in the order added
  FontRef font;  // the resource manager's, kept while the widget lives; none draws nothing
  int32_t itemHeight = 0;
  int32_t orientation = 1;  // 1 rows run down from the top, else up from the bottom
  bool reverse = false;     // the newest line first
};

}  // namespace Kite
