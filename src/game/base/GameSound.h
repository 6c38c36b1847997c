// Short sounds of the game screens, played once by resource id through the
// application; an empty id plays nothing.
#pragma once

#include <string>

namespace Kite {

void PlayGameSound(const std::string& soundId);

}  // namespace Kite
