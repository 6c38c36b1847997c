// The six spells the player casts from the bonus slots, and the ripple that
// sets pieces wobbling ring by ring.
#include <vector>

#include "game/board/Mach3Field.h"
#include "util/Random.h"

namespace Kite {

bool Mach3Field::CastSpell(int32_t px, int32_t py, int32_t spell) {
  if (grid == nullptr) return false;
  GridPoint cell;
  // The pixel is mapped to a grid cell. The spell needs a piece there that is not busy, and an
  // unknown spell id returns false.
  grid->pixel_to_cell(cell, {px, py});
  CFieldElement* target = GetElement(cell);
  if (target == nullptr || target->IsBusy()) return false;
  switch (spell) {
    case SPELL_PICK: return CastPick(target);
    case SPELL_BOMB: return CastBomb(target);
    case SPELL_LIGHTNING: return CastLightning(target);
    case SPELL_NAPALM: return CastNapalm(target);
    case SPELL_COLOR_BOMB: return CastColorBomb(target);
    case SPELL_CHAIN_LIGHTNING: return CastChainLightning(target);
    default: return false;
  }
}

bool Mach3Field::CastPick(CFieldElement* target) {
  // The listener hears of the pick only when the hit succeeds.
  if (!HitElement(target)) return false;
  if (listener != nullptr) listener->OnSpell(0, SPELL_PICK, target);
  return true;
}

bool Mach3Field::CastBomb(CFieldElement* target) {
  if (target == nullptr || target->cell == nullptr || grid == nullptr) return false;
  // The listener is told before any hit. The target and each neighbour in every grid direction are
  // then hit, and the result is true even when nothing was hit.
  if (listener != nullptr) listener->OnSpell(0, SPELL_BOMB, target);
  const GridPoint c = target->cell->Pos();
  int32_t count = HitElement(target) ? 1 : 0;
  for (int32_t d = 0; d < grid->direction_count(); ++d)
    if (HitElement(NeighbourElement(c, d))) ++count;
  if (count > 0) NotifyGroupCollected(count);
  return true;
}

bool Mach3Field::CastLightning(CFieldElement* target) {
  if (target == nullptr || target->cell == nullptr || grid == nullptr) return false;
  if (listener != nullptr) listener->OnSpell(0, SPELL_LIGHTNING, target);
  GridPoint p = target->cell->Pos();
  GridPoint up, down;
  grid->up(up);
  grid->down(down);
  while (p.y >= 0) p += up;
  int32_t count = 0;
  for (p += down; p.y < Height(); p += down)
    if (HitElement(GetElement(p))) ++count;
  if (count > 0) NotifyGroupCollected(count);
  return true;
}

bool Mach3Field::CastNapalm(CFieldElement* target) {
  if (target == nullptr || target->cell == nullptr || grid == nullptr) return false;
  if (listener != nullptr) listener->OnSpell(0, SPELL_NAPALM, target);
  const GridPoint c = target->cell->Pos();
  GridPoint right, left;
  grid->right(right);
  grid->left(left);
  int32_t count = 0;
  auto strike = [&](const GridPoint& p) {
    CFieldElement* e = GetElement(p);
    if (!HitElement(e)) return;
    ++count;
    if (listener != nullptr) listener->OnSpell(1, SPELL_NAPALM, e);
  };
  // Strikes run right from the target, the target included, then left from its left neighbour,
  // covering the whole row. Each hit is also reported to the listener with phase 1.
  for (GridPoint p = c; p.x < Width(); p += right) strike(p);
  for (GridPoint p = c + left; p.x >= 0; p += left) strike(p);
  if (count > 0) NotifyGroupCollected(count);
  return true;
}

bool Mach3Field::CastColorBomb(CFieldElement* target) {
  if (target == nullptr) return false;
  if (listener != nullptr) listener->OnSpell(0, SPELL_COLOR_BOMB, target);
  const int32_t kind = target->kind;
  int32_t count = 0;
  ForEachElement([&](CFieldElement* e) {
    // Every piece of the target's kind is struck, the target itself included, except blocked
    // pieces.
    if (e->kind == kind && !e->IsBlocked() && HitElement(e)) ++count;
  });
  if (count > 0) NotifyGroupCollected(count);
  return true;
}

bool Mach3Field::CastChainLightning(CFieldElement* target) {
  if (target == nullptr) return false;
  std::vector<CFieldElement*> candidates{target};
  ForEachElement([&](CFieldElement* e) {
    if (e == target || e->IsBusy() || e->cell == nullptr) return;
    if (e->HasStateFlag(CFieldElement::FLAG_HELD | CFieldElement::FLAG_CHAINED)) return;
    // Candidates are the target plus every other piece that is not busy, held or chained and whose
    // cell layer is above 0.
    if (e->cell->layer > 0) candidates.push_back(e);
  });
  if (listener != nullptr) listener->OnSpell(0, SPELL_CHAIN_LIGHTNING, target);
  const int32_t strikes = std::min(static_cast<int32_t>(candidates.size()), kChainLightningStrikes);
  size_t current = 0;
  // The first strike is always the target; each later strike is a random remaining candidate, so
  // no piece is struck twice. Example: 3 candidates and a limit of 5 give 3 strikes, and the loop
  // breaks once the list is empty.
  for (int32_t i = 0; i < strikes; ++i) {
    CFieldElement* e = candidates[current];
    if (HitElement(e) && listener != nullptr) listener->OnSpell(1, SPELL_CHAIN_LIGHTNING, e);
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(current));
    if (candidates.empty()) break;
    current = static_cast<size_t>(RandInt(static_cast<uint32_t>(candidates.size())));
  }
  // The count is the number of strikes, whether or not each HitElement succeeded.
  NotifyGroupCollected(strikes);
  return true;
}

void Mach3Field::AddRippleSeed(CFieldElement* e) {
  // A removed piece is not used as a seed.
  if (e != nullptr && !e->IsRemoved()) rippleList.push_back(e);
}

bool Mach3Field::StartRipple() {
  if (rippleList.empty()) return false;
  // A new generation number means marks left by earlier ripples do not stop this one. The field
  // becomes the timer's listener, and the timer starts with kRippleStep.
  ++rippleGeneration;
  rippleTimer.listener = this;
  rippleTimer.start(kRippleStep);
  return true;
}

bool Mach3Field::RippleStep() {
  if (grid == nullptr) return false;
  // The current list is one ring. Only its first ring entries are expanded, and newly wobbled
  // neighbours are appended behind them. Example: one seed with four free neighbours gives a ring
  // of 1, then a ring of 4.
  const int32_t ring = rippleList.size();
  auto* node = rippleList.first_node();
  for (int32_t i = 0; i < ring && node != nullptr; ++i, node = node->next) {
    CFieldElement* p = node->payload;
    if (p->cell == nullptr) continue;
    const GridPoint c = p->cell->Pos();
    for (int32_t d = 0; d < grid->direction_count(); ++d) {
      CFieldElement* n = NeighbourElement(c, d);
      // The generation mark makes each neighbour wobble at most once per ripple.
      if (n == nullptr || n->IsBusy() || n->rippleGeneration == rippleGeneration) continue;
      n->Wobble();
      n->rippleGeneration = rippleGeneration;
      rippleList.push_back(n);
    }
  }
  // The processed ring is dropped. The result is true while a next ring remains.
  for (int32_t i = 0; i < ring && !rippleList.empty(); ++i) rippleList.pop_front();
  return !rippleList.empty();
}

}  // namespace Kite
