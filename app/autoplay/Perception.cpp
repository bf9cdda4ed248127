/*
 * Turns the live world into plain values the autoplayer can decide from. Look refreshes the task
 * and HUD views on each call and rebuilds the island lists only on a full scan or the first time.
 * Those lists hold object references, so LookHud, OfType and ButtonFor re-check between scans that
 * an object still exists and is active. Pads and task targets are found on demand by component
 * type name, searching up the parents and then a few levels down, and pad costs are read through
 * reflected fields as JSON. The free zone helpers measure places by their first trigger collider.
 */
#include "app/autoplay/Perception.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/UI.h"
#include "game/defence/NPCHealthManager.h"
#include "game/defence/TowerHealthManager.h"
#include "game/frame/TowerDataSO.h"
#include "game/gathering/CoinAddManager.h"
#include "game/gathering/CollectableObject.h"
#include "game/gathering/StoneArea.h"
#include "game/player/PlayerHealthManager.h"
#include "game/player/PlayerMovement.h"
#include "game/presentation/TutorialManager.h"
#include "game/progression/TaskManagerNew.h"

namespace tw::autoplay {

using game::TaskDataNew;
using game::TaskManagerNew;

// The null result lets callers go straight to is_array() or is_object(): a missing component, a
// missing field and a field of the wrong shape all fail the same test.
Json FieldOf(Component* c, std::string_view field) {
  Json out;
  if (!c || !ReadField(*c, field, out)) return Json();
  return out;
}

namespace {

Component* OnObject(const GameObject* g, std::string_view type) {
  return g ? g->GetComponentByTypeName(type) : nullptr;
}

// Depth-first with the object itself included: depth 3 reaches the children's children's children.
// A deep match under an earlier child wins over a shallow one under a later child.
Component* InChildren(const GameObject* g, std::string_view type, int depth) {
  if (!g || depth < 0) return nullptr;
  if (Component* c = OnObject(g, type)) return c;
  for (auto& ch : g->children())
    if (Component* c = InChildren(ch.get(), type, depth - 1)) return c;
  return nullptr;
}

int AsInt(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<int>() : 0;
}

// Accepts the enum written as a name or as an integer; a missing key or any other JSON type gives
// not_.
StoneType AsStone(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) return StoneType::not_;
  StoneType t = StoneType::not_;
  if (it->is_string()) EnumFromString(it->get<std::string>(), t);
  else if (it->is_number_integer()) t = static_cast<StoneType>(it->get<int>());
  return t;
}

}  // namespace

// A switched-off trigger still counts and is reported through `enabled`. On false neither output
// is written, so callers set their defaults first, as ReadPad does with colliderOn.
bool ZoneCentre(const GameObject* g, Vec3& at, bool& enabled) {
  if (!g) return false;
  for (auto& c : g->components()) {
    auto* col = dynamic_cast<Collider*>(c.get());
    if (!col || !col->isTrigger) continue;
    const WorldShape& s = col->worldShape();
    // Shapes other than boxes are described by two points, and the centre is their midpoint: a at
    // height 0 and b at height 2 give height 1.
    at = s.kind == WorldShape::Kind::Box ? s.center : (s.a + s.b) * 0.5f;
    enabled = col->enabled();
    return true;
  }
  return false;
}

// Does not look at whether the collider is enabled, so a closed zone still has bounds, and InZone
// can answer for it.
bool ZoneBounds(const GameObject* g, Aabb& out) {
  if (!g) return false;
  for (auto& c : g->components()) {
    auto* col = dynamic_cast<Collider*>(c.get());
    if (!col || !col->isTrigger) continue;
    out = col->worldShape().bounds();
    return true;
  }
  return false;
}

// Sizes come from the world-axis bounds, not the shape's own axes. Bounds of 4 along x and 2 along
// z give halfMax 2 and halfMin 1; height plays no part.
bool ZoneExtent(const GameObject* g, Vec3& at, float& halfMax, float* halfMin) {
  Aabb b;
  if (ZoneBounds(g, b)) {
    at = (b.min + b.max) * 0.5f;
    float hx = (b.max.x - b.min.x) * 0.5f, hz = (b.max.z - b.min.z) * 0.5f;
    halfMax = std::max(hx, hz);
    if (halfMin) *halfMin = std::min(hx, hz);
    return true;
  }
  return false;
}

// Height is ignored, so a point far above or below the zone also counts. A negative `grow` shrinks
// the zone and asks for a point well inside it.
bool InZone(const GameObject* g, const Vec3& p, float grow) {
  Aabb b;
  if (!ZoneBounds(g, b)) return false;
  return p.x >= b.min.x - grow && p.x <= b.max.x + grow && p.z >= b.min.z - grow && p.z <= b.max.z + grow;
}

// The sphere spans heights 0.45 to 1.35 above the feet, which keeps level ground under the player
// from counting as an obstacle. Triggers are skipped because zones are meant to be walked into.
bool BodyBlocked(const Vec3& feet) {
  for (Collider* c : Physics::OverlapSphere(feet + Vec3(0, 0.9f, 0), 0.45f, kAllLayers, QueryTriggers::Ignore)) {
    GameObject* g = c->gameObject();
    if (!g->GetComponent<CharacterMover>() && !g->GetComponent<RigidBody>()) return true;
  }
  return false;
}

// Stays 0.8 inside the nearer edge but never asks for less than 0.5, which the walk could hardly
// meet. A halfMin of 2 gives 1.2; a halfMin of 1 would give 0.2 and is raised to 0.5. An object
// without a trigger also gets 0.5.
float InsideReach(const GameObject* g) {
  Vec3 at;
  float halfMax = 0, halfMin = 0;
  if (!ZoneExtent(g, at, halfMax, &halfMin)) return 0.5f;
  return std::max(0.5f, halfMin - 0.8f);
}

namespace {
// Component types the player pays or stands at, in the order a task target is looked for.
constexpr std::string_view kPadTypes[] = {"BuildSomthing", "TowerUpgradeArea"};
// Other places a task can point at, where the player stands to hand over or take.
constexpr std::string_view kZoneTypes[] = {"ArrowDropZone",   "ArrowCollectZone", "ArrowCreatorArea",    "ExchangeManagerNew",
                                           "ExchangeManager", "UpgradeAreaZone",  "SelItemZoneOpenClose", "Storage"};
}  // namespace

// The nearest match upwards wins over anything below, and only g's own subtree is searched
// downwards, not the parents' other children. A null g gives null.
Component* FindNear(GameObject* g, std::string_view type) {
  for (GameObject* p = g; p; p = p->transform().parent() ? p->transform().parent()->gameObject() : nullptr)
    if (Component* c = OnObject(p, type)) return c;
  return InChildren(g, type, 3);
}

Perception::Perception(World& w) : world_(w) {}

// Gives the origin when there is no player, which looks like a real position; test player() where
// the difference matters.
Vec3 Perception::playerPosition() const {
  GameObject* p = player_.get();
  return p ? p->transform().position() : Vec3(0);
}

std::vector<Component*> Perception::OfType(std::string_view type) const {
  // The places the bot looks for by type are kept from the last island scan (once a second);
  // what is active is checked on every call.
  auto it = byType_.find(type);
  if (it == byType_.end()) {
    // A type asked for the first time: found now, and from then on in the scan's single pass.
    std::vector<ObjectRef<Component>> found;
    // Inactive components are collected too, so an object switched on between two scans is
    // returned by the next call without waiting for a scan.
    for (Component* c : world_.FindObjectsOfType<Component>(true))
      if (type == c->TypeName()) found.emplace_back(c);
    it = byType_.emplace(std::string(type), std::move(found)).first;
    listOf_.clear();  // names seen before may belong to the new list
  }
  std::vector<Component*> out;
  for (const ObjectRef<Component>& r : it->second)
    if (Component* c = r.get(); c && c->gameObject()->activeInHierarchy()) out.push_back(c);
  return out;
}

// The HUD is read before the scan, so enemies and towers found by a scan reach enemyPositions()
// and towers() on the following Look.
void Perception::Look(bool full) {
  LookTask();
  LookHud();
  if (full || !scanned_) LookIsland();
}

void Perception::LookTask() {
  // Starting from an empty view keeps the previous task's button and progress from lingering when
  // the manager or the task is gone.
  task_ = TaskView{};
  TaskManagerNew* m = TaskManagerNew::instance.get();
  if (!m) return;
  task_.chain = true;
  task_.total = static_cast<int>(m->TaskDataList.size());
  task_.level = m->currentIndex();
  task_.finished = m->finished();
  task_.task = m->currentTaskDataNew;
  if (!task_.task) return;
  const TaskDataNew& t = *task_.task;
  task_.done = t.statue;
  if (Button* b = m->_taskSkipButton.get()) {
    task_.claimButton.reset(b->gameObject());
    task_.claimable = m->claimShowing() && b->interactable && b->gameObject()->activeInHierarchy();
  }
  switch (t.queryType) {
    case QueryType::Count:
    case QueryType::dropCount:
    case QueryType::EatFamily: task_.progress = t.counterTaskValue.counter; break;
    case QueryType::KillNPC: task_.progress = t.killNPCTaskValue.killedNPCCount; break;
    case QueryType::Exchange: task_.progress = t.exchangeTaskValue.exchangeValue; break;
    default: break;
  }
}

// The player and wallet are searched for again on each call until found. Counters are zeroed
// first, so without a wallet the bot sees empty counts and no room in the pack.
void Perception::LookHud() {
  if (!player_) player_.reset(world_.FindWithTag("Player"));
  counts_.fill(0);
  packFill_ = packCapacity_ = 0;
  if (!wallet_) wallet_.reset(world_.FindObjectOfType<game::CoinAddManager>());
  if (auto* wallet = wallet_.get()) {
    // Starts at 1: slot 0 is no resource and keeps its zero.
    for (int i = 1; i < kStoneTypes; ++i) counts_[static_cast<size_t>(i)] = wallet->CoinCount(static_cast<StoneType>(i));
    packFill_ = wallet->PackFill();
    packCapacity_ = wallet->PackCapacity();
  }
  playerDead_ = false;
  playerHealth_ = 0;
  if (GameObject* p = player_.get()) {
    if (auto* pm = p->GetComponent<game::PlayerMovement>()) playerDead_ = pm->_isDead;
    if (auto* h = p->GetComponent<game::PlayerHealthManager>()) playerHealth_ = h->_currentHealth;
  }
  hintTap_ = hintHeld_ = false;
  // Searched for once only, found or not, so a scene without a tutorial does not cost a world
  // search on every call.
  if (!tutorial_ && !tutorialLooked_) {
    tutorial_.reset(world_.FindObjectOfType<game::TutorialManager>());
    tutorialLooked_ = true;
  }
  if (auto* tm = tutorial_.get(); tm && tm->enabled() && tm->gameObject()->activeInHierarchy()) {
    GameObject* panel = tm->_textPanelUI.get();
    // A visible panel sets exactly one of the two flags, depending on whether it can be skipped
    // now.
    if (panel && panel->activeInHierarchy()) (tm->_canSkip ? hintTap_ : hintHeld_) = true;
  }
  enemyPositions_.clear();
  // Enemies that died or were switched off drop out here on each call, while new ones join only at
  // a scan. erase() already returns the next element, so only the kept branch advances.
  for (auto it = enemies_.begin(); it != enemies_.end();) {
    game::NPCHealthManager* npc = it->get();
    if (!npc || npc->_isDead || !npc->gameObject()->activeInHierarchy()) {
      it = enemies_.erase(it);
      continue;
    }
    enemyPositions_.push_back(npc->transform()->position());
    ++it;
  }
  towers_.clear();
  for (const game::TowerDataSO* t : towerData_) {
    // Health starts from the tower's data asset and is replaced below when a health bar for the
    // same asset exists.
    TowerView v{t->towerID, t->towerState, static_cast<int>(t->towerStatesList.size()), t->towerCurrentHP, 0,
                t->mainTowerCurrentArrowCount};
    // The state indexes the list of states, so with 3 states only 0 to 2 have a maximum; any other
    // state leaves maxHealth at 0.
    if (t->towerState >= 0 && t->towerState < v.states) v.maxHealth = t->towerStatesList[static_cast<size_t>(t->towerState)].towerMaxHealth;
    // The health bar's own count, where the tower has one.
    for (const auto& h : towerHealth_)
      if (h && h->_mainTowerDataSO == t) v.health = h->currnetHealth;
    towers_.push_back(v);
  }
}

void Perception::LookIsland() {
  scanned_ = true;
  // One pass over the island fills every type the bot has asked for.
  // A type's name is one static text: its address says which list a component goes to.
  for (auto& [name, found] : byType_) found.clear();
  // The lists were emptied but their map entries kept: listOf_ holds pointers to these vectors,
  // and std::map does not move its values when others are added.
  if (!byType_.empty())
    for (Component* c : world_.FindObjectsOfType<Component>(true)) {
      const char* name = c->TypeName();
      auto at = listOf_.find(name);
      if (at == listOf_.end()) {
        auto it = byType_.find(std::string_view(name));
        // A null entry records that nobody asked for this type, so later components of it skip the
        // text lookup as well.
        at = listOf_.emplace(name, it == byType_.end() ? nullptr : &it->second).first;
      }
      if (at->second) at->second->emplace_back(c);
    }
  buttons_.clear();
  // Hidden buttons are kept too, since ButtonFor can be asked for buttons that are not shown.
  for (Button* b : world_.FindObjectsOfType<Button>(true)) buttons_.emplace_back(b);
  nodes_.clear();
  pieces_.clear();
  enemies_.clear();
  for (auto* npc : world_.FindObjectsOfType<game::NPCHealthManager>())
    if (!npc->_isDead) enemies_.emplace_back(npc);
  for (auto* n : world_.FindObjectsOfType<game::StoneArea>()) {
    // Disabled nodes are left out altogether, while a node that cannot be dug yet stays in the
    // list with `grown` false.
    if (!n->_enable) continue;
    NodeView v;
    v.object.reset(n->gameObject());
    v.type = n->stoneType;
    v.grown = n->_canDigging;
    v.position = n->transform()->position();
    if (Collider* zone = n->_mainCol.get()) {
      v.zone = zone->worldShape();
      v.hasZone = true;
    }
    nodes_.push_back(v);
  }
  for (auto* c : world_.FindObjectsOfType<game::CollectableObject>()) {
    // A piece already queued for destruction can still be found in the world, but walking to it
    // would be wasted.
    if (c->_inAction || c->_farmerCoin || c->gameObject()->destroyQueued()) continue;
    pieces_.push_back(PieceView{ObjectRef<GameObject>(c->gameObject()), c->_stoneType, c->transform()->position()});
  }
  towerHealth_.clear();
  for (auto* h : world_.FindObjectsOfType<game::TowerHealthManager>()) towerHealth_.emplace_back(h);
  // Towers are data assets the towers' components point at (inactive ones included: looked up once).
  if (!towersLooked_) {
    towersLooked_ = true;
    std::vector<std::string> seen;
    for (Component* c : world_.FindObjectsOfType<Component>(true)) {
      // Components name their tower under one of two fields; a component with neither yields null
      // JSON and is skipped.
      Json ref = FieldOf(c, "_towerDataSO");
      if (!ref.is_object()) ref = FieldOf(c, "_mainTowerDataSO");
      if (!ref.is_object() || !ref.contains("asset") || !ref["asset"].is_string()) continue;
      std::string name = ref["asset"].get<std::string>();
      // Several components can point at the same tower, which must appear only once in towers().
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      if (ContentDB* db = ContentDB::Current())
        if (auto* t = dynamic_cast<game::TowerDataSO*>(db->FindAsset(name))) towerData_.push_back(t);
    }
    // Sorting by id makes the order of towers() independent of the order in which the world lists
    // its components.
    std::sort(towerData_.begin(), towerData_.end(),
              [](const game::TowerDataSO* a, const game::TowerDataSO* b) { return a->towerID < b->towerID; });
  }
}

bool Perception::CanDig(StoneType t) const {
  GameObject* p = player_.get();
  auto* pm = p ? p->GetComponent<game::PlayerMovement>() : nullptr;
  if (!pm) return false;
  for (const auto& w : pm->weaponList)
    if (w.diggingObjectType == t) return true;
  return false;
}

// On false `out` is left as an empty pad. The types are tried in turn over the whole
// neighbourhood, so a BuildSomthing on a parent wins over a TowerUpgradeArea on g itself.
bool Perception::ReadPad(GameObject* g, Pad& out) const {
  out = Pad{};
  Component* c = nullptr;
  for (std::string_view type : kPadTypes)
    if ((c = FindNear(g, type))) break;
  if (!c) return false;
  GameObject* o = c->gameObject();
  out.object.reset(o);
  out.kind = c->TypeName();
  out.position = o->transform().position();
  bool colliderOn = false;
  Vec3 centre;
  // The trigger may sit away from the object's origin, and the player has to stand in the trigger,
  // so its centre takes precedence.
  if (ZoneCentre(o, centre, colliderOn)) out.position = centre;
  out.radius = InsideReach(o);
  out.open = o->activeInHierarchy() && colliderOn;
  Json cost = FieldOf(c, "BuildAreaCost");
  if (out.kind == "BuildSomthing") {
    // A flat list with one entry per resource: areaCost 50 with dropedCount 20 leaves 30 owed.
    if (cost.is_array())
      for (const Json& l : cost) out.lines.push_back(CostLine{AsStone(l, "stoneType"), AsInt(l, "areaCost"), AsInt(l, "dropedCount")});
  } else if (out.kind == "TowerUpgradeArea") {
    // One row of costs per tower state; the row of the tower's current state is owed.
    int state = 0;
    // If the tower's asset cannot be resolved, the state stays 0 and the first row is used.
    Json ref = FieldOf(c, "_towerDataSO");
    ContentDB* db = ContentDB::Current();
    if (db && ref.is_object() && ref.contains("asset") && ref["asset"].is_string())
      if (auto* td = dynamic_cast<game::TowerDataSO*>(db->FindAsset(ref["asset"].get<std::string>()))) state = td->towerState;
    // What is paid shows on the pad's counters ("12/25"), kept in `_dropedMoney`; a paid line is
    // marked paid and takes nothing more.
    Json paid = FieldOf(c, "_dropedMoney");
    // A state beyond the last row leaves the pad without lines, so owedTotal() is 0.
    if (cost.is_array() && state >= 0 && state < static_cast<int>(cost.size())) {
      size_t k = 0;
      for (const Json& l : cost[static_cast<size_t>(state)].value("upgradeValues", Json::array())) {
        CostLine line{AsStone(l, "stoneType"), AsInt(l, "areaCost"), 0};
        // Counters match cost lines by position, which is why k advances for each line, paid or
        // not.
        if (paid.is_array() && k < paid.size() && paid[k].is_number()) line.paid = paid[k].get<int>();
        // With cost 25 and a counter of 12, a line marked paid is raised to 25 and owes 0; the
        // maximum keeps a counter that is already higher.
        if (l.value("statue", false)) line.paid = std::max(line.paid, line.cost);
        out.lines.push_back(line);
        ++k;
      }
    }
  }
  return true;
}

// The first match in scan order is returned. The list dates from the last scan, but whether a
// button is shown is checked now.
GameObject* Perception::ButtonFor(std::string_view method, std::string_view argument, bool shownOnly) const {
  for (const ObjectRef<Button>& ref : buttons_) {
    Button* b = ref.get();
    if (!b || (shownOnly && !b->gameObject()->activeInHierarchy())) continue;
    for (const UICall& call : b->onClick.calls) {
      if (call.method != method) continue;
      // An empty argument accepts any call of the method; a given one matches only a call whose
      // argument is that same string.
      if (!argument.empty() && !(call.argument.is_string() && call.argument.get<std::string>() == argument)) continue;
      return b->gameObject();
    }
  }
  return nullptr;
}

GameObject* Perception::TaskTarget() const {
  const TaskDataNew* t = task_.task;
  if (!t) return nullptr;
  // An open-object task names its object directly, so the camera is not needed.
  if (t->queryType == QueryType::OpenObj && t->openObjectTaskValue.openObject) return t->openObjectTaskValue.openObject.get();
  Transform* cam = t->taskCamPosition.get();
  if (!cam) return nullptr;
  // The camera's own object first, then its parents, then what lies below it.
  GameObject* at0 = cam->gameObject();
  // The nearest ancestor carrying any known type wins; pad types come before zone types only on
  // the same object.
  for (GameObject* p = at0; p; p = p->transform().parent() ? p->transform().parent()->gameObject() : nullptr) {
    for (std::string_view type : kPadTypes)
      if (OnObject(p, type)) return p;
    for (std::string_view type : kZoneTypes)
      if (OnObject(p, type)) return p;
  }
  // Below the camera the type order decides instead: a pad three levels down is preferred to a
  // zone one level down.
  for (std::string_view type : kPadTypes)
    if (Component* c = InChildren(at0, type, 3)) return c->gameObject();
  for (std::string_view type : kZoneTypes)
    if (Component* c = InChildren(at0, type, 3)) return c->gameObject();
  // Else the place of that kind nearest the camera's target.
  Vec3 at = cam->position();
  GameObject* best = nullptr;
  // Places 8 or more units away are not considered, and the limit shrinks to each closer match.
  float bd = 8.0f;
  for (Component* c : world_.FindObjectsOfType<Component>()) {
    bool zone = false;
    for (std::string_view type : kZoneTypes) zone = zone || type == c->TypeName();
    for (std::string_view type : kPadTypes) zone = zone || type == c->TypeName();
    if (!zone) continue;
    float d = glm::length(c->transform()->position() - at);
    if (d < bd) bd = d, best = c->gameObject();
  }
  // With nothing nearby the camera's own object is returned, so a task with a camera always has
  // somewhere to walk to.
  return best ? best : cam->gameObject();
}

}  // namespace tw::autoplay
