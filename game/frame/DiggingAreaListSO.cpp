/*
 * Finds the resource list for a type and the closest node in it that can be dug now.
 */
#include "game/frame/DiggingAreaListSO.h"

#include "engine/content/Registry.h"

namespace tw::game {

TW_REGISTER_ASSET(DiggingAreaListSO);

DiggingObjectsList* DiggingAreaListSO::ListFor(StoneType type) {
  for (auto& l : levelDataList)
    if (l.diggingAreaType == type) return &l;
  return nullptr;
}

DiggingAreaData* DiggingAreaListSO::Nearest(StoneType type, const Vec3& from) {
  DiggingObjectsList* l = ListFor(type);
  if (!l) return nullptr;
  DiggingAreaData* best = nullptr;
  float bestDist = 0;
  for (auto& a : l->diggingAreaData) {
    Transform* t = a.diggingTransform.get();
    // Skips nodes that are not diggable or whose transform no longer resolves.
    if (!a.statue || !t) continue;
    float d = Distance(t->position(), from);
    // Strict comparison: of two nodes at distance 3, the earlier one stays.
    if (!best || d < bestDist) {
      best = &a;
      bestDist = d;
    }
  }
  return best;
}

}  // namespace tw::game
