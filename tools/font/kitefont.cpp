// kitefont: renders the glyphs of a TrueType font with FreeType into a strip
// image (PNG, white glyphs whose alpha is their coverage) and writes what the
// program reads with it: a font descriptor, or a width table.
//
//   kitefont descriptor <font.ttf> <pixels> <out> [options]
//       <out>.png and <out>.txt: one layer "main" with the glyph rectangles,
//       widths, offsets and kerning pairs of the font.
//       --shadow X,Y    adds a layer "shadow" under "main": the same glyphs,
//                       black, offset by X,Y.
//       --outline       adds a layer "outline" under "main": the glyphs
//                       grown by one pixel, black (its own strip).
//       --glow TAG      adds a layer "glow" drawn additively under "main",
//                       used only by fonts carrying the tag.
//       --point-size N  the point size of the glyphs (LayerSetPointSize and
//                       SetDefaultPointSize), so other sizes scale them.
//   kitefont widthtable <font.ttf> <pixels> <out>
//       <out>.png: the glyphs side by side, each in a cell as wide as its
//       advance, or as the glyph where it reaches out of its advance;
//       <out>.txt: space width and ascent, then each character and width.
//   --chars TEXT (both forms) the characters to render (UTF-8, default
//       every printable ASCII one).
//
// In a width table a character's width is both its cell in the strip and the
// pen's advance, and cells touch. A glyph that reaches out of its advance
// (the hook of a 'j' left of the pen, the bar of a 'T' on both sides) gets a
// cell that holds it whole: it is neither cut nor spilled into its
// neighbour's cell, and the pen moves on by the wider cell.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Glyph {
  char32_t c = 0;
  int width = 0, height = 0;  // bitmap
  int left = 0, top = 0;      // bitmap offset from the pen and the baseline
  int advance = 0;
  std::vector<unsigned char> coverage;
};

struct Strip {
  int width = 0, height = 0;
  std::vector<unsigned char> alpha;
  void Resize(int w, int h) {
    width = w;
    height = h;
    alpha.assign(static_cast<size_t>(w) * h, 0);
  }
  void Put(int x, int y, unsigned char a) {
    if (x >= 0 && y >= 0 && x < width && y < height) {
      unsigned char& p = alpha[static_cast<size_t>(y) * width + x];
      p = std::max(p, a);
    }
  }
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "kitefont: %s\n", message.c_str());
  std::exit(1);
}

// A whole decimal number from lo to hi, and nothing else.
bool ParseWhole(const char* text, long lo, long hi, int* out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || value < lo || value > hi) return false;
  *out = static_cast<int>(value);
  return true;
}

bool WritePng(const std::string& path, const Strip& strip) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, std::max(1, strip.width), std::max(1, strip.height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row(static_cast<size_t>(std::max(1, strip.width)) * 4);
  for (int y = 0; y < std::max(1, strip.height); ++y) {
    for (int x = 0; x < std::max(1, strip.width); ++x) {
      unsigned char a = (x < strip.width && y < strip.height) ? strip.alpha[static_cast<size_t>(y) * strip.width + x] : 0;
      row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
      row[x * 4 + 3] = a;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// One code point as UTF-8.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The code points of a UTF-8 text; false at the first byte that starts no
// valid sequence (overlong forms, surrogates and values past U+10FFFF
// included).
bool DecodeUtf8(const std::string& text, std::vector<char32_t>& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= text.size()) return false;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = c << 6 | (next & 0x3F);
    }
    static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// A character as the descriptor language quotes it.
std::string Quote(char32_t c) {
  if (c == '"') return "'\"'";
  if (c == '\\') return "\"\\\\\"";
  return std::string("\"").append(Utf8(c)).append("\"");
}

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: kitefont descriptor|widthtable <font.ttf> <pixels> <out> [options]\n");
    return 2;
  }
  const std::string mode = argv[1], fontPath = argv[2], out = argv[4];
  int pixels = 0;
  if (!ParseWhole(argv[3], 4, 256, &pixels)) Fail("pixel size must be a whole number from 4 to 256");
  std::vector<char32_t> chars;
  for (char32_t c = 32; c < 127; ++c) chars.push_back(c);
  int shadowX = 0, shadowY = 0, pointSize = 0;
  bool shadow = false, outline = false;
  std::string glowTag;
  for (int i = 5; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--chars" && hasValue) {
      if (!DecodeUtf8(argv[++i], chars)) Fail("--chars is not UTF-8 text");
    } else if (option == "--shadow" && hasValue) {
      shadow = std::sscanf(argv[++i], "%d,%d", &shadowX, &shadowY) == 2;
      if (!shadow) Fail("--shadow takes X,Y");
    } else if (option == "--outline") {
      outline = true;
    } else if (option == "--glow" && hasValue) {
      glowTag = argv[++i];
    } else if (option == "--point-size" && hasValue) {
      if (!ParseWhole(argv[++i], 1, 1000, &pointSize)) Fail("--point-size takes a whole number from 1 to 1000");
    } else {
      Fail("unknown option " + option);
    }
  }

  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) Fail("cannot start FreeType");
  if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) Fail("cannot open " + fontPath);
  FT_Set_Pixel_Sizes(face, 0, pixels);
  const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);

  std::vector<Glyph> glyphs;
  for (char32_t c : chars) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    Glyph g;
    g.c = c;
    g.width = static_cast<int>(slot->bitmap.width);
    g.height = static_cast<int>(slot->bitmap.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) g.coverage.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
    glyphs.push_back(g);
  }

  if (mode == "widthtable") {
    // Each glyph in a cell as wide as its advance and as tall as the line.
    // A cell from the leftmost of the pen and the glyph to the rightmost of
    // the advance and the glyph.
    auto cellLeft = [](const Glyph& g) { return std::min(0, g.width > 0 ? g.left : 0); };
    auto cellWidth = [&](const Glyph& g) {
      return std::max(g.advance, g.width > 0 ? g.left + g.width : 0) - cellLeft(g);
    };
    Strip strip;
    int total = 0;
    for (const Glyph& g : glyphs)
      if (g.c != ' ') total += cellWidth(g);
    strip.Resize(total, ascent + descent);
    std::string table = std::to_string(glyphs.empty() ? pixels / 3 : 0) + " " + std::to_string(ascent) + "\n";
    int spaceWidth = pixels / 3, x = 0;
    std::string pairs;
    for (const Glyph& g : glyphs) {
      if (g.c == ' ') {
        spaceWidth = g.advance;
        continue;
      }
      const int left = x + g.left - cellLeft(g);
      for (int y = 0; y < g.height; ++y)
        for (int gx = 0; gx < g.width; ++gx)
          strip.Put(left + gx, ascent - g.top + y, g.coverage[static_cast<size_t>(y) * g.width + gx]);
      pairs += Utf8(g.c) + " " + std::to_string(cellWidth(g)) + "\n";
      x += cellWidth(g);
    }
    table = std::to_string(spaceWidth) + " " + std::to_string(ascent) + "\n" + pairs;
    if (!WritePng(out + ".png", strip)) Fail("cannot write " + out + ".png");
    std::FILE* file = std::fopen((out + ".txt").c_str(), "w");
    if (file == nullptr || std::fputs(table.c_str(), file) < 0 || std::fclose(file) != 0) Fail("cannot write text");
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
  }
  if (mode != "descriptor") Fail("unknown form " + mode);

  // Glyphs side by side with a pixel of space (two with an outline).
  const int pad = outline ? 1 : 0, gap = 1 + 2 * pad;
  Strip strip, outlineStrip;
  int total = 0, tallest = 0;
  for (const Glyph& g : glyphs) {
    total += g.width + 2 * pad + gap;
    tallest = std::max(tallest, g.height + 2 * pad);
  }
  strip.Resize(std::max(1, total), std::max(1, tallest));
  if (outline) outlineStrip.Resize(std::max(1, total), std::max(1, tallest));
  std::string rects, offsets, widths, list, outlineRects, outlineOffsets;
  int x = 0;
  for (const Glyph& g : glyphs) {
    for (int y = 0; y < g.height; ++y)
      for (int gx = 0; gx < g.width; ++gx) {
        const unsigned char a = g.coverage[static_cast<size_t>(y) * g.width + gx];
        strip.Put(x + pad + gx, pad + y, a);
        if (outline)
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) outlineStrip.Put(x + pad + gx + dx, pad + y + dy, a);
      }
    list += Quote(g.c) + " ";
    widths += std::to_string(g.advance) + " ";
    rects.append("(").append(std::to_string(x + pad)).append(" ").append(std::to_string(pad)).append(" ");
    rects.append(std::to_string(g.width)).append(" ").append(std::to_string(g.height)).append(") ");
    offsets.append("(").append(std::to_string(g.left)).append(" ").append(std::to_string(ascent - g.top)).append(") ");
    outlineRects.append("(").append(std::to_string(x)).append(" 0 ").append(std::to_string(g.width + 2 * pad));
    outlineRects.append(" ").append(std::to_string(g.height + 2 * pad)).append(") ");
    outlineOffsets.append("(").append(std::to_string(g.left - pad)).append(" ");
    outlineOffsets.append(std::to_string(ascent - g.top - pad)).append(") ");
    x += g.width + 2 * pad + gap;
  }
  std::string kerning, kerningValues;
  if (FT_HAS_KERNING(face)) {
    for (const Glyph& a : glyphs)
      for (const Glyph& b : glyphs) {
        FT_Vector delta;
        if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a.c), FT_Get_Char_Index(face, b.c), FT_KERNING_DEFAULT,
                           &delta) != 0)
          continue;
        const int value = static_cast<int>(delta.x >= 0 ? (delta.x + 32) >> 6 : -((-delta.x + 32) >> 6));
        if (value == 0 || a.c == '"' || b.c == '"' || a.c == '\\' || b.c == '\\' || a.c == '\'' || b.c == '\'')
          continue;
        kerning.append("\"").append(Utf8(a.c)).append(Utf8(b.c)).append("\" ");
        kerningValues += std::to_string(value) + " ";
      }
  }

  // The layers in the order they are drawn: text drawn through a matrix takes
  // them in list order rather than by base order, so the layers that lie under
  // "main" must come before it. The first layer carries the shared metrics and
  // the others are made from it, each setting what it does not share.
  struct Layer {
    std::string name, image, rects, offsets, offset = "(0 0)", colorMult = "(1 1 1 1)", colorAdd = "(0 0 0 0)";
    std::string tag = {};
    int drawMode = 0, order = 0;
  };
  const std::string image = FileName(out) + ".png";
  std::vector<Layer> layers;
  if (shadow) {
    Layer l{"shadow", image, rects, offsets};
    l.offset = "(" + std::to_string(shadowX) + " " + std::to_string(shadowY) + ")";
    l.colorMult = "(0 0 0 0.6)";
    layers.push_back(l);
  }
  if (outline) {
    const std::string outlineImage = FileName(out) + "_outline.png";
    if (!WritePng(out + "_outline.png", outlineStrip)) Fail("cannot write the outline strip");
    Layer l{"outline", outlineImage, outlineRects, outlineOffsets};
    l.colorMult = "(0 0 0 1)";
    layers.push_back(l);
  }
  Layer mainLayer{"main", image, rects, offsets};
  mainLayer.order = 10;
  // The glow's tag would be handed on to the layers made from it: with no
  // layer under it, it follows "main".
  if (!shadow && !outline) layers.push_back(mainLayer);
  if (!glowTag.empty()) {
    Layer l{"glow", image, rects, offsets};
    l.tag = glowTag;
    l.drawMode = 1;
    l.colorAdd = "(0.2 0.2 0 0)";
    l.order = 5;
    layers.push_back(l);
  }
  if (shadow || outline) layers.push_back(mainLayer);

  std::string text = "# Made by kitefont from " + FileName(fontPath) + " at " + std::to_string(pixels) + " pixels.\n";
  text += "Define Chars (" + list + ");\n";
  if (pointSize > 0) text += "SetDefaultPointSize " + std::to_string(pointSize) + ";\n";
  const Layer& first = layers.front();
  const std::string& base = first.name;
  text += "CreateLayer " + base + ";\n";
  text += "LayerSetAscent " + base + " " + std::to_string(ascent) + ";\n";
  text += "LayerSetHeight " + base + " " + std::to_string(ascent + descent) + ";\n";
  if (pointSize > 0) text += "LayerSetPointSize " + base + " " + std::to_string(pointSize) + ";\n";
  text += "LayerSetCharWidths " + base + " Chars (" + widths + ");\n";
  if (!kerning.empty()) text += "LayerSetKerningPairs " + base + " (" + kerning + ") (" + kerningValues + ");\n";
  const Layer blank;
  for (const Layer& l : layers) {
    // What a layer made from the first one would otherwise take over from it.
    const Layer& from = &l == &first ? blank : first;
    if (&l != &first) text += "CreateLayerFrom " + l.name + " " + base + ";\n";
    if (&l == &first || l.image != from.image) text += "LayerSetImage " + l.name + " \"" + l.image + "\";\n";
    if (&l == &first || l.rects != from.rects) text += "LayerSetImageMap " + l.name + " Chars (" + l.rects + ");\n";
    if (&l == &first || l.offsets != from.offsets)
      text += "LayerSetCharOffsets " + l.name + " Chars (" + l.offsets + ");\n";
    if (l.offset != from.offset) text += "LayerSetOffset " + l.name + " " + l.offset + ";\n";
    if (l.colorMult != from.colorMult) text += "LayerSetColorMult " + l.name + " " + l.colorMult + ";\n";
    if (l.colorAdd != from.colorAdd) text += "LayerSetColorAdd " + l.name + " " + l.colorAdd + ";\n";
    if (!l.tag.empty()) text += "LayerRequireTags " + l.name + " (\"" + l.tag + "\");\n";
    if (l.drawMode != from.drawMode) text += "LayerSetDrawMode " + l.name + " " + std::to_string(l.drawMode) + ";\n";
    text += "LayerSetBaseOrder " + l.name + " " + std::to_string(l.order) + ";\n";
  }
  if (!WritePng(out + ".png", strip)) Fail("cannot write " + out + ".png");
  std::FILE* file = std::fopen((out + ".txt").c_str(), "w");
  if (file == nullptr || std::fputs(text.c_str(), file) < 0 || std::fclose(file) != 0) Fail("cannot write text");
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return 0;
}
