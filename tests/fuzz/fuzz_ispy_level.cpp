// Reads arbitrary bytes as a hidden-object level file into a field made by
// the game's screen factory, then seeks its groups and plays it: the bytes
// after the first "<!--end-->" (or the input's last bytes) press where they
// say, ask for hints, count deliveries and retire emptied groups.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/ispy/ISpyField.h"
#include "resources/StringManager.h"
#include "screens/MyMenuFactory.h"
#include "util/Random.h"

namespace {

struct Setup {
  Setup() {
    auto* strings = new Kite::StringManager();
    strings->SetString("IDS_A", L"A");
    strings->SetString("IDS_B", L"B");
    strings->SetString("IDS_C", L"A");
    new Kite::MyMenuFactory();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kite;
  static Setup setup;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find("<!--end-->");
  const std::string level = input.substr(0, cut);
  const std::string play = cut == std::string::npos ? input.substr(size > 64 ? size - 64 : 0) : input.substr(cut);
  SeedRandom(size > 0 ? data[0] : 1);

  ISpyField field;
  field.LoadLevelFromMemory(level.data(), level.size(), "fuzz.xml");
  int32_t total = field.CountRemaining();
  field.ActivateGroups();
  for (size_t i = 0; i + 2 < play.size(); i += 3) {
    const auto a = static_cast<uint8_t>(play[i]), b = static_cast<uint8_t>(play[i + 1]);
    switch (static_cast<uint8_t>(play[i + 2]) % 4) {
      case 0: field.MouseDown(a * 2 - 50, b * 2 - 50, 0, 1); break;
      case 1: field.ShowHint(); break;
      case 2:
        for (ISpyGroup* group : std::vector<ISpyGroup*>(field.ActiveGroups())) {
          if (group->elements.empty() && group->remaining > 0) {
            field.DecrementRemaining(group);
            --total;
          }
          if (group->remaining == 0) field.RetireGroup(group);
        }
        field.ActivateGroups();
        break;
      default:
        for (Widget* child : field.children) child->UpdateF(static_cast<float>(a % 8));
        break;
    }
  }
  // Only deliveries count the objects down.
  if (field.CountRemaining() > total) __builtin_trap();
  field.UnloadResources();
  return 0;
}
