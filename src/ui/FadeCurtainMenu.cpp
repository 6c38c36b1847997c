/*
 * Runs a fade while CurtainMenu opens or closes: each update adds the frame time scaled by the
 * fraction to elapsed and turns it into the alpha of a rectangle filled over the widget. When
 * elapsed reaches duration the fade stops and posts an event to itself, which OnEvent turns into
 * OnClosed or OnOpened on a later dispatch.
 */
#include "ui/FadeCurtainMenu.h"

#include <algorithm>

#include "app/KiteAppBase.h"
#include "graphics/Graphics.h"

namespace Kite {

int32_t AppFrameTime() { return gApp != nullptr ? gApp->mFrameTime : 10; }

FadeCurtainMenu::FadeCurtainMenu() { kind = WIDGETKIND_FADECURTAIN; }

bool FadeCurtainMenu::Close() {
  elapsed = 0;
  running = true;
  return CurtainMenu::Close();
}

bool FadeCurtainMenu::Open() {
  elapsed = 0;
  running = true;
  return CurtainMenu::Open();
}

void FadeCurtainMenu::ComputeAlpha() {
  // Closing rises from 0 to 255 and opening falls back; with the 800 ms default, 400 ms elapsed
  // gives 127 closing and 128 opening, and a duration of 0 divides by 1.
  int64_t a = static_cast<int64_t>(elapsed) * 255 / std::max<uint32_t>(duration, 1);
  if (phase == PHASE_OPENING) a = 255 - a;
  color.alpha = static_cast<int32_t>(std::clamp<int64_t>(a, 0, 255));
}

void FadeCurtainMenu::UpdateF(float fraction) {
  CurtainMenu::UpdateF(fraction);
  if (!running) return;
  Invalidate();
  const float step = static_cast<float>(AppFrameTime()) * fraction;
  elapsed += step > 0 ? static_cast<uint32_t>(std::min(step, 1e9f)) : 0;
  if (elapsed >= duration) {
    elapsed = duration;
    running = false;
    ComputeAlpha();
    if (EventManager* events = EventManager::instance()) events->Post(this, this, 0, phase, 0);
  } else {
    ComputeAlpha();
  }
}

void FadeCurtainMenu::Draw(Graphics* g) {
  const Color saved = g->GetColor();
  g->SetColor(color);
  g->FillRect(0, 0, width, height);
  g->SetColor(saved);
}

void FadeCurtainMenu::OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t /*arg2*/) {
  if (sender != this || type != 0) return;
  if (arg1 == PHASE_CLOSING)
    OnClosed();
  else if (arg1 == PHASE_OPENING)
    OnOpened();
}

}  // namespace Kite
