// The day counter.
#include "campaign/GameController.h"

#include <limits>

namespace Kite {

int32_t GameController::ChangeDay() {
  // The day only grows; it stops at the end of the range rather than wrap.
  if (mDay < std::numeric_limits<int32_t>::max()) ++mDay;
  send(this, GameControllerListener::kDayPassed, mDay, 0);
  return mDay;
}

}  // namespace Kite
