#pragma once
// What the autoplayer sees: the task panel, the HUD counters, the backpack, where the task
// camera points, hints and buttons on the screen, and the objects on the island. It only reads.
// Components that a task leads to are found by their type name and read through their reflected
// fields, so the player keeps working whichever of the island's systems the build carries.
#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/Geometry.h"
#include "game/frame/Enums.h"

namespace tw {
class World;
class Button;
}  // namespace tw

namespace tw::game {
struct TaskDataNew;
class TaskManagerNew;
class CoinAddManager;
class NPCHealthManager;
class TutorialManager;
class TowerHealthManager;
class TowerDataSO;
}  // namespace tw::game

namespace tw::autoplay {

using game::ObjectOpenCloseType;
using game::QueryType;
using game::StoneType;
using game::UpgradeType;

constexpr int kStoneTypes = 13;  // StoneType members, not_ included

// The current task as the task panel shows it.
struct TaskView {
  bool chain = false;     // the scene has a task chain
  bool finished = false;  // every task claimed
  int level = 0;          // index of the current task
  int total = 0;
  const game::TaskDataNew* task = nullptr;  // the current task (none when finished)
  bool done = false;                        // done, waiting for its claim
  bool claimable = false;                   // the claim button is up and can be tapped
  ObjectRef<GameObject> claimButton;
  // How far the task has come, as its counter shows it (0 for kinds without a counter).
  int progress = 0;
};

// One cost line of a pad (build area, tower pad): what is still owed.
struct CostLine {
  StoneType type = StoneType::not_;
  int cost = 0;
  int paid = 0;
  int owed() const { return cost > paid ? cost - paid : 0; }
};

// A place the player pays at by standing in it.
struct Pad {
  ObjectRef<GameObject> object;
  std::string kind;       // component type: "BuildSomthing", "TowerUpgradeArea", ...
  bool open = false;      // its zone takes payments now (shown, collider on)
  Vec3 position{0};
  float radius = 1.5f;    // how close to stand
  std::vector<CostLine> lines;
  int owedTotal() const {
    int n = 0;
    for (const CostLine& l : lines) n += l.owed();
    return n;
  }
};

struct NodeView {
  ObjectRef<GameObject> object;
  StoneType type = StoneType::not_;
  bool grown = false;  // may be dug now
  Vec3 position{0};
  // The zone the player stands in to dig it (switched off while it regrows).
  WorldShape zone;
  bool hasZone = false;
};

struct PieceView {
  ObjectRef<GameObject> object;
  StoneType type = StoneType::not_;
  Vec3 position{0};
};

struct TowerView {
  int id = 0;
  int state = 0;
  int states = 0;
  float health = 0;
  float maxHealth = 0;  // at its current state
  int arrows = 0;
};

class Perception {
 public:
  explicit Perception(World& w);

  // Re-reads the screen and the island (cheap parts every call; the island scan when `full`).
  void Look(bool full);

  World& world() { return world_; }
  const TaskView& task() const { return task_; }
  int Count(StoneType t) const { return counts_[static_cast<size_t>(t)]; }
  const std::array<int, kStoneTypes>& counts() const { return counts_; }
  int packFill() const { return packFill_; }
  int packCapacity() const { return packCapacity_; }
  int packRoom() const { return packCapacity_ > packFill_ ? packCapacity_ - packFill_ : 0; }
  GameObject* player() const { return player_.get(); }
  Vec3 playerPosition() const;
  bool playerDead() const { return playerDead_; }
  float playerHealth() const { return playerHealth_; }
  // A hint panel is up and a tap closes it.
  bool hintWaitingForTap() const { return hintTap_; }
  // A hint panel is up that no tap closes (the opening, until its enemy falls).
  bool hintHeld() const { return hintHeld_; }
  int enemiesAlive() const { return static_cast<int>(enemyPositions_.size()); }
  const std::vector<Vec3>& enemyPositions() const { return enemyPositions_; }
  const std::vector<NodeView>& nodes() const { return nodes_; }
  const std::vector<PieceView>& pieces() const { return pieces_; }
  const std::vector<TowerView>& towers() const { return towers_; }
  // Objects on the island carrying a component of this type (active ones).
  std::vector<Component*> OfType(std::string_view type) const;
  // Whether the player holds a tool that digs this kind.
  bool CanDig(StoneType t) const;

  // The pad a task points at: the object's own pad component, or one on a parent or child.
  bool ReadPad(GameObject* g, Pad& out) const;
  // The button on the screen bound to this method (and argument, when given); none when no such
  // button is shown (`shownOnly`) or exists.
  GameObject* ButtonFor(std::string_view method, std::string_view argument = {}, bool shownOnly = true) const;
  // The object with a pad nearest the task camera's target.
  GameObject* TaskTarget() const;

 private:
  void LookTask();
  void LookHud();
  void LookIsland();

  World& world_;
  TaskView task_;
  std::array<int, kStoneTypes> counts_{};
  int packFill_ = 0, packCapacity_ = 0;
  ObjectRef<GameObject> player_;
  bool playerDead_ = false;
  float playerHealth_ = 0;
  bool hintTap_ = false, hintHeld_ = false;
  std::vector<ObjectRef<game::NPCHealthManager>> enemies_;
  ObjectRef<game::CoinAddManager> wallet_;
  ObjectRef<game::TutorialManager> tutorial_;
  bool tutorialLooked_ = false;
  std::vector<Vec3> enemyPositions_;
  std::vector<NodeView> nodes_;
  std::vector<PieceView> pieces_;
  std::vector<TowerView> towers_;
  std::vector<game::TowerDataSO*> towerData_;
  std::vector<ObjectRef<game::TowerHealthManager>> towerHealth_;
  bool scanned_ = false;
  mutable std::map<std::string, std::vector<ObjectRef<Component>>, std::less<>> byType_;
  mutable std::unordered_map<const char*, std::vector<ObjectRef<Component>>*> listOf_;
  std::vector<ObjectRef<Button>> buttons_;
  bool towersLooked_ = false;
};

// Where a zone is: the centre of the object's first trigger collider, and whether it is on.
bool ZoneCentre(const GameObject* g, Vec3& at, bool& enabled);
// The centre of the object's first trigger collider and its half sizes on the ground plane.
bool ZoneExtent(const GameObject* g, Vec3& at, float& halfMax, float* halfMin = nullptr);
// The bounds of the object's first trigger collider.
bool ZoneBounds(const GameObject* g, Aabb& out);
// Whether a point stands over the zone on the ground plane, its bounds grown by `grow`.
bool InZone(const GameObject* g, const Vec3& p, float grow);
// How near its centre the player walks to stand well inside a zone (clear of its edge).
float InsideReach(const GameObject* g);
// Whether the player's body standing at `feet` would overlap a fixed solid (a node, a wall);
// moving bodies do not count.
bool BodyBlocked(const Vec3& feet);
// Reads a reflected field as JSON; null when the component or field is missing.
Json FieldOf(Component* c, std::string_view field);
// The first component of that type name on the object, its parents, or its children.
Component* FindNear(GameObject* g, std::string_view type);

}  // namespace tw::autoplay
