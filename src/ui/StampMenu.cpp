/*
 * An overlay that fades a captured picture of a widget tree in or out. Capture paints the tree
 * once into an offscreen MemoryImage through its own Graphics, and Draw blits that image tinted
 * with an alpha taken from the fade animation. PlayIn and PlayOut start the animation, UpdateF
 * advances it by frame time, and on_event relays its start and stop to stampListener as events 0
 * and 1.
 */
#include "ui/StampMenu.h"

#include <algorithm>

#include "app/KiteAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "ui/FadeCurtainMenu.h"
#include "widgets/WidgetFlags.h"

namespace Kite {

namespace {
// 256 frames, so the current frame doubles as an alpha of 0..255.
constexpr uint32_t kFadeFrames = 256;
}

// Runs the widget's update with a tiny fraction before painting. The inner push and pop keep
// changes Draw makes to the graphics state out of the children, which are drawn under the parent's
// translation and clip.
void DrawWidgetTree(Widget* widget, Graphics* g) {
  widget->Update();
  widget->UpdateF(0.0000001f);
  widget->Invalidate();
  g->PushState();
  g->Translate(widget->x, widget->y);
  if (widget->clips) g->ClipRect(0, 0, widget->width, widget->height);
  g->PushState();
  widget->Draw(g);
  g->PopState();
  // The children as they are now; one that has left the list is not drawn.
  widget->ForEachChild([g](Widget* child) {
    if (child->visible) DrawWidgetTree(child, g);
  });
  g->PopState();
}

StampMenu::StampMenu() {
  translucent = true;
  fade.frameCount = kFadeFrames;
}

StampMenu::~StampMenu() {
  // The fade is detached from this before the stamp buffers are freed.
  fade.set_listener(nullptr);
  delete stampContext;
  delete stampImage;
}

bool StampMenu::Capture(Widget* widget) {
  if (widget == nullptr) return false;
  // The image is created once, sized to this menu at first capture (at least 1x1); later captures
  // reuse it.
  if (stampImage == nullptr) {
    stampImage = gApp != nullptr ? new MemoryImage(gApp) : new MemoryImage();
    stampImage->Create(std::max(width, 1), std::max(height, 1));
    stampContext = new Graphics(stampImage);
  }
  stampImage->Clear();
  // The translation starts at the origin, so the widget lands at its own x and y in the image.
  stampContext->mTransX = 0;
  stampContext->mTransY = 0;
  DrawWidgetTree(widget, stampContext);
  stampImage->BitsChanged();
  return true;
}

void StampMenu::Play(int32_t newMode) {
  // Looping is off, so the fade ends and produces the stop event.
  fade.duration = duration;
  mode = newMode;
  fade.set_listener(this);
  fade.set_loop(false);
  fade.start(duration);
}

void StampMenu::PlayIn() { Play(MODE_IN); }
void StampMenu::PlayOut() { Play(MODE_OUT); }

int32_t StampMenu::GetFadeValue() const {
  // For example frame 64 gives 191 when fading out and 64 otherwise; MODE_NONE counts as fading
  // in.
  const int32_t f = std::clamp<int32_t>(fade.currentFrame, 0, static_cast<int32_t>(kFadeFrames) - 1);
  return mode == MODE_OUT ? 255 - f : f;
}

void StampMenu::Draw(Graphics* g) {
  if (stampImage == nullptr) return;
  // White tinted with the fade alpha, then the colour and colourising are reset for whatever draws
  // next.
  g->SetColorizeImages(true);
  g->SetColor(Color(255, 255, 255, GetFadeValue()));
  g->DrawImage(stampImage, 0, 0);
  g->SetColor(Color::White);
  g->SetColorizeImages(false);
}

void StampMenu::UpdateF(float fraction) {
  MenuWidget::UpdateF(fraction);
  // The frame animation reports no steps of its own: each advance repaints.
  if (fade.is_running()) Invalidate();
  // The step is the frame time scaled by this update's fraction.
  fade.advance(static_cast<float>(AppFrameTime()) * fraction);
}

void StampMenu::on_event(int32_t code, ravk::time_process<float>* /*process*/) {
  switch (code) {
    case ravk::time_process<float>::EVENT_START:
      if (stampListener != nullptr) stampListener->OnStampEvent(this, 0);
      break;
    case ravk::time_process<float>::EVENT_STEP:
      Invalidate();
      break;
    case ravk::time_process<float>::EVENT_STOP:
      Invalidate();
      if (stampListener != nullptr) stampListener->OnStampEvent(this, 1);
      break;
    default:
      break;
  }
}

void StampMenu::GotFocus() {
  MenuWidget::GotFocus();
  // While the menu has focus it neither adds nor removes flags.
  flagsAdd = 0;
  flagsRemove = 0;
}

void StampMenu::LostFocus() {
  MenuWidget::LostFocus();
  // On losing focus it adds the mark-dirty flag and removes the update flag.
  flagsAdd = WIDGETFLAGS_MARK_DIRTY;
  flagsRemove = WIDGETFLAGS_UPDATE;
}

}  // namespace Kite
