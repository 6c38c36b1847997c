// Lends effect widgets from a pool so that screens can fire particle effects
// by name at a point of any widget; a finished effect is taken off its parent
// and goes back to the pool. The pool starts at 100 widgets, doubles when it
// runs out and never shrinks: a lent widget deleted with its owner (a screen
// freed while its effects play) is made again when the pool runs out.
#pragma once

#include <cstdint>
#include <string>

#include "scene/EffectWidget.h"
#include "util/IList.h"
#include "util/Singleton.h"

namespace Kite {

class EffectManager : public EffectListener, public tusm::singleton<EffectManager> {
 public:
  EffectManager() = default;
  ~EffectManager() override;

  void GrowPool(int32_t total);
  // A free widget holding the named description, added to the owner (when
  // given) but not started; null when the name is not in the table.
  EffectWidget* AcquireEffect(const std::string& name, Widget* owner);
  bool ReleaseEffect(EffectWidget* widget);
  // Acquired, placed at (x, y) of the owner and started; the owner hears its
  // events when it is an EffectListener.
  EffectWidget* CreateEffect(const std::string& name, Widget* owner, float x, float y);
  EffectWidget* CreateEffectAtPoint(const std::string& name, Widget* owner, int32_t x, int32_t y);
  void OnEffectEvent(EffectWidget* widget, int32_t code, void* argument) override;

  int32_t GetFreeCount() const { return Count(mFree); }
  int32_t GetActiveCount() const { return Count(mActive); }

 private:
  static int32_t Count(const INTRUSIVE::ilist_node_d<0>& list);

  INTRUSIVE::ilist_node_d<0> mFree;
  INTRUSIVE::ilist_node_d<0> mActive;  // in the order lent
  int32_t mSize = 0;                    // the most widgets the pool has held
};

}  // namespace Kite
