// Resource loading and bitmap text against their floors:
// - a group of 200 small PNG images read from a pak archive through the
//   resource manager, against decoding the same 200 files with libpng in a
//   loop (the floor). Both decode to the same 0xAARRGGBB words; the group
//   does what a typical manifest entry asks besides (alpha-file probes, the
//   palettising attempt, the alpha flags, 200 display images kept);
// - laying out (word wrap) and drawing a 2,000-character paragraph with the
//   sample bitmap font into a 32-bit image;
// - a frame of a small label showing a 1 MiB text (BM_LongLabel): only what
//   the label shows is drawn; and the redraw of a static text widget holding
//   64 KiB or 1 MiB of words (BM_LongLabelRedraw), whose text stays laid out.
//
//   bench_resources --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Run from anywhere: the archive is built in a scratch folder, the font is
// read from the source tree's gamedata.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "graphics/ResourceImages.h"
#include "resources/PakBuilder.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "ui/StaticWidget.h"

using namespace Kite;

namespace {

constexpr int kImages = 200, kSide = 32;

// A small sprite: a disc with a soft rim over a gradient, a little different each time.
std::string EncodeSprite(int n) {
  std::vector<uint32_t> rgba(kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      float d = std::hypot(x - 15.5f, y - 15.5f);
      uint32_t a = static_cast<uint32_t>(std::clamp((16.0f - d) / 3.0f, 0.0f, 1.0f) * 255.0f);
      uint32_t r = (x * 8 + n) & 0xFF, g = (y * 8 + n * 3) & 0xFF, b = (n * 7) & 0xFF;
      rgba[y * kSide + x] = r | g << 8 | b << 16 | a << 24;  // R, G, B, A bytes
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kSide;
  image.height = kSide;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
  out.resize(size);
  return out;
}

struct Fixture {
  std::string folder;
  std::vector<std::string> files;  // the encoded PNGs
  KiteAppBase* app = nullptr;
  std::unique_ptr<ResourceManager> manager;

  Fixture() {
    char pattern[] = "/tmp/kite-bench-res-XXXXXX";
    folder = mkdtemp(pattern);
    std::vector<PakSourceFile> sources;
    std::string manifest = "<ResourceManifest><Resources id=\"Sprites\"><SetDefaults path=\"img\"/>";
    for (int i = 0; i < kImages; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "p%03d.png", i);
      files.push_back(EncodeSprite(i));
      sources.push_back({std::string("img\\") + name, files.back(), {}});
      manifest += std::string("<Image path=\"") + name + "\"/>";
    }
    manifest += "</Resources></ResourceManifest>";
    std::string pak;
    BuildPakImage(sources, pak);
    std::FILE* file = std::fopen((folder + "/bench.pak").c_str(), "wb");
    std::fwrite(pak.data(), 1, pak.size(), file);
    std::fclose(file);
    if (chdir(folder.c_str()) != 0) std::perror("chdir");
    // An installed game's folders are older than its start: the file layer
    // keeps a folder's listing only once its last change is two seconds old.
    sleep(3);
    gPakInterface->MountPak("bench.pak");
    app = new KiteAppBase();
    manager = std::make_unique<ResourceManager>(app);
    manager->SetServices(ResourceImages::Get(), nullptr, nullptr);
    manager->ParseResourcesData(manifest.data(), manifest.size(), "bench.xml");
  }

  // The images nobody holds go, as the application's purge does each update.
  void Purge() {
    for (auto it = app->mSharedImageMap.begin(); it != app->mSharedImageMap.end();) {
      if (it->second.mRefCount == 0) {
        delete it->second.mImage;
        it = app->mSharedImageMap.erase(it);
      } else {
        ++it;
      }
    }
  }
};

Fixture& F() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

void BM_GroupFromPak(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) {
    if (!f.manager->LoadGroup("Sprites")) state.SkipWithError(f.manager->GetErrorText().c_str());
    state.PauseTiming();
    f.manager->UnloadGroup("Sprites");
    f.Purge();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_GroupFromPak)->Unit(benchmark::kMillisecond);

void BM_LibpngFloor(benchmark::State& state) {
  Fixture& f = F();
  std::vector<uint32_t> pixels(kSide * kSide);
  for (auto _ : state) {
    for (const std::string& data : f.files) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      png_image_begin_read_from_memory(&image, data.data(), data.size());
      image.format = PNG_FORMAT_BGRA;
      png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
      benchmark::DoNotOptimize(pixels.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_LibpngFloor)->Unit(benchmark::kMillisecond);

void BM_Paragraph(benchmark::State& state) {
  Fixture& f = F();
  static ImageFont* font = new ImageFont(f.app, std::string(KITE_SOURCE_DIR) + "/gamedata/data/fonts/main16.txt");
  std::wstring text;
  const std::wstring words[] = {L"river ", L"mill ", L"Tamberlow ", L"stone ", L"AV ", L"timber, ", L"planks. "};
  for (int i = 0; text.size() < 2000; ++i) text += words[i % 7];
  text.resize(2000);
  MemoryImage dest;
  dest.Create(800, 600);
  Graphics g(&dest);
  g.SetFont(font);
  g.SetColor(Color(250, 240, 200));
  for (auto _ : state) benchmark::DoNotOptimize(g.WriteWordWrapped(Rect(10, 10, 780, 580), text));
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_Paragraph)->Unit(benchmark::kMicrosecond);

// A label (200 x 40 at 100, 100, clipped to itself) showing a 1 MiB text, as a
// string-table entry may hold, drawn as the static text widget draws a frame:
// its height measured, then written word-wrapped. Argument 0: one word
// without a space (cut at the width, line after line); 1: words.
void BM_LongLabel(benchmark::State& state) {
  Fixture& f = F();
  static ImageFont* font = new ImageFont(f.app, std::string(KITE_SOURCE_DIR) + "/gamedata/data/fonts/main16.txt");
  std::wstring text;
  if (state.range(0) == 0) {
    text.assign(1 << 20, L'm');
  } else {
    const std::wstring words[] = {L"river ", L"mill ", L"Tamberlow ", L"stone ", L"AV ", L"timber, ", L"planks. "};
    for (int i = 0; text.size() < (1u << 20); ++i) text += words[i % 7];
    text.resize(1 << 20);
  }
  MemoryImage dest;
  dest.Create(800, 600);
  Graphics g(&dest);
  g.SetFont(font);
  g.SetColor(Color(250, 240, 200));
  g.Translate(100, 100);
  g.SetClipRect(Rect(0, 0, 200, 40));
  for (auto _ : state) {
    const int h = g.GetWordWrappedHeight(200, text, -1);
    benchmark::DoNotOptimize(g.WriteWordWrapped(Rect(0, (40 - h) / 2, 200, 0), text));
  }
  state.SetItemsProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_LongLabel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same kind of label as a widget, redrawn frame after frame (an
// animation over it keeps it dirty): a centred 200 x 40 static text widget
// with the sample font and its line spacing, holding a text of the
// argument's length in words. The first draw lays the text out; a redraw
// writes the lines in view.
void BM_LongLabelRedraw(benchmark::State& state) {
  Fixture& f = F();
  static ImageFont* font = new ImageFont(f.app, std::string(KITE_SOURCE_DIR) + "/gamedata/data/fonts/main16.txt");
  const size_t length = static_cast<size_t>(state.range(0));
  std::wstring text;
  const std::wstring words[] = {L"river ", L"mill ", L"Tamberlow ", L"stone ", L"AV ", L"timber, ", L"planks. "};
  for (int i = 0; text.size() < length; ++i) text += words[i % 7];
  text.resize(length);
  StaticWidget label;
  label.font = font;
  label.lineSpacing = font->GetLineSpacing();
  label.SetText(text);
  label.Resize(100, 100, 200, 40);
  MemoryImage dest;
  dest.Create(800, 600);
  auto draw = [&] {
    Graphics g(&dest);
    g.Translate(label.x, label.y);
    g.ClipRect(0, 0, label.width, label.height);
    label.Draw(&g);
  };
  draw();
  for (auto _ : state) draw();
}
BENCHMARK(BM_LongLabelRedraw)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
