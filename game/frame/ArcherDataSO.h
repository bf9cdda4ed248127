#pragma once
// Stats shared by one tower's archers; rewritten from the tower's level.
#include "engine/content/Asset.h"

namespace tw::game {

class ArcherDataSO : public Asset {
  TW_ASSET(ArcherDataSO)
 public:
  TemplateRef arrow;  // the projectile
  float attackSpeed = 0;
  float damage = 0;
  float range = 0;
  void Reflect(Fields& f) override { f("arrow", arrow)("attackSpeed", attackSpeed)("damage", damage)("range", range); }
};

}  // namespace tw::game
