#pragma once
// Shared set-up of the frame benches that put enemies on the shipped island.
#include <cstdlib>
#include <string>

#include "app/App.h"
#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "game/defence/NPCController.h"
#include "game/frame/NPCData.h"

namespace tw::bench {

// A headless session on a fresh save of its own.
inline app::Options FreshHeadlessOptions() {
  app::Options o;
  char dir[] = "/tmp/timberwatch-bench-XXXXXX";
  o.saveDir = mkdtemp(dir);
  o.headless = true;
  return o;
}

// Enemies that neither die nor deal damage, so the count holds for the whole run.
inline game::NPCData& UndyingEnemyStats() {
  static game::NPCData stats = [] {
    game::NPCData s;
    s.healthValue = 1e9f;
    s.damageValue = 0;
    s.walkSpeed = 3;
    return s;
  }();
  return stats;
}

// One enemy of tower 11 at `at`, walking at `target`.
inline game::NPCController* SpawnBenchEnemy(const Vec3& at, Transform& target) {
  GameObject* g = Instantiate(ContentDB::Current()->TemplateNamed("Enemy"), at, Quat(1, 0, 0, 0));
  auto* c = g->GetComponent<game::NPCController>();
  c->_npcDataSO = &UndyingEnemyStats();
  c->targetTowerID = 11;
  c->_targetTower.reset(&target);
  return c;
}

}  // namespace tw::bench
