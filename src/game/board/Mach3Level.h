// Mach3Level: one match-3 level as its level file describes it: the rule set
// and cell shape, the board's map file, the number of plain colours, the
// level's resource, the images of the element kinds, the task, and two
// weighted lists (the emitter that injects special pieces into the refill
// once per period, and the activity bar's rewards).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "campaign/ItemMap.h"
#include "game/board/WeightedList.h"
#include "game/level/GameLevel.h"

namespace Kite {

class Mach3Level : public GameLevel {
 public:
  // Plain colours are the kinds 0 .. 14.
  static constexpr int32_t kMaxColorCount = 15;
  // The emitter period of a file whose emitter names none: never runs out.
  static constexpr int32_t kNoPeriod = 2147483647;
  static constexpr float kDefaultSpeed = 0.01f;

  Mach3Level() = default;

  void Reset() override;
  bool ReadChild(XMLParser& parser, XMLItem& item) override;
  void SetParam(const std::string& name, const std::string& value) override;

  // 0 chain rules, 1 swap rules, -1 none.
  int32_t GetGameType() const { return mGameType; }
  // 0 square, 1 rhombic, 2 hexagonal.
  int32_t GetCellType() const { return mCellType; }
  const std::string& GetMapName() const { return mMapName; }
  int32_t GetColorCount() const { return mColorCount; }
  int32_t GetResource() const { return mResource; }
  const std::map<int32_t, std::string>& GetElements() const { return mElements; }
  const ItemMap& GetTask() const { return mTask; }
  const WeightedList& GetEmitterList() const { return mEmitterList; }
  int32_t GetEmitterPeriod() const { return mEmitterPeriod; }
  const WeightedList& GetActivityList() const { return mActivityList; }
  float GetUpSpeed() const { return mUpSpeed; }
  float GetDownSpeed() const { return mDownSpeed; }

 private:
  bool ReadTask(XMLParser& parser, XMLItem& item);
  bool ReadElements(XMLParser& parser, XMLItem& item);
  bool ReadEmitter(XMLParser& parser, XMLItem& item);
  bool ReadActivityBar(XMLParser& parser, XMLItem& item);
  // Appends the "element" items up to the end of section; stops early at a
  // start element of another name. The result of a section reader.
  bool ReadWeightedElements(XMLParser& parser, XMLItem& item, const wchar_t* section, WeightedList& list);

  int32_t mGameType = -1;
  // Cell type, resource and the activity speeds are kept by Reset: a level
  // file that lacks them keeps those of the level read before. Before any
  // level they hold these values.
  int32_t mCellType = 0;
  std::string mMapName;
  int32_t mColorCount = 1;
  int32_t mResource = 0;
  std::map<int32_t, std::string> mElements;
  ItemMap mTask;
  WeightedList mEmitterList;
  int32_t mEmitterPeriod = 0;
  WeightedList mActivityList;
  float mUpSpeed = kDefaultSpeed;
  float mDownSpeed = kDefaultSpeed;
};

}  // namespace Kite
