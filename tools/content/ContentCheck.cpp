#include "ContentCheck.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "app/GameApp.h"
#include "campaign/GameController.h"
#include "campaign/Prices.h"
#include "campaign/Town.h"
#include "game/balance/BalanceLevel.h"
#include "game/board/CBMach3Field.h"
#include "game/board/CMMach3Field.h"
#include "game/board/Mach3Level.h"
#include "game/ispy/ISpyField.h"
#include "game/mach3/Mach3Game.h"
#include "game/puzzle/PuzzleLevel.h"
#include "game/words/WordsField.h"
#include "game/words/WordsLevel.h"
#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/ImageLib.h"
#include "graphics/SysFont.h"
#include "platform/Clock.h"
#include "platform/Gdi.h"
#include "platform/MessageBox.h"
#include "platform/MusicDecode.h"
#include "platform/Present.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "resources/StringManager.h"
#include "resources/XMLParser.h"
#include "scene/AnimationWidget.h"
#include "scene/EffectContainer.h"
#include "scene/SceneAnimation.h"
#include "scene/SceneObject.h"
#include "scene/SceneSound.h"
#include "scene/SceneSprite.h"
#include "scene/SceneText.h"
#include "ui/EditExWidget.h"
#include "ui/ListViewItemWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/MenuController.h"
#include "ui/MenuExWidget.h"
#include "ui/MenuFactory.h"
#include "ui/MenuWidget.h"
#include "ui/StaticWidget.h"
#include "ui/TipWidget.h"
#include "util/Common.h"
#include "widgets/WidgetManager.h"

namespace Kite::content {

namespace fs = std::filesystem;

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

// The files below folder (relative to the working folder) with the
// extension, in order.
std::vector<std::string> Files(const std::string& folder, const std::string& extension) {
  std::vector<std::string> files;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == extension)
      files.push_back(entry.path().generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Narrow(const std::wstring& text) { return WStringToString(text); }

// What the game writes to standard error meanwhile, and the message boxes it
// shows (intercepted), as one text.
class Said {
 public:
  Said() {
    std::fflush(stderr);
    mFile = std::tmpfile();
    mSaved = dup(2);
    if (mFile != nullptr && mSaved >= 0) dup2(fileno(mFile), 2);
  }
  ~Said() { Stop(); }
  std::string Stop() {
    if (mSaved >= 0) {
      std::fflush(stderr);
      dup2(mSaved, 2);
      close(mSaved);
      mSaved = -1;
      if (mFile != nullptr) {
        std::rewind(mFile);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, mFile)) > 0;) mText.append(buffer, n);
        std::fclose(mFile);
        mFile = nullptr;
      }
      for (const platform::MessageBoxRecord& box : platform::TakeMessageBoxRecords())
        mText += "message box: " + box.text + "\n";
      while (!mText.empty() && (mText.back() == '\n' || mText.back() == ' ')) mText.pop_back();
    }
    return mText;
  }

 private:
  std::FILE* mFile = nullptr;
  int mSaved = -1;
  std::string mText;
};

// The characters a text writer draws of a text: colour escapes ("^RRGGBB?",
// "^oldclr^") take none, "^^" is one caret, line feeds break lines.
std::wstring DrawnCharacters(const std::wstring& text) {
  std::wstring drawn;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == L'^') {
      if (i + 1 < text.size() && text[i + 1] == L'^') {
        drawn += L'^';
        i += 2;
      } else {
        i += 8;
      }
      continue;
    }
    drawn += text[i];
    ++i;
  }
  return drawn;
}

// The words of a text as the word wrap breaks it.
std::vector<std::wstring> Words(const std::wstring& text) {
  std::vector<std::wstring> words;
  std::wstring word;
  for (wchar_t c : DrawnCharacters(text)) {
    if (c == L' ' || c == L'\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::string Quote(const std::wstring& text) {
  std::string s = platform::WideToUtf8(text);
  for (char& c : s)
    if (c == '\n') c = ' ';
  if (s.size() > 60) s = s.substr(0, 57) + "...";
  return "\"" + s + "\"";
}

class FreeTypeFaces {
 public:
  ~FreeTypeFaces() {
    for (auto& [file, face] : mFaces)
      if (face != nullptr) FT_Done_Face(face);
    if (mLibrary != nullptr) FT_Done_FreeType(mLibrary);
  }
  // Whether the face of the file has a glyph for c; true when the face
  // cannot be read (the system font then draws with fontconfig's choice).
  bool HasGlyph(const std::string& file, wchar_t c) {
    if (mLibrary == nullptr && FT_Init_FreeType(&mLibrary) != 0) return true;
    auto it = mFaces.find(file);
    if (it == mFaces.end()) {
      FT_Face face = nullptr;
      if (FT_New_Face(mLibrary, file.c_str(), 0, &face) != 0) face = nullptr;
      it = mFaces.emplace(file, face).first;
    }
    return it->second == nullptr || FT_Get_Char_Index(it->second, static_cast<FT_ULong>(c)) != 0;
  }

 private:
  FT_Library mLibrary = nullptr;
  std::map<std::string, FT_Face> mFaces;
};

// Whether the font draws something for c (a space: moves the pen).
bool HasGlyph(Font* font, wchar_t c, FreeTypeFaces& faces) {
  if (auto* image = dynamic_cast<ImageFont*>(font)) {
    if (image->mFontData == nullptr) return false;
    image->Prepare();
    const wchar_t mapped = image->mFontData->MapChar(c);
    if (mapped == 0) return false;
    for (const ActiveFontLayer& active : image->mActiveLayers) {
      const auto& chars = active.mBaseLayer->mChars;
      auto it = chars.find(mapped);
      if (it == chars.end()) continue;
      if (it->second.mWidth > 0 || (it->second.mImageRect.width > 0 && it->second.mImageRect.height > 0)) return true;
    }
    return false;
  }
  if (auto* sys = dynamic_cast<SysFont*>(font)) {
    const char* file = platform::GetFontFile(sys->mHFont);
    return file == nullptr || c == L' ' || faces.HasGlyph(file, c);
  }
  return true;
}

// What the content check looks at, with the game started on the folder.
class Checker {
 public:
  Checker(std::vector<Finding>& findings, Coverage& coverage) : mFindings(findings), mCoverage(coverage) {}

  void Add(const std::string& rule, const std::string& file, const std::string& message) {
    mFindings.push_back(Finding{rule, file, message});
  }

  bool Start(const std::string& dataFolder);
  void Stop();

  void CheckManifest();
  void CheckTables();
  void CheckReferences();
  void CheckScreens();
  void CheckScriptDialogs();
  void CheckScenes();
  void CheckLevels();

 private:
  // A widget's text: glyphs, and (with a box) its fit.
  struct TextBox {
    bool has = false;
    int wrapWidth = 0;
    int height = 0;
    int lineSpacing = -1;
    // Where a label puts its lines in the box: below the offset, centred
    // (0), at the foot (> 0) or at the top (< 0).
    bool placed = false;
    int offsetY = 0;
    int alignV = 0;
    bool onScreen = false;  // the box must lie on the screen
    Rect screenRect;
  };
  void CheckText(const std::string& file, const std::string& where, Font* font, const std::wstring& text,
                 const TextBox& box);
  void CheckWidgetTexts(const std::string& file, WidgetContainer* root, const std::string& path);
  // A phrase laid out in a word field: every word on one line.
  void CheckWordLines(const std::string& file, const std::string& where, const WordsField& field);
  // A match-3 level's task, as its file asks it and as the screen playing
  // it counts it: only what the screen shows the player's progress toward.
  void CheckMatch3Task(const std::string& file, const Mach3Game& game);
  // The starting pieces of a match-3 level's map on a board of its own.
  void CheckMatch3Start(const std::string& file, const Mach3Level& level);
  void CheckTipTexts(const std::string& file, MenuWidget* menu);
  // A dialog opened as the game or a script opens it with a query
  // ("text=IDS_..."): its texts.
  void CheckDialog(const std::string& file, const std::string& screen, const std::string& query);
  void CheckSceneObject(const std::string& file, SceneObject* object, const std::set<std::string>& groups);
  void CheckResourceId(const std::string& file, const std::string& where, const std::string& id,
                       const std::set<std::string>* groups);
  void CheckPathValue(const std::string& file, const std::string& where, const std::string& value);
  bool LoadsAsTune(const std::string& path);
  std::string FontNameOf(Font* font) const;

  std::vector<Finding>& mFindings;
  Coverage& mCoverage;
  GameApp* mApp = nullptr;
  ResourceManager* mResources = nullptr;
  MenuController* mMenus = nullptr;
  std::string mHome;
  fs::path mReturnTo;
  FreeTypeFaces mFaces;
  std::set<std::string> mDeclaredGroups;
  // The scene files and the screens whose descriptions name them.
  std::map<std::string, std::set<std::string>> mSceneScreens;
  std::set<std::string> mCheckedPaths;
};

bool Checker::Start(const std::string& dataFolder) {
  std::error_code ec;
  mReturnTo = fs::current_path(ec);
  if (!fs::is_directory(dataFolder, ec)) {
    Add("start", dataFolder, "no such folder");
    return false;
  }
  if (!fs::exists(fs::path(dataFolder) / "properties/resources.xml", ec)) {
    Add("start", dataFolder, "holds no properties/resources.xml: not a game's data folder");
    return false;
  }
  std::string pattern = (fs::temp_directory_path(ec) / "kitecheck-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    Add("start", dataFolder, "cannot make a scratch folder for the profiles");
    return false;
  }
  mHome = pattern;
  setenv("XDG_DATA_HOME", mHome.c_str(), 1);
  setenv("XDG_CONFIG_HOME", mHome.c_str(), 1);
  platform::SetHeadless(true);
  platform::ResetWindowSystem();
  platform::UseMemoryRegistry();
  platform::UseManualClock(true);
  platform::SetManualClock(100000);

  // What the game cannot start without ends it, as it ends the game, with
  // its message on standard error.
  mApp = new GameApp();
  mApp->mCmdLineParsed = true;
  mApp->mProgramFolder = fs::absolute(dataFolder, ec).string();
  mApp->mMuteOnLostFocus = false;
  mApp->mSingleInstance = false;
  mApp->Init();
  if (!mApp->mInitialized) {
    Add("start", dataFolder, "the game does not start on it");
    return false;
  }
  platform::InterceptMessageBoxes(true);
  mApp->mLoopRunning = true;
  mResources = mApp->mResourceManager;
  mMenus = MenuController::instance();
  return mResources != nullptr && mMenus != nullptr;
}

void Checker::Stop() {
  if (mApp != nullptr) {
    mApp->mLoopRunning = false;
    mApp->WaitForLoadingThread();
    delete mApp;
    mApp = nullptr;
  }
  std::error_code ec;
  if (!mReturnTo.empty()) fs::current_path(mReturnTo, ec);
  platform::TakeMessageBoxRecords();
  platform::InterceptMessageBoxes(false);
  platform::ResetWindowSystem();
  platform::UseManualClock(false);
  if (!mHome.empty()) fs::remove_all(mHome, ec);
}

std::string Checker::FontNameOf(Font* font) const {
  for (const auto& [id, record] : mResources->GetFontMap()) {
    const auto* res = static_cast<const ResourceManager::FontRes*>(record);
    if (res->mFont == font) return id;
  }
  return "its font";
}

// ---- references: what the data names

void Checker::CheckManifest() {
  for (const auto* map : {&mResources->GetImageMap(), &mResources->GetSoundMap(), &mResources->GetFontMap()})
    for (const auto& [id, record] : *map) mDeclaredGroups.insert(record->mGroup);
  for (const std::string& group : mDeclaredGroups) {
    Said said;
    const bool loaded = mResources->LoadGroup(group);
    const std::string text = said.Stop();
    if (!loaded)
      Add("references", "properties/resources.xml",
          "the group " + group + " does not load: " + mResources->GetErrorText() + (text.empty() ? "" : " (" + text + ")"));
  }
  for (const auto* map : {&mResources->GetImageMap(), &mResources->GetSoundMap(), &mResources->GetFontMap()}) {
    for (const auto& [id, record] : *map) {
      if (record->mFromProgram || record->IsLoaded()) continue;
      Add("references", "properties/resources.xml",
          id + " (group " + record->mGroup + ") does not load from " + record->mPath);
    }
  }
}

void Checker::CheckTables() {
  struct Table {
    const char* file;
    std::function<bool()> load;
  };
  const Table tables[] = {
      {"data/xml/prices.xml", [] { return Prices::instance()->Load("data/xml/prices.xml"); }},
      {"data/xml/town.xml", [] { return Town::instance()->Load(); }},
      {"data/xml/effects.xml", [] { return EffectContainer::instance()->Load("data/xml/effects.xml", ""); }},
  };
  for (const Table& table : tables) {
    Said said;
    const bool loaded = table.load();
    const std::string text = said.Stop();
    if (!loaded || !text.empty())
      Add("references", table.file,
          std::string(loaded ? "loads with a message" : "does not load") + (text.empty() ? "" : ": " + text));
  }
}

void Checker::CheckResourceId(const std::string& file, const std::string& where, const std::string& id,
                              const std::set<std::string>* groups) {
  const ResourceManager::ResMap* map = nullptr;
  const char* kind = "";
  if (id.rfind("IMAGE_", 0) == 0) {
    map = &mResources->GetImageMap();
    kind = "picture";
  } else if (id.rfind("SOUND_", 0) == 0) {
    map = &mResources->GetSoundMap();
    kind = "sound";
  } else if (id.rfind("FONT_", 0) == 0) {
    map = &mResources->GetFontMap();
    kind = "font";
  } else {
    return;
  }
  auto it = map->find(id);
  if (it == map->end()) {
    Add("references", file, where + " names the " + kind + " " + id + ", which the manifest does not declare");
    return;
  }
  if (groups == nullptr) return;
  const std::string& group = it->second->mGroup;
  if (groups->count(group) == 0) {
    std::string list;
    for (const std::string& g : *groups) list += (list.empty() ? "" : ", ") + g;
    Add("references", file,
        where + " names the " + kind + " " + id + " of the group " + group + ", which is not loaded where it shows (" +
            list + ")");
  }
}

bool Checker::LoadsAsTune(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(path, &bytes)) return false;
  const std::string ext = fs::path(path).extension().string();
  if (ext == ".ogg" || ext == ".wav" || ext == ".mp3") {
    platform::DecodedPcm pcm;
    return platform::DecodeSound(bytes.data(), bytes.size(), &pcm) && !pcm.bytes.empty();
  }
  platform::RenderedModule module;
  return platform::RenderModule(bytes.data(), bytes.size(), &module) && !module.pcm.bytes.empty();
}

void Checker::CheckPathValue(const std::string& file, const std::string& where, const std::string& value) {
  static const std::set<std::string> kExtensions = {".xml", ".lua", ".png", ".jpg", ".tga", ".gif", ".jp2", ".j2k",
                                                    ".ogg", ".wav", ".mp3", ".mod", ".it", ".xm", ".s3m", ".map"};
  if (value.find('/') == std::string::npos || value.find(' ') != std::string::npos) return;
  const std::string ext = fs::path(value).extension().string();
  if (kExtensions.count(ext) == 0) return;
  PakFileHandle* handle = PakFileOpen(value, "rb");
  if (handle == nullptr) {
    Add("references", file, where + " names the file " + value + ", which does not exist");
    return;
  }
  PakFileClose(handle);
  if (!mCheckedPaths.insert(value).second) return;
  ++mCoverage.files;
  static const std::set<std::string> kPictures = {".png", ".jpg", ".tga", ".gif", ".jp2", ".j2k"};
  static const std::set<std::string> kTunes = {".ogg", ".wav", ".mp3", ".mod", ".it", ".xm", ".s3m"};
  if (kPictures.count(ext) != 0) {
    std::unique_ptr<ImageLib::Image> image(ImageLib::LoadImageFile(value));
    if (image == nullptr || image->GetWidth() <= 0)
      Add("references", file, where + " names the picture " + value + ", which does not load");
  } else if (kTunes.count(ext) != 0 && !LoadsAsTune(value)) {
    Add("references", file, where + " names the tune " + value + ", which does not load");
  }
}

// Every attribute of the XML files and every string of the scripts that names
// a resource or a file.
void Checker::CheckReferences() {
  static const std::regex kId("(IMAGE|SOUND|FONT)_[A-Z0-9_]*[A-Z0-9]");
  static const std::regex kText("IDS_[A-Za-z0-9_]*[A-Za-z0-9]");
  StringManager* strings = StringManager::instance();
  const auto checkText = [&](const std::string& file, const std::string& where, const std::string& value) {
    if (std::regex_match(value, kText) && !strings->HasString(value))
      Add("references", file, where + " names the text " + value + ", which the string table lacks");
  };
  std::vector<std::string> xmlFiles = Files("data/screens", ".xml");
  for (const char* folder : {"data/scenes", "data/levels", "data/xml"})
    for (const std::string& f : Files(folder, ".xml")) xmlFiles.push_back(f);
  for (const std::string& file : xmlFiles) {
    XMLParser parser;
    if (!parser.OpenFile(file)) {
      Add("references", file, "cannot be opened");
      continue;
    }
    const bool isScreen = file.rfind("data/screens/", 0) == 0;
    XMLItem item;
    while (parser.NextItem(item)) {
      if (!item.IsStart()) continue;
      for (const auto& [wname, wvalue] : item.attributes) {
        const std::string name = Narrow(wname), value = Narrow(wvalue);
        const std::string where = "<" + Narrow(item.value) + " " + name + "=\"" + value + "\">";
        if (std::regex_match(value, kId)) CheckResourceId(file, where, value, nullptr);
        checkText(file, where, value);
        CheckPathValue(file, where, value);
        if (isScreen && value.size() > 4 && value.compare(value.size() - 4, 4, ".xml") == 0 &&
            name.find("Anim") != std::string::npos)
          mSceneScreens[value].insert(fs::path(file).stem().string());
      }
    }
    if (parser.HasError()) Add("references", file, "is not well-formed XML");
  }
  // Scripts: their string literals.
  static const std::regex kLiteral("\"([^\"\\\\\\n]*)\"|'([^'\\\\\\n]*)'");
  std::vector<std::string> scripts = Files("data", ".lua");
  for (const std::string& file : scripts) {
    const std::string source = Slurp(file);
    for (auto it = std::sregex_iterator(source.begin(), source.end(), kLiteral); it != std::sregex_iterator(); ++it) {
      const std::string value = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
      const std::string where = "the string \"" + value + "\"";
      if (std::regex_match(value, kId)) CheckResourceId(file, where, value, nullptr);
      checkText(file, where, value);
      CheckPathValue(file, where, value);
    }
  }
}

// ---- texts

void Checker::CheckText(const std::string& file, const std::string& where, Font* font, const std::wstring& text,
                        const TextBox& box) {
  if (text.empty()) return;
  ++mCoverage.texts;
  if (font == nullptr) {
    Add("glyphs", file, where + " shows " + Quote(text) + " without a font");
    return;
  }
  std::set<wchar_t> missing;
  for (wchar_t c : DrawnCharacters(text))
    if (c != L'\n' && !HasGlyph(font, c, mFaces)) missing.insert(c);
  if (!missing.empty()) {
    std::wstring list;
    for (wchar_t c : missing) list += std::wstring(list.empty() ? L"" : L" ") + L"'" + c + L"'";
    Add("glyphs", file,
        where + " shows " + Quote(text) + " in " + FontNameOf(font) + ", which has no glyph for " + platform::WideToUtf8(list));
  }
  if (!box.has) return;
  // A word wider than the box is cut into lines of its own: that is the
  // fault, not the height they then take.
  bool cut = false;
  for (const std::wstring& word : Words(text)) {
    const int w = font->StringWidth(word);
    if (w > box.wrapWidth) {
      cut = true;
      Add("text-fit", file,
          where + ": the word " + Quote(word) + " is " + std::to_string(w) + " px wide in " + FontNameOf(font) +
              ", its box only " + std::to_string(box.wrapWidth) + " px");
      break;
    }
  }
  Graphics scratch;  // measures only
  scratch.SetFont(font);
  // A line spacing of 0 writes every line on the first one.
  const int lineSpacing = box.lineSpacing == 0 ? -1 : box.lineSpacing;
  const int h = scratch.GetWordWrappedHeight(box.wrapWidth, text, lineSpacing);
  if (!cut && box.lineSpacing == 0 && h > scratch.GetWordWrappedHeight(box.wrapWidth, L"X", -1))
    Add("text-fit", file,
        where + ": " + Quote(text) + " takes more than one line in " + FontNameOf(font) +
            ", and its line spacing of 0 writes them over one another");
  if (!cut && box.placed && box.height > 0 && h <= box.height) {
    // The lines as the label places them (StaticWidget::Draw).
    int top = box.offsetY;
    if (box.alignV == 0) {
      const int diff = box.height - h;
      top += diff >= 0 ? diff / 2 : -((-diff + 1) / 2);
    } else if (box.alignV > 0) {
      top += box.height - h;
    }
    if (top < 0 || top + h > box.height)
      Add("text-fit", file,
          where + ": " + Quote(text) + " is written from " + std::to_string(top) + " to " + std::to_string(top + h) +
              " px down its box of " + std::to_string(box.height) + " px (its text offset and alignment)");
  }
  if (!cut && box.height > 0 && h > box.height)
    Add("text-fit", file,
        where + ": " + Quote(text) + " takes " + std::to_string(h) + " px in " + FontNameOf(font) + ", its box only " +
            std::to_string(box.height) + " px");
  if (box.onScreen) {
    const Rect& r = box.screenRect;
    if (r.x < 0 || r.y < 0 || int64_t{r.x} + r.width > kScreenWidth || int64_t{r.y} + r.height > kScreenHeight)
      Add("text-fit", file,
          where + ": its box (" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
              " x " + std::to_string(r.height) + ") reaches off the " + std::to_string(kScreenWidth) + " x " +
              std::to_string(kScreenHeight) + " screen");
  }
}

void Checker::CheckWidgetTexts(const std::string& file, WidgetContainer* root, const std::string& path) {
  for (Widget* child : root->children) {
    auto* widget = dynamic_cast<WidgetEx*>(child);
    if (widget == nullptr) continue;
    const std::string name = path + (path.empty() || path.back() == ' ' ? "" : "/") + widget->name;
    auto* label = dynamic_cast<StaticWidget*>(widget);
    if (label != nullptr && !label->text.empty()) {
      TextBox box;
      // A tip sizes itself to its text; a list's items scroll within it.
      if (dynamic_cast<TipWidget*>(widget) == nullptr) {
        box.has = true;
        box.wrapWidth = label->width - std::abs(label->textOffset.x);
        box.height = label->height;
        box.lineSpacing = label->lineSpacing;
        box.placed = true;
        box.offsetY = label->textOffset.y;
        box.alignV = label->textAlignV;
        box.onScreen = dynamic_cast<ListViewItemWidget*>(widget) == nullptr && widget->visible;
        const Point at = widget->GetAbsolutePos();
        box.screenRect = Rect(at.x, at.y, widget->width, widget->height);
      }
      CheckText(file, "the widget " + name, label->font, label->text, box);
    }
    // The look of a list's items (filled while the game runs): a count or a
    // short name in it falls inside the item.
    if (auto* list = dynamic_cast<ListViewWidget*>(widget); list != nullptr && list->itemFont != nullptr) {
      TextBox box;
      box.has = box.placed = true;
      box.wrapWidth = list->itemWidth - std::abs(list->itemTextOffset.x);
      box.height = list->itemHeight;
      box.lineSpacing = list->itemLineSpacing;
      box.offsetY = list->itemTextOffset.y;
      box.alignV = list->itemTextAlignV;
      CheckText(file, "the items of the list " + name, list->itemFont, L"x99", box);
    }
    if (auto* field = dynamic_cast<WordsField*>(widget)) {
      std::wstring letters;
      for (const auto& cell : field->cells)
        if (cell->character != 0 && cell->character != L' ') letters += cell->character;
      CheckText(file, "the word field " + name, field->font, letters, TextBox{});
      CheckWordLines(file, "the word field " + name, *field);
    }
    CheckWidgetTexts(file, widget, name);
  }
}

// The field starts a new line inside a word too long for the rest of its
// line, and breaks a word longer than a whole line; a player reads its pieces
// as words of their own.
void Checker::CheckWordLines(const std::string& file, const std::string& where, const WordsField& field) {
  for (const auto& [index, cells] : field.words) {
    std::wstring word;
    std::vector<std::wstring> pieces;
    int32_t top = 0;
    for (const WordsCell* cell : cells) {
      if (pieces.empty() || cell->top != top) pieces.emplace_back();
      top = cell->top;
      pieces.back() += cell->character;
      word += cell->character;
    }
    if (pieces.size() < 2) continue;
    std::string split;
    for (const std::wstring& piece : pieces) split += (split.empty() ? "" : " / ") + Quote(piece);
    Add("text-fit", file,
        where + " splits the word " + Quote(word) + " across lines (" + split + "), " +
            std::to_string(field.width) + " px wide in cells of " + std::to_string(WordsField::kCellWidth) + " px");
  }
}

// The tips of a screen's widgets ("InfoText" keys) in the fonts of the
// screen's tips, which show them as the pointer rests on the widget.
void Checker::CheckTipTexts(const std::string& file, MenuWidget* menu) {
  std::vector<TipWidget*> tips;
  std::vector<WidgetEx*> pointed;
  const std::function<void(WidgetContainer*)> walk = [&](WidgetContainer* root) {
    for (Widget* child : root->children) {
      auto* widget = dynamic_cast<WidgetEx*>(child);
      if (widget == nullptr) continue;
      if (auto* tip = dynamic_cast<TipWidget*>(widget); tip != nullptr && tip->font != nullptr) tips.push_back(tip);
      if (widget->IsUserAttr("InfoText")) pointed.push_back(widget);
      walk(widget);
    }
  };
  walk(menu);
  StringManager* strings = StringManager::instance();
  for (WidgetEx* widget : pointed) {
    const std::wstring& text = strings->GetString(widget->GetUserAttr("InfoText", ""));
    for (TipWidget* tip : tips)
      CheckText(file, "the tip of " + widget->name + " (in " + tip->name + ")", tip->font, text, TextBox{});
  }
}

void Checker::CheckScreens() {
  MenuFactory* factory = MenuFactory::instance();
  for (const std::string& file : Files("data/screens", ".xml")) {
    const std::string name = fs::path(file).stem().string();
    Said said;
    MenuWidget* menu = factory->CreateMenu(name);
    const std::string text = said.Stop();
    if (!text.empty()) Add("references", file, "the game says as it builds the screen: " + text);
    if (menu == nullptr) {
      Add("references", file, "the screen cannot be made");
      continue;
    }
    // A screen without a size of its own covers the window.
    if (menu->width == 0 || menu->height == 0) menu->Resize(0, 0, kScreenWidth, kScreenHeight);
    ++mCoverage.screens;
    CheckWidgetTexts(file, menu, "");
    CheckTipTexts(file, menu);
    factory->DestroyMenu(menu);
  }
}

// Dialogs that scripts open with texts of their own ("YesNoDialog?text=IDS_...",
// a key ending in ".." names every key that begins so): each opened as the
// script opens it, its texts checked.
void Checker::CheckScriptDialogs() {
  static const std::regex kRequest("\"([A-Za-z0-9_]+)\\?([^\"]*)\"(\\s*\\.\\.)?");
  StringManager* strings = StringManager::instance();
  MenuFactory* factory = MenuFactory::instance();
  if (strings == nullptr || factory == nullptr) return;
  for (const std::string& file : Files("data", ".lua")) {
    const std::string source = Slurp(file);
    for (auto it = std::sregex_iterator(source.begin(), source.end(), kRequest); it != std::sregex_iterator(); ++it) {
      const std::string screen = (*it)[1].str(), query = (*it)[2].str();
      const bool open = (*it)[3].matched;
      if (!fs::exists("data/screens/" + screen + ".xml") || query.find("IDS_") == std::string::npos) continue;
      // The query with its open end completed by each key it may become.
      std::vector<std::string> queries{query};
      if (open) {
        const size_t at = query.rfind('=');
        const std::string prefix = at == std::string::npos ? query : query.substr(at + 1);
        queries.clear();
        for (const auto& [key, value] : strings->GetAll())
          if (key.rfind(prefix, 0) == 0 && key.size() > prefix.size()) queries.push_back(query + key.substr(prefix.size()));
        if (queries.empty())
          Add("references", file, "\"" + screen + "?" + query + "\" .. names no key of the string table");
      }
      for (const std::string& q : queries) {
        // Every key the query names is in the string table.
        std::stringstream pairs(q);
        for (std::string pair; std::getline(pairs, pair, '&');) {
          const std::string value = pair.substr(pair.find('=') + 1);
          if (value.rfind("IDS_", 0) == 0 && !strings->HasString(value))
            Add("references", file, screen + "?" + q + " names the text " + value + ", which the string table lacks");
        }
        CheckDialog(file, screen, q);
      }
    }
  }
}

void Checker::CheckDialog(const std::string& file, const std::string& screen, const std::string& query) {
  MenuFactory* factory = MenuFactory::instance();
  Said said;
  MenuWidget* menu = factory->CreateMenu(screen);
  if (menu == nullptr) return;
  menu->ApplyQueryString(query);
  if (auto* scripted = dynamic_cast<MenuExWidget*>(menu))
    scripted->CallScript("OnActivate", "pi", static_cast<void*>(nullptr), 1);
  said.Stop();
  ++mCoverage.dialogs;
  CheckWidgetTexts(file, menu, screen + "?" + query + ": ");
  factory->DestroyMenu(menu);
}

// ---- scenes

void Checker::CheckSceneObject(const std::string& file, SceneObject* object, const std::set<std::string>& groups) {
  const std::string where = "the object \"" + object->mId + "\"";
  for (const auto& track : object->mAnimations) {
    if (track->GetKeyCount() == 0 || track->HasKey(0)) continue;
    const SceneObjectKey* first = track->GetFirstKey();
    Add("scene-keys", file,
        where + ", track \"" + track->id + "\": its first key is at frame " + std::to_string(first->frame) +
            "; the scene player plays no track without a key at frame 0");
  }
  if (auto* text = dynamic_cast<SceneText*>(object)) {
    if (!text->mFontName.empty()) CheckResourceId(file, where, text->mFontName, &groups);
    if (text->mFont == nullptr && !text->mFontName.empty() &&
        mResources->GetFontMap().count(text->mFontName) != 0)
      Add("references", file, where + ": its font " + text->mFontName + " does not load");
    TextBox box;
    const Quad& q = text->mQuad;
    const int w = static_cast<int>(q.corners[1].x - q.corners[0].x);
    const int h = static_cast<int>(q.corners[3].y - q.corners[0].y);
    if (w > 0) {
      box.has = true;
      box.wrapWidth = w;
      box.height = h;
      box.lineSpacing = text->mLineSpacing;
    }
    if (text->mFont != nullptr || !text->mFontName.empty()) CheckText(file, where, text->mFont, text->mFullText, box);
  } else if (auto* sprite = dynamic_cast<SceneSprite*>(object)) {
    if (!sprite->mTextureName.empty()) CheckResourceId(file, where, sprite->mTextureName, &groups);
  } else if (auto* sound = dynamic_cast<SceneSound*>(object)) {
    if (!sound->mSoundName.empty()) CheckResourceId(file, where, sound->mSoundName, &groups);
  }
  for (SceneObject* child = object->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    CheckSceneObject(file, child, groups);
}

void Checker::CheckScenes() {
  std::set<std::string> files;
  for (const std::string& f : Files("data/scenes", ".xml")) files.insert(f);
  for (const auto& [f, screens] : mSceneScreens)
    if (fs::exists(f)) files.insert(f);
  for (const std::string& file : files) {
    Said said;
    AnimationWidget scene;
    const bool loaded = scene.LoadAnimation(file);
    std::string text = said.Stop();
    if (!loaded) {
      Add("references", file, "the scene does not load" + (text.empty() ? "" : ": " + text));
      continue;
    }
    if (!text.empty()) Add("references", file, "the game says as it reads the scene: " + text);
    // Where its pictures, fonts and sounds may come from: its own group, the
    // groups loaded for the whole game, and the groups of the screens that
    // show it.
    std::set<std::string> groups = {"Init", "Sounds", "Common"};
    if (!scene.resourceGroup.empty()) {
      groups.insert(scene.resourceGroup);
      if (mDeclaredGroups.count(scene.resourceGroup) == 0)
        Add("references", file, "its resource group " + scene.resourceGroup + " is not declared in the manifest");
    }
    auto shown = mSceneScreens.find(file);
    if (shown != mSceneScreens.end()) groups.insert(shown->second.begin(), shown->second.end());
    scene.LoadResourceGroup();
    scene.ResolveResources();
    ++mCoverage.scenes;
    CheckSceneObject(file, &scene.GetRoot(), groups);
  }
}

// ---- levels

// What a result of the match-3 game counts (the index of a task item).
std::string Match3ResultName(int32_t id) {
  if (id >= 0 && id < 15) return "pieces of colour " + std::to_string(id);
  if (id == 15) return "unique pieces";
  if (id >= 16 && id < 23) return "bonus pieces of kind " + std::to_string(id);
  if (id >= 23 && id < 26) return "coin pieces worth " + std::to_string(id - 22);
  switch (id) {
    case Mach3Game::RESULT_RESOURCE_ID: return "the resource's item number";
    case Mach3Game::RESULT_LEFT_BOARD: return "pieces taken off the board";
    case Mach3Game::RESULT_RESOURCE: return "resource";
    case Mach3Game::RESULT_COINS: return "coins";
    case Mach3Game::RESULT_GROUPS: return "groups";
    case Mach3Game::RESULT_TIME: return "seconds of play";
    case Mach3Game::RESULT_BONUSES: return "bonus items won";
    default: return "nothing the game counts";
  }
}

// The match-3 screen shows one thing of a level's task: the resource under
// the cells (result 28), whose layers the cells show, whose level bar fills
// with what was collected against what is asked, with the count beside it.
// The coins label and the clock count up toward no number, and nothing shows
// the pieces, groups or bonus items the level took, so a task asking for
// those leaves the player guessing what the level still wants (and the level
// going on with its bar full). The game asks for every resource layer of the
// map, whatever count the file names; a map without any asks for nothing, and
// its level is won before the first move.
void Checker::CheckMatch3Task(const std::string& file, const Mach3Game& game) {
  for (const auto& [id, count] : game.level.GetTask()) {
    if (id == Mach3Game::RESULT_RESOURCE) continue;
    Add("task", file,
        "its task asks for item " + std::to_string(id) + " (" + Match3ResultName(id) + ") x " +
            std::to_string(count) +
            ", which the match-3 screen shows no progress toward: it shows the resource under the cells (item 28) "
            "on its level bar");
  }
  if (game.board == nullptr) return;
  const int32_t layers = ItemMapGet(game.task, Mach3Game::RESULT_RESOURCE);
  const int32_t named = ItemMapGet(game.level.GetTask(), Mach3Game::RESULT_RESOURCE);
  if (layers <= 0) {
    Add("task", file,
        "its map " + game.level.GetMapName() +
            " holds no resource layer: the level bar has nothing to count and the level is won before the first move");
  } else if (named != 0 && named != layers) {
    Add("task", file,
        "its task asks for " + std::to_string(named) + " of the resource (item 28), but the level bar counts the " +
            std::to_string(layers) + " resource layers of its map " + game.level.GetMapName());
  }
}

// The board of a rule set (0 chains, 1 swaps) and cell shape, as the game
// screen makes it; null for any other.
std::unique_ptr<Mach3Field> MakeBoard(int32_t gameType, int32_t cellType) {
  if (gameType == 1 && cellType == 0) return std::make_unique<CBQuadMach3Field>(nullptr);
  if (gameType == 1 && cellType == 1) return std::make_unique<CBRhombMach3Field>(nullptr);
  if (gameType == 1 && cellType == 2) return std::make_unique<CBHexMach3Field>(nullptr);
  if (gameType == 0 && cellType == 0) return std::make_unique<CMQuadMach3Field>(nullptr);
  if (gameType == 0 && cellType == 1) return std::make_unique<CMRhombMach3Field>(nullptr);
  if (gameType == 0 && cellType == 2) return std::make_unique<CMHexMach3Field>(nullptr);
  return nullptr;
}

std::string CellList(const std::vector<const CFieldCell*>& cells) {
  std::string out;
  for (const CFieldCell* c : cells)
    out += (out.empty() ? "" : " ") + ("(" + std::to_string(c->column) + "," + std::to_string(c->row) + ")");
  return out;
}

// A level starts on the pieces its map lays out; the board fills only the
// cells the map leaves empty, from its spawn points, when it first comes to
// rest. So the map's own pieces are what the player first sees: a run among
// them the swap rules clear before the first move (and the refill after it
// may go on clearing), and on a map that leaves no cell empty nothing is
// refilled, so pieces without a move leave the player none. The board is the
// game's own, of the level's rule set and cell shape, with its run scan and
// its move test. The finding is the map's, naming the level that plays it.
void Checker::CheckMatch3Start(const std::string& file, const Mach3Level& level) {
  std::unique_ptr<Mach3Field> board = MakeBoard(level.GetGameType(), level.GetCellType());
  const std::string mapFile = Mach3Game::kLevelFolder + level.GetMapName();
  if (board == nullptr || !board->LoadMap(mapFile)) return;  // said by the rule "levels"
  board->colorCount = level.GetColorCount();
  board->InitKindFlags();
  const std::string levelName = fs::path(file).filename().string();
  const std::string rules = level.GetGameType() == 1 ? "the swap rules" : "the chain rules";
  const char* shapes[] = {"square", "rhombic", "hexagonal"};
  const std::string how = rules + " on " + shapes[level.GetCellType()] + " cells, as " + levelName + " plays it";
  if (auto* swap = dynamic_cast<CBMach3Field*>(board.get()); swap != nullptr && swap->ScanMatches()) {
    for (int32_t g = 0; g < swap->GetGroupCount(); ++g) {
      std::vector<const CFieldCell*> cells;
      for (const CFieldElement* piece : swap->GetGroup(g)) cells.push_back(piece->cell);
      if (cells.empty()) continue;
      std::sort(cells.begin(), cells.end(), [](const CFieldCell* a, const CFieldCell* b) {
        return a->row != b->row ? a->row < b->row : a->column < b->column;
      });
      Add("start-pieces", mapFile,
          "its starting pieces stand in a run at the cells (column,row) " + CellList(cells) + " under " + how +
              ": the board clears it by itself before the player's first move");
    }
  }
  bool full = true;
  for (int32_t i = 0; i < board->CellCount(); ++i) {
    const CFieldCell& cell = board->Cells()[i];
    if (cell.IsReal() && cell.element == nullptr) full = false;
  }
  if (full && !board->HasMoves())
    Add("start-pieces", mapFile,
        "its starting pieces leave the player no move under " + how +
            ", and a board that leaves no cell empty is not refilled to give one");
}

void Checker::CheckLevels() {
  struct Kind {
    const char* folder;
    const char* screen;
    // Reads the level; its task's text key, which the game's task button
    // shows in "GameTaskMenu?text=<key>", when it has one.
    std::function<bool(const std::string&, std::string*)> load;
  };
  const Kind kinds[] = {
      {"mach3", "Mach3Game", [](const std::string& f, std::string*) { Mach3Level l; return l.Load(f); }},
      {"ispy", "ISpyGame",
       [](const std::string& f, std::string* task) {
         ISpyField l;
         const bool read = l.LoadLevel(f);
         *task = l.GetUserAttr("TaskText", "");
         return read;
       }},
      {"words", "WordsGame",
       [](const std::string& f, std::string* task) {
         WordsLevel l;
         const bool read = l.Load(f);
         *task = l.GetTask();
         return read;
       }},
      {"puzzle", "PuzzleGame",
       [](const std::string& f, std::string* task) {
         PuzzleLevel l;
         const bool read = l.Load(f);
         *task = l.task;
         return read;
       }},
      {"balance", "BalanceGame",
       [](const std::string& f, std::string* task) {
         BalanceLevel l;
         const bool read = l.Load(f);
         *task = l.task;
         return read;
       }},
  };
  for (const Kind& kind : kinds) {
    for (const std::string& file : Files(std::string("data/levels/") + kind.folder, ".xml")) {
      Said said;
      std::string task;
      const bool read = kind.load(file, &task);
      // Played in its game screen as the map starts it: the screen is shown
      // anew (shown already, with the level before, it would not start this
      // one). It is taken off the stack even when it is all the stack holds,
      // which the controller's own leave refuses (a level without a task
      // dialog over its screen would otherwise be looked at with the board
      // of the one before).
      GameController::instance()->SetLevelName(fs::path(file).filename().string());
      if (MenuWidget* shown = mMenus->FindMenu(kind.screen); shown != nullptr && mMenus->IsActive(kind.screen))
        mMenus->DeactivateNow(shown);
      mMenus->Activate(kind.screen, false, false);
      MenuWidget* game = mMenus->FindMenu(kind.screen);
      if (game != nullptr) {
        for (int i = 0; i < 3; ++i) {
          mApp->TryUpdate();
          mApp->mWidgetManager->UpdateFrameF(1.0f);
        }
      }
      const std::string text = said.Stop();
      if (!read) Add("levels", file, "its reader does not take it" + (text.empty() ? "" : ": " + text));
      else if (!text.empty()) Add("levels", file, "the game says as it plays the level: " + text);
      if (game == nullptr) {
        Add("levels", file, std::string("its screen ") + kind.screen + " cannot be made");
        continue;
      }
      ++mCoverage.levels;
      CheckWidgetTexts(file, game, std::string(kind.screen) + ": ");
      if (auto* match3 = dynamic_cast<Mach3Game*>(game); match3 != nullptr && read) {
        CheckMatch3Task(file, *match3);
        CheckMatch3Start(file, match3->level);
      }
      if (!task.empty()) {
        if (!StringManager::instance()->HasString(task))
          Add("references", file, "its task names the text " + task + ", which the string table lacks");
        CheckDialog(file, "GameTaskMenu", "text=" + task);
      }
    }
  }
}

}  // namespace

std::vector<Finding> CheckContent(const std::string& dataFolder, Coverage* coverage) {
  std::vector<Finding> findings;
  Coverage counted;
  {
    Checker checker(findings, counted);
    if (checker.Start(dataFolder)) {
      checker.CheckManifest();
      checker.CheckTables();
      checker.CheckReferences();
      checker.CheckScreens();
      checker.CheckScriptDialogs();
      checker.CheckScenes();
      checker.CheckLevels();
    }
    checker.Stop();
  }
  std::sort(findings.begin(), findings.end());
  findings.erase(std::unique(findings.begin(), findings.end()), findings.end());
  if (coverage != nullptr) *coverage = counted;
  return findings;
}

std::string FormatFinding(const Finding& finding) { return finding.file + ": " + finding.rule + ": " + finding.message; }

}  // namespace Kite::content
