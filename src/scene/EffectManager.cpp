#include "scene/EffectManager.h"

#include <algorithm>

#include "scene/EffectContainer.h"

namespace Kite {

namespace {

EffectWidget* AsWidget(INTRUSIVE::ilist_node_d<0>* node) { return static_cast<EffectWidget*>(node); }

}  // namespace

EffectManager::~EffectManager() {
  while (!mFree.empty()) {
    EffectWidget* w = AsWidget(mFree.next());
    w->unlink();
    delete w;
  }
  // Widgets still lent belong to their owners now.
  while (!mActive.empty()) {
    EffectWidget* w = AsWidget(mActive.next());
    w->unlink();
    w->effectManager = nullptr;
  }
  if (instance() == this) reset_instance();
}

int32_t EffectManager::Count(const INTRUSIVE::ilist_node_d<0>& list) {
  int32_t n = 0;
  for (auto* node = list.next(); node != &list; node = node->next()) ++n;
  return n;
}

void EffectManager::GrowPool(int32_t total) {
  int32_t have = GetFreeCount() + GetActiveCount();
  for (; have < total; ++have) mFree.push_back(new EffectWidget());
  mSize = std::max(mSize, have);
}

EffectWidget* EffectManager::AcquireEffect(const std::string& name, Widget* owner) {
  // Run out: twice what is lent, and never less than the pool has held.
  // Lent widgets deleted with their owners left it; counting only what is
  // lent, a pool whose widgets all went that way would lend nothing more.
  if (mFree.empty()) GrowPool(std::max(2 * GetActiveCount(), mSize));
  EffectContainer* table = EffectContainer::instance();
  const EffectDescription* d = table != nullptr ? table->Find(name) : nullptr;
  if (d == nullptr || mFree.empty()) return nullptr;
  table->LoadImages(name);
  EffectWidget* w = AsWidget(mFree.prev());
  mActive.push_back(w);
  w->Reset();  // a widget given back while still running keeps nothing of it
  w->ownerData = nullptr;  // nor what its earlier owner kept in it
  w->SetDescription(*d);
  w->effectManager = this;
  // A lent effect plays at a point of its owner and has no rectangle of its
  // own (its size stays 0 x 0): clipped to it, it would draw nothing.
  w->clips = false;
  if (owner != nullptr) owner->AddWidget(w);
  return w;
}

bool EffectManager::ReleaseEffect(EffectWidget* widget) {
  if (widget == nullptr) return false;
  if (widget->parent != nullptr) widget->parent->RemoveWidget(widget);
  widget->listener = nullptr;
  mFree.push_back(widget);
  return true;
}

EffectWidget* EffectManager::CreateEffect(const std::string& name, Widget* owner, float x, float y) {
  EffectWidget* w = AcquireEffect(name, owner);
  if (w == nullptr) return nullptr;
  w->description.x = x;
  w->description.y = y;
  w->Start();
  w->listener = dynamic_cast<EffectListener*>(owner);
  return w;
}

EffectWidget* EffectManager::CreateEffectAtPoint(const std::string& name, Widget* owner, int32_t x, int32_t y) {
  return CreateEffect(name, owner, static_cast<float>(x), static_cast<float>(y));
}

void EffectManager::OnEffectEvent(EffectWidget* widget, int32_t code, void*) {
  if (code == EffectEvent_Finished) ReleaseEffect(widget);
}

}  // namespace Kite
