#include "app/autoplay/Bot.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/ui/UI.h"
#include "game/frame/EventManager.h"
#include "engine/content/Content.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/TowerDataSO.h"
#include "game/production/GoldExchangeManager.h"
#include "game/progression/TaskManagerNew.h"
#include "game/progression/UpgradeManagerNew.h"

namespace tw::autoplay {

using game::EventManager;
using game::SoundType;
using game::TaskDataNew;

namespace {

float Flat(const Vec3& a, const Vec3& b) {
  Vec3 d = b - a;
  d.y = 0;
  return glm::length(d);
}

std::string NameOf(StoneType t) { return game::Name(t); }

std::string ObjectName(const GameObject* g) { return g ? g->name : std::string("(none)"); }

// How close the player gets to the spot he digs a node from, and to a piece to take it.
constexpr float kSpotReach = 0.3f;
constexpr float kPieceReach = 0.45f;
// The player's body: a dig spot keeps this far out of every other node's zone, so that no
// neighbour's zone edge keeps taking and dropping the player's target.
constexpr float kBodyClearance = 0.75f;
// Loose pieces this near are picked up on the way, whatever the goal.
constexpr float kPickupOnTheWay = 5.0f;
// A walk to one target that has not arrived in this long is given up (twice as long for a place).
constexpr float kGiveUpSeconds = 20.0f;
// Enemies this near are fought where the player stands.
constexpr float kFightRange = 3.5f;
// A tower under attack is supplied once it holds this few arrows, with loads this large, until it
// holds more than kDefendUntil: making a load takes a minute or so, and a small one buys little.
constexpr int kDefendBelow = 5;
constexpr int kDefendUntil = 15;
constexpr int kDefendLoad = 30;
// A piece this near a standing node lies inside it: out of reach until the node breaks.
constexpr float kInsideNode = 1.2f;

bool InsideStandingNode(const Perception& see, const Vec3& p) {
  for (const NodeView& n : see.nodes())
    if (n.grown && Flat(n.position, p) < kInsideNode) return true;
  return false;
}

}  // namespace

// Observes the happenings a player sees or hears: coins in and out, deaths, restarts, kills.
struct Bot::Listeners {
  static inline Listeners* current = nullptr;
  RunRecord& record;
  double* clock;

  Listeners(RunRecord& r, double* t) : record(r), clock(t) {
    current = this;
    EventManager::OnAddCoinAction.Subscribe(&AddCoin);
    EventManager::OnMoneyDropAction.Subscribe(&MoneyDrop);
    EventManager::OnLevelRestartAction.Subscribe(&Restart);
    EventManager::OnSoundPlayAction.Subscribe(&Sound);
  }
  ~Listeners() {
    EventManager::OnAddCoinAction.Unsubscribe(&AddCoin);
    EventManager::OnMoneyDropAction.Unsubscribe(&MoneyDrop);
    EventManager::OnLevelRestartAction.Unsubscribe(&Restart);
    EventManager::OnSoundPlayAction.Unsubscribe(&Sound);
    if (current == this) current = nullptr;
  }
  static size_t Index(StoneType t) {
    int i = game::Num(t);
    return static_cast<size_t>(i >= 0 && i < kStoneTypes ? i : 0);
  }
  static void AddCoin(StoneType t, int v) {
    if (current && v > 0) current->record.earned[Index(t)] += v;
  }
  static void MoneyDrop(StoneType t, int v) {
    if (current && v > 0) current->record.spent[Index(t)] += v;
  }
  static void Restart(int id, Transform*) {
    if (!current) return;
    std::string at = Clock(*current->clock);
    if (id == 999) {
      ++current->record.playerDeaths;
      current->record.restarts.push_back(at + " the player died and respawned");
    } else if (id == 987) {
      // A teleport moves the player; nothing was lost.
    } else {
      current->record.restarts.push_back(at + " tower " + std::to_string(id) + " fell at its lowest state: the level restarted");
    }
  }
  static void Sound(SoundType s) {
    if (current && s == SoundType::npcDead) ++current->record.enemiesKilled;
  }
};

Bot::Bot(World& w, RunRecord& record, BotSettings settings)
    : world_(w), record_(record), settings_(settings), perception_(w),
      listeners_(std::make_unique<Listeners>(record, &time_)) {}

Bot::~Bot() { pilot_.Stop(); }

// ------------------------------------------------------------------ the frame

void Bot::BeforeFrame(float dt) {
  pilot_.BeginFrame();
  if (deadEnd_) return;
  if (time_ >= nextDecision_) {
    bool scan = time_ >= nextScan_;
    if (scan) {
      nextScan_ = time_ + settings_.scanEvery;
      std::erase_if(unreachable_, [&](const auto& u) { return !u.first || u.second <= time_; });
    }
    if (auto* ui = world_.GetSystem<UISystem>(); ui && !ui->layoutEachFrame) ui->Layout();
    perception_.Look(scan);
    if (scan) KeepOutOfZones();
    TrackTasks();
    Intent next = Decide();
    if (DigStalled(next)) next = Decide();
    if (next.doing != intent_.doing || next.blocker != intent_.blocker)
      log::debug("autoplay {}: {}{}{} (to {:.1f}, {:.1f}, {:.1f} from {:.1f}, {:.1f})", Clock(time_), next.doing,
                 next.blocker.empty() ? "" : " — ", next.blocker, next.target.x, next.target.y, next.target.z,
                 perception_.playerPosition().x, perception_.playerPosition().z);
    intent_ = std::move(next);
    nextDecision_ = time_ + settings_.decideEvery;
    pilot_.LookAhead();
    if (intent_.act == Intent::Act::tap) {
      if (GameObject* e = intent_.tapElement.get())
        pilot_.TapElement(*e);
      else
        pilot_.Tap(intent_.tapScreen);
      intent_.act = Intent::Act::idle;
    }
  }
  Act(dt);
}

void Bot::AfterFrame(float dt) {
  time_ += dt;
  if (time_ + 1e-9 >= nextSample_) {
    perception_.Look(false);
    Sample();
    nextSample_ += 10.0;
  }
  TrackProgress();
  TrackWait();
}

void Bot::Act(float dt) {
  GameObject* p = perception_.player();
  if (intent_.act != Intent::Act::walk || !p) {
    pilot_.Stop();
    walkFor_ = 0;
    return;
  }
  bool there = pilot_.WalkTo(world_, p->transform().position(), intent_.target, intent_.radius, dt);
  // How long the same target has been walked to without getting there: a walk that circles
  // (sliding round an obstacle, never quite stuck) is given up too.
  // Time walked towards an object adds up over every walk to it, so two targets taking turns
  // (a piece near a node) are given up too.
  bool same = intent_.targetObject ? intent_.targetObject.get() == walkObject_.get() : Flat(intent_.target, walkTarget_) < 0.5f;
  if (!same || there) walkFor_ = 0;
  walkObject_ = intent_.targetObject;
  walkTarget_ = intent_.target;
  if (!there) walkFor_ += dt;
  float objectFor = 0;
  if (GameObject* g = intent_.targetObject.get()) {
    auto it = std::find_if(walkedTo_.begin(), walkedTo_.end(), [&](const auto& w) { return w.first.get() == g; });
    if (there) {
      if (it != walkedTo_.end()) walkedTo_.erase(it);
    } else {
      if (it == walkedTo_.end()) it = walkedTo_.insert(walkedTo_.end(), {intent_.targetObject, 0.0f});
      objectFor = it->second += dt;
    }
    std::erase_if(walkedTo_, [](const auto& w) { return !w.first; });
  }
  bool circling = intent_.targetObject ? std::max(walkFor_, objectFor) > kGiveUpSeconds : walkFor_ > 2 * kGiveUpSeconds;
  if (!circling && !(pilot_.stuckSeconds() > 4.0f && intent_.targetObject)) return;
  // A piece or node the walk cannot get at is left for two minutes (a piece for good when it
  // failed before: it lies where nobody walks); something else is chosen at once.
  if (GameObject* g = intent_.targetObject.get()) {
    bool piece = std::any_of(perception_.pieces().begin(), perception_.pieces().end(),
                             [&](const PieceView& p) { return p.object.get() == g; });
    bool again = piece && std::find_if(failedOnce_.begin(), failedOnce_.end(), [&](const auto& f) { return f.get() == g; }) !=
                              failedOnce_.end();
    if (piece && !again) failedOnce_.push_back(intent_.targetObject);
    std::erase_if(failedOnce_, [](const auto& f) { return !f; });
    unreachable_.emplace_back(intent_.targetObject, again ? 1e300 : time_ + 120.0);
    std::erase_if(walkedTo_, [&](const auto& w) { return w.first.get() == g; });
    if (g == digging_.get()) digging_.reset();
    if (g == digSpotFor_.get()) digSpotFor_.reset();
    log::debug("autoplay {}: cannot reach {}, left alone {}", Clock(time_), g->name, again ? "for good" : "for two minutes");
  } else {
    // A place the task needs: planned afresh, and said in the dead-end message if it stays so.
    unreachableWhere_ = intent_.target;
    unreachableUntil_ = time_ + 60.0;
    log::debug("autoplay {}: cannot reach ({:.1f}, {:.1f}, {:.1f}) for {:.0f} s", Clock(time_), intent_.target.x, intent_.target.y,
               intent_.target.z, walkFor_);
  }
  walkFor_ = 0;
  intent_ = Intent{};
  pilot_.Stop();
  nextDecision_ = time_;
}

// Standing at the spot a node is dug from while it takes no hit (the swing never starts): that
// node is left for a while, which walks the player out of its zone; true when so.
bool Bot::DigStalled(const Intent& next) {
  GameObject* g = next.act == Intent::Act::walk ? next.targetObject.get() : nullptr;
  const NodeView* node = nullptr;
  for (const NodeView& n : perception_.nodes())
    if (g && n.object.get() == g && n.grown) node = &n;
  Json hits = node ? FieldOf(FindNear(g, "StoneArea"), "_currentDiggingCount") : Json();
  int count = hits.is_number() ? hits.get<int>() : -1;
  bool there = node && Flat(perception_.playerPosition(), next.target) <= next.radius + 0.15f;
  if (!there || g != digStallNode_.get() || count != digHits_) {
    digStallNode_.reset(g);
    digHits_ = count;
    digStillSince_ = time_;
    return false;
  }
  if (time_ - digStillSince_ < 6.0) return false;
  unreachable_.emplace_back(digStallNode_, time_ + 30.0);
  log::debug("autoplay {}: {} takes no hit, left alone for 30 s", Clock(time_), g->name);
  if (g == digging_.get()) digging_.reset();
  digStallNode_.reset();
  return true;
}

// Zones that act on whoever walks in (machines and pads taking what he carries, the workshop's
// rack, panels opening) are walked round unless the walk ends in one.
void Bot::KeepOutOfZones() {
  static constexpr std::string_view kActing[] = {"ExchangeManager",  "ExchangeManagerNew", "ArrowCreatorArea",
                                                 "ArrowCollectZone", "ArrowDropZone",      "BuildSomthing",
                                                 "TowerUpgradeArea", "UpgradeAreaZone",    "SelItemZoneOpenClose",
                                                 "Storage"};
  std::vector<Aabb> zones;
  for (std::string_view type : kActing)
    for (Component* c : perception_.OfType(type)) {
      Aabb b;
      Vec3 at;
      bool on = false;
      if (ZoneCentre(c->gameObject(), at, on) && on && ZoneBounds(c->gameObject(), b)) zones.push_back(b);
    }
  pilot_.KeepOut(std::move(zones));
}

// Pieces lying on the upgrade mat wait until the bot goes there to buy: fetching them opens the
// panel, which the bot then closes by stepping off again.
bool Bot::OnMat(const Vec3& p) const { return offMat_ && InZone(offMat_.get(), p, 0.8f); }

bool Bot::Unreachable(const GameObject* g) const {
  for (const auto& [ref, until] : unreachable_)
    if (ref.get() == g && until > time_) return true;
  return false;
}

// ------------------------------------------------------------------ deciding

Intent Bot::Decide() {
  const Perception& see = perception_;
  Intent i;
  bool upgradeWanted = upgradeWanted_;
  upgradeWanted_ = false;  // set again while an upgrade is still being bought
  if (!see.player()) {
    i.doing = "looking for the player";
    i.blocker = "the scene has no object tagged Player";
    return i;
  }
  if (see.playerDead()) {
    i.doing = "respawning";
    i.waitingFor = "the respawn";
    return i;
  }
  if (see.hintWaitingForTap()) {
    i.act = Intent::Act::tap;
    i.tapScreen = Input::ScreenSize() * 0.5f;
    i.doing = "closing a hint";
    return i;
  }
  if (see.hintHeld()) {
    i.doing = "reading the opening hint";
    i.waitingFor = "the opening hint (it closes when its enemy falls)";
    return i;
  }
  const TaskView& task = see.task();
  // The upgrade panel covers the screen while the player stands on the upgrade mat: stepping off
  // closes it, unless buying is what the bot came for.
  if (!upgradePanel_) upgradePanel_.reset(world_.FindObjectOfType<game::UpgradeManagerNew>(true));
  game::UpgradeManagerNew* panel = upgradePanel_.get();
  if (panel && !panel->gameObject()->activeInHierarchy()) panel = nullptr;
  bool buying = task.task && !task.done && task.task->queryType == QueryType::Upgrade &&
                task.task->upgradeTaskValue.upgradeType != UpgradeType::towerUpgrade;
  std::vector<Component*> mats = see.OfType("UpgradeAreaZone");
  GameObject* mat = mats.empty() ? nullptr : mats.front()->gameObject();
  bool keepOffMat = (!buying || task.claimable) && !upgradeWanted;
  offMat_.reset(keepOffMat ? mat : nullptr);
  if (panel && panel->_panelStatue && keepOffMat) {
    if (GameObject* close = see.ButtonFor("UpgradePanelCloseAction", {}, true)) {
      i.act = Intent::Act::tap;
      i.tapElement.reset(close);
      i.doing = "closing the upgrade panel";
      return i;
    }
    if (mat) return StepOut(mat, "stepping off the upgrade mat");
  }
  if (task.claimable && task.claimButton) {
    i.act = Intent::Act::tap;
    i.tapElement = task.claimButton;
    i.doing = "claiming the task";
    return i;
  }
  // The backpack panel left open after making room is closed again.
  if (see.packRoom() > 0 && see.ButtonFor("SellItemButtonGeneral", {}, true))
    if (GameObject* close = see.ButtonFor("TogglePanel", {}, true)) {
      i.act = Intent::Act::tap;
      i.tapElement.reset(close);
      i.doing = "closing the backpack panel";
      return i;
    }
  Vec3 me = see.playerPosition();
  for (const Vec3& e : see.enemyPositions())
    if (Flat(me, e) < kFightRange) {
      i.doing = "fighting an enemy";
      i.waitingFor = "the fight";
      return i;
    }
  // Pieces close by (the task's reward, the last break) go into the backpack on the way.
  const PieceView* nearest = nullptr;
  float best = kPickupOnTheWay;
  for (const PieceView& pc : see.pieces()) {
    if (!pc.object || Unreachable(pc.object.get()) || InsideStandingNode(see, pc.position) || OnMat(pc.position)) continue;
    if (pc.type != StoneType::gold && see.packRoom() == 0) continue;
    // Arrows fill the backpack for nothing unless the goal carries them.
    if (pc.type == StoneType::arrow && intent_.need != StoneType::arrow && !defending_) continue;
    // Gold never fills the backpack: worth a longer detour.
    float d = Flat(me, pc.position) * (pc.type == StoneType::gold ? 0.4f : 1.0f);
    if (d < best) best = d, nearest = &pc;
  }
  if (nearest) {
    i.act = Intent::Act::walk;
    i.target = nearest->position;
    i.targetObject = nearest->object;
    i.radius = kPieceReach;
    i.doing = "picking up " + NameOf(nearest->type);
    upgradeWanted_ = upgradeWanted;  // a piece on the way does not end a purchase in hand
    return i;
  }
  if (Defend(i)) return i;
  return ForTask();
}

bool Bot::Defend(Intent& out) {
  const Perception& see = perception_;
  // Start when a tower under attack is nearly out; go on until a load is handed over, all of it.
  // Then the chain has its turn for a while (a tower that drains faster than one player can carry
  // would otherwise keep him carrying for good), unless the load left the tower as low as it was.
  int carried = see.Count(StoneType::arrow);
  if (defending_ && carried < defendCarried_) {
    handing_ = true;
    handedAt_ = time_;
  }
  defendCarried_ = carried;
  if (handing_) {
    GameObject* drop = defendDrop_.get();
    // A drop that stops taking (for ten seconds) ends the hand-over with the rest still carried.
    if (carried > 0 && drop && drop->activeInHierarchy() && time_ - handedAt_ < 10.0) {
      out = StandIn(drop, "supplying tower " + std::to_string(defendTower_) + ": handing over the arrows");
      return true;
    }
    handing_ = false;
    defending_ = false;
    int left = 0;
    for (const TowerView& t : see.towers())
      if (t.id == defendTower_) left = t.arrows;
    if (left > kDefendBelow) defendRestUntil_ = time_ + 60.0;
  }
  // A tower that runs low while under attack (an enemy near it, or its health down); one that
  // nobody attacks needs no arrows.
  ContentDB* db = ContentDB::Current();
  auto dropOf = [&](int towerId) -> GameObject* {
    for (Component* z : see.OfType("ArrowDropZone")) {
      Json ref = FieldOf(z, "_mainTowerDataSO");
      if (!db || !ref.is_object() || !ref.contains("asset") || !ref["asset"].is_string()) continue;
      auto* td = dynamic_cast<game::TowerDataSO*>(db->FindAsset(ref["asset"].get<std::string>()));
      if (td && td->towerID == towerId) return z->gameObject();
    }
    return nullptr;
  };
  const TowerView* low = nullptr;
  GameObject* drop = nullptr;
  for (const TowerView& t : see.towers()) {
    if (t.arrows > (defending_ ? kDefendUntil : kDefendBelow) || (low && t.arrows >= low->arrows)) continue;
    GameObject* zone = dropOf(t.id);
    if (!zone) continue;
    bool attacked = t.maxHealth > 0 && t.health < t.maxHealth;
    for (const Vec3& e : see.enemyPositions()) attacked = attacked || Flat(e, zone->transform().position()) < 25.0f;
    if (attacked || defending_) low = &t, drop = zone;
  }
  if (!low || (!defending_ && time_ < defendRestUntil_) || see.OfType("ArrowCreatorArea").empty()) {
    defending_ = false;
    return false;
  }
  if (!drop) return false;
  defending_ = true;
  defendTower_ = low->id;
  defendDrop_.reset(drop);
  out = DeliverTo(drop, StoneType::arrow, kDefendLoad);
  out.doing = "supplying tower " + std::to_string(low->id) + " (" + std::to_string(low->arrows) + " arrows left): " + out.doing;
  return true;
}

Intent Bot::ForTask() {
  const TaskView& task = perception_.task();
  Intent i;
  if (!task.chain) {
    i.doing = "looking for the task panel";
    i.blocker = "the scene has no task chain";
    return i;
  }
  if (task.finished) {
    i.doing = "done: the chain is finished";
    return i;
  }
  const TaskDataNew* t = task.task;
  if (!t) {
    i.blocker = "no current task";
    return i;
  }
  if (task.done) {
    i.doing = "waiting for the claim button";
    i.waitingFor = "the claim button";
    return i;
  }
  // The strategy table: one way to play each kind of task.
  switch (t->queryType) {
    case QueryType::Count: {
      const auto& c = t->counterTaskValue;
      return Gather(c.requestCoinType, std::max(1, c.requestValue - c.counter), "the task counts it");
    }
    case QueryType::dropCount: return DeliverTo(perception_.TaskTarget(), t->counterTaskValue.requestCoinType);
    case QueryType::OpenObj: {
      GameObject* area = t->openObjectTaskValue.openObject.get();
      if (!area) {
        i.blocker = "the task names no build area";
        return i;
      }
      return PayAt(area, "building " + area->name);
    }
    case QueryType::Upgrade: {
      const auto& u = t->upgradeTaskValue;
      if (u.upgradeType == UpgradeType::towerUpgrade) {
        GameObject* pad = perception_.TaskTarget();
        Pad probe;
        if (!pad || !perception_.ReadPad(pad, probe)) {
          // The pad of the task's tower, wherever it stands.
          for (Component* c : perception_.OfType("TowerUpgradeArea"))
            if (perception_.ReadPad(c->gameObject(), probe)) {
              pad = c->gameObject();
              break;
            }
        }
        if (!pad || !perception_.ReadPad(pad, probe)) {
          i.doing = "raising tower " + std::to_string(u.towerID);
          i.blocker = "no tower upgrade pad on the island (the towers' system is missing)";
          return i;
        }
        return PayAt(pad, "raising tower " + std::to_string(u.towerID));
      }
      return BuyUpgrade(u.upgradeType, u.requestLevel);
    }
    case QueryType::KillNPC: return Hunt();
    case QueryType::Exchange: {
      const auto& e = t->exchangeTaskValue;
      return Sell(e.exchangeCoinType, std::max(1, e.requestExchangeValue - e.exchangeValue));
    }
    default:
      i.doing = std::string("a task of kind ") + game::Name(t->queryType);
      i.blocker = std::string("nothing in the game reports tasks of kind ") + game::Name(t->queryType);
      return i;
  }
}

// Where to stand to dig a node: inside its zone, clear of the other nodes' zones, on walkable
// ground, and of those spots the one nearest the player. Kept while the same node is dug.
Vec3 Bot::DigSpot(const NodeView& node) {
  if (digSpotFor_.get() == node.object.get() && node.object) return digSpot_;
  const Perception& see = perception_;
  Vec3 me = see.playerPosition();
  auto* nav = world_.GetSystem<NavMeshSystem>();
  Vec3 best = node.position;
  float bestScore = -1e9f;
  for (float r : {1.1f, 1.35f, 1.6f, 1.75f, 0.9f}) {
    for (int k = 0; k < 12; ++k) {
      float a = static_cast<float>(k) * 6.2831853f / 12.0f;
      Vec3 p = node.position + Vec3(std::cos(a) * r, 0, std::sin(a) * r);
      if (node.hasZone && Flat(node.zone.ClosestPoint(p), p) > 0.05f) continue;  // outside its own zone
      Vec3 ground;
      if (nav && nav->built() && (!nav->SamplePosition(p, 1.0f, ground) || Flat(ground, p) > 0.2f)) continue;
      if (BodyBlocked(p)) continue;  // the node's own solid, or a neighbour's
      float clear = 1e9f;
      for (const NodeView& o : see.nodes()) {
        if (o.object.get() == node.object.get() || !o.hasZone || Flat(o.position, p) > 8.0f) continue;
        clear = std::min(clear, Flat(o.zone.ClosestPoint(p), p));
      }
      // Clear spots first, then the nearest of them.
      float score = (clear >= kBodyClearance ? 1000.0f : clear * 100.0f) - Flat(me, p);
      if (score > bestScore) bestScore = score, best = p;
    }
  }
  digSpotFor_ = node.object;
  digSpot_ = best;
  return best;
}

Intent Bot::Gather(StoneType type, int want, const std::string& purpose) {
  const Perception& see = perception_;
  Intent i;
  i.need = type;
  i.doing = "gathering " + NameOf(type) + " (" + purpose + ")";
  // A full backpack makes room, unless the kind is made from what it carries (no node yields
  // it: the machine takes the load, see Produce).
  bool dug = std::any_of(see.nodes().begin(), see.nodes().end(), [&](const NodeView& n) { return n.type == type; });
  if (type != StoneType::gold && see.packRoom() == 0 && dug) return MakeRoom(type);
  Vec3 me = see.playerPosition();
  // Pieces of the kind lying anywhere.
  const PieceView* piece = nullptr;
  float best = 1e9f;
  for (const PieceView& p : see.pieces())
    if (p.object && p.type == type && !Unreachable(p.object.get()) && !InsideStandingNode(see, p.position) &&
        !OnMat(p.position) && Flat(me, p.position) < best)
      best = Flat(me, p.position), piece = &p;
  // The node being dug, while it stands.
  GameObject* dig = digging_.get();
  const NodeView* current = nullptr;
  for (const NodeView& n : see.nodes())
    if (n.object.get() == dig) current = &n;
  if (current && current->grown && current->type == type) {
    i.act = Intent::Act::walk;
    i.target = DigSpot(*current);
    i.targetObject = current->object;
    i.radius = kSpotReach;
    i.doing = "digging " + ObjectName(dig) + " for " + NameOf(type);
    return i;
  }
  digging_.reset();
  if (piece && best < 25) {
    i.act = Intent::Act::walk;
    i.target = piece->position;
    i.targetObject = piece->object;
    i.radius = kPieceReach;
    i.doing = "picking up " + NameOf(type);
    return i;
  }
  const NodeView* grown = nullptr;
  const NodeView* any = nullptr;
  float bestGrown = 1e9f, bestAny = 1e9f;
  for (const NodeView& n : see.nodes()) {
    if (n.type != type || !n.object || Unreachable(n.object.get())) continue;
    float d = Flat(me, n.position);
    if (n.grown && d < bestGrown) bestGrown = d, grown = &n;
    if (d < bestAny) bestAny = d, any = &n;
  }
  if (!any) {
    Intent made;
    made.need = type;
    if (Produce(type, want, made)) {
      made.doing = made.doing + " (" + purpose + ")";
      return made;
    }
    if (piece) {
      i.act = Intent::Act::walk;
      i.target = piece->position;
      i.targetObject = piece->object;
      i.radius = kPieceReach;
      i.doing = "picking up " + NameOf(type);
      return i;
    }
    i.blocker = "no node of kind " + NameOf(type) + " on the island, and nothing there makes it";
    return i;
  }
  if (!see.CanDig(type)) {
    i.blocker = "the player holds no tool that digs " + NameOf(type);
    return i;
  }
  // Amatis, azure and old trees give way only to a third-level tool: buy the levels up to it.
  if (type == StoneType::amatis || type == StoneType::azure || type == StoneType::oldtree) {
    UpgradeType tool = type == StoneType::oldtree ? UpgradeType::axeUpgrade : UpgradeType::pickaxeUpgrade;
    if (!upgradePanel_) upgradePanel_.reset(world_.FindObjectOfType<game::UpgradeManagerNew>(true));
    game::UpgradeDataClass* data = upgradePanel_ ? upgradePanel_->UpgradeDataReturn(tool) : nullptr;
    if (data && data->upgradeLevel < 2) {
      Intent buy = BuyUpgrade(tool, data->upgradeLevel + 1);
      buy.doing = "a stronger tool to dig " + NameOf(type) + ": " + buy.doing;
      return buy;
    }
  }
  if (grown) {
    digging_ = grown->object;
    i.act = Intent::Act::walk;
    i.target = DigSpot(*grown);
    i.targetObject = grown->object;
    i.radius = kSpotReach;
    i.doing = "digging " + ObjectName(grown->object.get()) + " for " + NameOf(type);
    return i;
  }
  i.act = Intent::Act::walk;
  i.target = DigSpot(*any);
  i.radius = kSpotReach;
  i.waitingFor = NameOf(type) + " to regrow";
  return i;
}

Intent Bot::PayAt(GameObject* target, const std::string& what) {
  const Perception& see = perception_;
  Intent i;
  i.doing = what;
  Pad pad;
  if (!see.ReadPad(target, pad)) {
    i.blocker = "the task's target " + ObjectName(target) + " has no pad to pay at";
    return i;
  }
  if (!pad.open) {
    i.waitingFor = ObjectName(target) + " to be revealed";
    i.blocker = "the task's target " + ObjectName(target) + " is hidden (its pad takes no payment)";
    return i;
  }
  if (pad.owedTotal() == 0) {
    i.act = Intent::Act::walk;
    i.target = pad.position;
    i.radius = pad.radius;
    i.waitingFor = ObjectName(target) + " to finish";
    return i;
  }
  // What the pad still takes that the player carries, and what is still to fetch.
  int carriedOwed = 0, room = see.packRoom();
  const CostLine* fetch = nullptr;
  for (const CostLine& l : pad.lines) {
    if (l.owed() == 0) continue;
    int have = see.Count(l.type);
    carriedOwed += std::min(have, l.owed());
    if (!fetch && have < l.owed()) fetch = &l;
  }
  bool standing = paying_.get() == pad.object.get();
  // Go and pay when carrying what is owed, or when no more fits; keep paying while anything is taken.
  bool pay = carriedOwed > 0 && (!fetch || room == 0 || standing);
  if (pay) {
    paying_ = pad.object;
    // A pad takes pieces only from a player who walked in: one standing in it since before it
    // stopped taking (it rose a state, or was switched off and on) steps out and in again.
    GameObject* po = pad.object.get();
    Vec3 me = see.playerPosition();
    if (reenter_.get() == po) {
      if (!InZone(po, me, 0.9f)) {
        reenter_.reset();
      } else {
        Intent out = StepOut(po, what + ": stepping out to walk in afresh");
        return out;
      }
    }
    Json inside = FieldOf(FindNear(po, pad.kind), "playerInside");
    if (inside.is_boolean() && !inside.get<bool>() && InZone(po, me, -0.3f)) {
      if (padIdleSince_ < 0) padIdleSince_ = time_;
      if (time_ - padIdleSince_ > 1.0) {
        padIdleSince_ = -1;
        reenter_.reset(po);
        return StepOut(po, what + ": stepping out to walk in afresh");
      }
    } else {
      padIdleSince_ = -1;
    }
    i.act = Intent::Act::walk;
    i.target = pad.position;
    i.radius = pad.radius;
    i.doing = what + ": paying";
    return i;
  }
  paying_.reset();
  if (!fetch) {
    i.blocker = "nothing left to pay at " + ObjectName(target);
    return i;
  }
  Intent g = Gather(fetch->type, fetch->owed() - see.Count(fetch->type), what);
  g.doing = what + ": " + g.doing;
  return g;
}

Intent Bot::DeliverTo(GameObject* target, StoneType type, int load) {
  const Perception& see = perception_;
  Intent i;
  i.doing = "bringing " + NameOf(type) + " to " + ObjectName(target);
  if (!target) {
    i.blocker = "the task points nowhere (no camera target)";
    return i;
  }
  Pad pad;
  if (see.ReadPad(target, pad) && pad.open && pad.owedTotal() > 0) return PayAt(target, i.doing);
  // Carry a load before walking over: a full trip, or all that the task still counts.
  int have = see.Count(type);
  bool standing = paying_.get() == target;
  if (have <= 0 || (!standing && see.packRoom() > 0 && have < load)) {
    paying_.reset();
    Intent g = Gather(type, load - have, i.doing);
    if (have > 0 && !g.blocker.empty()) return StandIn(target, i.doing);
    return g;
  }
  paying_.reset(target);
  return StandIn(target, i.doing);
}

Intent Bot::StandIn(GameObject* zone, const std::string& doing, bool mustBeOpen) {
  Intent i;
  i.doing = doing;
  Vec3 at;
  bool on = false;
  if (!ZoneCentre(zone, at, on)) {
    at = zone->transform().position();
    on = zone->activeInHierarchy();
  }
  if (mustBeOpen && (!on || !zone->activeInHierarchy())) {
    i.waitingFor = ObjectName(zone) + " to open";
    i.blocker = ObjectName(zone) + " is hidden or switched off";
    return i;
  }
  i.act = Intent::Act::walk;
  i.target = at;
  i.radius = InsideReach(zone);
  return i;
}

// Just outside a zone, on the side of the player: the next walk in is a fresh enter.
Intent Bot::StepOut(GameObject* zone, const std::string& doing) {
  Intent i;
  i.doing = doing;
  Vec3 at;
  float half = 1;
  if (!ZoneExtent(zone, at, half)) at = zone->transform().position();
  Vec3 me = perception_.playerPosition();
  // Of the walkable points around the zone, the one nearest the player (a wall may stand on his side).
  auto* nav = world_.GetSystem<NavMeshSystem>();
  Vec3 best = at + Vec3(-(half + 1.2f), 0, 0);
  float bestD = 1e9f;
  for (int k = 0; k < 12; ++k) {
    float a = static_cast<float>(k) * 6.2831853f / 12.0f;
    Vec3 p = at + Vec3(std::cos(a), 0, std::sin(a)) * (half + 1.2f), ground;
    if (nav && nav->built() && (!nav->SamplePosition(p, 1.0f, ground) || Flat(ground, p) > 0.3f)) continue;
    if (InZone(zone, p, 1.0f)) continue;  // clear of the 0.9 that counts as well out
    float d = Flat(me, p);
    if (d < bestD) bestD = d, best = p;
  }
  i.act = Intent::Act::walk;
  i.target = best;
  i.radius = 0.5f;
  return i;
}

bool Bot::Produce(StoneType type, int want, Intent& out) {
  const Perception& see = perception_;
  auto num = [](const Json& j) { return j.is_number() ? j.get<int>() : 0; };
  auto stone = [](const Json& j, const char* key) {
    StoneType t = StoneType::not_;
    if (j.contains(key) && j[key].is_string()) EnumFromString(j[key].get<std::string>(), t);
    return t;
  };
  if (type == StoneType::arrow) {
    for (Component* c : see.OfType("ArrowCreatorArea")) {
      GameObject* bench = c->gameObject();
      int stack = num(FieldOf(c, "_takeValueCounter")), owed = num(FieldOf(c, "_arrowCountToCreate"));
      Component* collect = FindNear(bench, "ArrowCollectZone");
      if (!collect)
        for (Component* z : see.OfType("ArrowCollectZone")) {
          Json mine = FieldOf(z, "_myArrowCreator");
          if (mine.is_object() && mine.contains("object")) collect = z;
        }
      if (stack > 0 && collect && see.packRoom() > 0) {
        out = StandIn(collect->gameObject(), "taking arrows from the workshop");
        return true;
      }
      if (owed > 0 && collect) {
        out = StandIn(collect->gameObject(), "waiting at the workshop", false);
        out.waitingFor = "the workshop to make arrows";
        return true;
      }
      // Feed the recipe.
      Json list = FieldOf(c, "ExchangeDataList");
      if (!list.is_array() || list.empty() || !list[0].contains("request")) continue;
      for (const Json& r : list[0]["request"]) {
        StoneType in = stone(r, "requestStoneType");
        int need = num(r.value("requestValue", Json())) - num(r.value("dropedValue", Json()));
        if (in == StoneType::not_ || need <= 0) continue;
        if (see.Count(in) > 0 && (paying_.get() == bench || see.Count(in) >= need || see.packRoom() == 0)) {
          paying_.reset(bench);
          out = StandIn(bench, "feeding the workshop with " + NameOf(in));
          return true;
        }
        paying_.reset();
        out = Gather(in, need, "to make arrows");
        out.doing = "making arrows: " + out.doing;
        return true;
      }
    }
  }
  // Exchange machines: the player presses exchange, the input leaves him, outputs wait inside.
  // The machine reacts only to the player walking in: its buttons are offered to one who enters
  // carrying a batch, and its outputs fly to one who enters while they are ready.
  for (Component* c : see.OfType("ExchangeManager")) {
    Json list = FieldOf(c, "ExchangeDataList");
    if (!list.is_array() || list.empty() || stone(list[0], "receiveStoneType") != type) continue;
    GameObject* machine = c->gameObject();
    StoneType in = stone(list[0], "requestStoneType");
    int batch = std::max(1, num(list[0].value("requestValue", Json())));
    int ready = num(FieldOf(c, "_takeValueCounter")), all = num(FieldOf(c, "_allItemCounter"));
    auto flag = [&](const char* f) {
      Json j = FieldOf(c, f);
      return j.is_boolean() && j.get<bool>();
    };
    // Inside as the body stands: the machine's own flag misses a walk-off while its zone was off.
    Vec3 me = see.playerPosition();
    bool busy = flag("_inProcess"), collecting = flag("_playerInsideTakeCoin");
    bool inside = flag("playerInside") && InZone(machine, me, 0.4f);
    bool wellOut = !InZone(machine, me, 0.9f);
    std::string name = ObjectName(machine);
    if (reenter_.get() == machine && wellOut) reenter_.reset();
    auto walkIn = [&](const std::string& doing) {
      if (reenter_.get() == machine) return StepOut(machine, doing + " (stepping out to walk in afresh)");
      return StandIn(machine, doing, false);
    };
    if (ready > 0 && see.packRoom() > 0) {
      if (inside && !collecting && !busy) reenter_.reset(machine);
      out = walkIn("taking " + NameOf(type) + " from " + name);
      return true;
    }
    // Enough input carried for the outputs still wanted (or a full load): press a button.
    int pending = std::max(0, all - ready);
    int wantOut = std::max(0, want - pending);
    int have = see.Count(in);
    int load = std::min(std::max(batch, wantOut * batch), have + see.packRoom());
    if (wantOut > 0 && have >= batch && !busy && (have >= load || see.packRoom() == 0)) {
      for (const char* field : {"_canCovertAllButton", "_canEfforButton"}) {
        Json ref = FieldOf(c, field);
        if (!ref.is_object() || !ref.contains("object") || !ref["object"].is_string()) continue;
        GameObject* button = world_.Find(ref["object"].get<std::string>());
        if (!inside || !button || !button->activeInHierarchy()) continue;
        out = Intent{};
        out.act = Intent::Act::tap;
        out.tapElement.reset(button);
        out.doing = "pressing " + button->name + " at " + name;
        out.need = type;
        return true;
      }
      // Inside without a button: it was offered to nobody (walked in short of a batch).
      if (inside) reenter_.reset(machine);
      out = walkIn("feeding " + name + " with " + NameOf(in));
      return true;
    }
    if (busy || pending > 0) {
      // Waiting just outside, so that walking in collects what is ready.
      out = StepOut(machine, "waiting at " + name);
      out.waitingFor = name + " to make " + NameOf(type);
      return true;
    }
    if (wantOut <= 0) return false;
    out = Gather(in, load - have, "to feed " + name);
    return true;
  }
  return false;
}

Intent Bot::Hunt() {
  const Perception& see = perception_;
  Intent i;
  i.doing = "hunting enemies";
  Vec3 me = see.playerPosition();
  const Vec3* best = nullptr;
  float bd = 1e9f;
  for (const Vec3& e : see.enemyPositions())
    if (Flat(me, e) < bd) bd = Flat(me, e), best = &e;
  if (!best) {
    i.waitingFor = "enemies to come";
    i.blocker = "no enemy on the island";
    return i;
  }
  i.act = Intent::Act::walk;
  i.target = *best;
  i.radius = 1.5f;
  return i;
}

Intent Bot::MakeRoom(StoneType keep) {
  const Perception& see = perception_;
  Intent i;
  i.need = keep;
  i.doing = "making room in the backpack for " + NameOf(keep);
  StoneType drop = StoneType::not_;
  int most = 0;
  for (int k = 1; k < kStoneTypes; ++k) {
    auto t = static_cast<StoneType>(k);
    if (t == keep || t == StoneType::gold) continue;
    if (see.Count(t) > most) most = see.Count(t), drop = t;
  }
  GameObject* row = see.ButtonFor("SellItemButtonGeneral", {}, true);  // rows show: the panel is open
  auto tap = [&](GameObject* g) {
    i.act = Intent::Act::tap;
    i.tapElement.reset(g);
    return i;
  };
  if (drop == StoneType::not_) {
    i.blocker = "the backpack is full (" + std::to_string(see.packFill()) + "/" + std::to_string(see.packCapacity()) +
                ") of " + NameOf(keep) + " already";
    if (row)
      if (GameObject* close = see.ButtonFor("TogglePanel", {}, true)) return tap(close);
    return i;
  }
  i.doing += ": throwing away " + std::to_string(most) + " " + NameOf(drop);
  if (!row) {
    if (GameObject* open = see.ButtonFor("TogglePanel", {}, true)) return tap(open);
    i.blocker = "the backpack is full and the HUD shows no backpack button";
    return i;
  }
  Component* pm = FindNear(row, "PackManager");
  if (!pm)
    for (Component* c : see.OfType("PackManager")) pm = c;
  Json selected = FieldOf(pm, "selectedStonety");
  if (!selected.is_string() || selected.get<std::string>() != NameOf(drop)) {
    if (GameObject* r = see.ButtonFor("SellItemButtonGeneral", NameOf(drop), true)) return tap(r);
    i.blocker = "the backpack panel has no row for " + NameOf(drop);
    return i;
  }
  if (GameObject* trash = see.ButtonFor("SellSelectedItemData", {}, true)) return tap(trash);
  i.blocker = "the backpack panel shows no trash button";
  return i;
}

// The gold exchange: walk into its zone, the sell panel opens; slide the row to all, press exchange.
Intent Bot::Sell(StoneType type, int amount) {
  const Perception& see = perception_;
  Intent i;
  i.doing = "selling " + NameOf(type) + " for gold";
  auto* market = world_.FindObjectOfType<game::GoldExchangeManager>(true);
  if (!market) {
    i.blocker = "the island has no gold exchange";
    return i;
  }
  game::GoldExchangeManager::ExchangeDataSlider* row = market->RowFor(type);
  if (!row) {
    i.blocker = "the gold exchange buys no " + NameOf(type);
    return i;
  }
  if (!row->statue) {
    i.blocker = "the gold exchange's " + NameOf(type) + " row is locked" +
                (row->openCloseType != ObjectOpenCloseType::not_ ? std::string(" until ") + game::Name(row->openCloseType) + " is built"
                                                                  : std::string());
    return i;
  }
  int batch = std::max(1, row->units());
  int want = std::max(batch, ((amount + batch - 1) / batch) * batch);
  int have = see.Count(type);
  bool open = market->_sellItemPanel && market->_sellItemPanel->activeInHierarchy();
  // Bring a full load (or what the task still counts) before selling.
  if (have < batch || (!open && have < want && see.packRoom() > 0)) {
    Intent g = Gather(type, want - have, "to sell");
    if (have >= batch && !g.blocker.empty()) {
      // Nothing more to fetch: sell what there is.
    } else {
      g.doing = i.doing + ": " + g.doing;
      return g;
    }
  }
  if (!open) {
    std::vector<Component*> zones = see.OfType("SelItemZoneOpenClose");
    if (zones.empty()) {
      i.blocker = "the gold exchange has no zone to stand in (it is not built)";
      return i;
    }
    Intent w = StandIn(zones.front()->gameObject(), i.doing + ": walking to the stall", false);
    w.waitingFor = "the sell panel to open";
    return w;
  }
  // The panel opens with every slider at 0 and no exchange button (the units text already shows
  // the whole count): the slider is moved first, and the button shows once the gold is above 0.
  Slider* slider = row->slider.get();
  Button* exchange = row->exchangeButton.get();
  bool buttonShown = exchange && exchange->gameObject()->activeInHierarchy();
  if (slider && !buttonShown) {
    auto* rt = slider->gameObject()->GetComponent<RectTransform>();
    if (rt && rt->laidOut) {
      // A touch at the slider's far end puts it at its maximum.
      Vec2 end(rt->screenRect.max.x - 1.0f, rt->screenRect.center().y);
      if (slider->direction == SliderDirection::rightToLeft) end.x = rt->screenRect.min.x + 1.0f;
      i.act = Intent::Act::tap;
      i.tapScreen = end;
      i.doing += ": sliding to " + std::to_string(have);
      return i;
    }
  }
  if (buttonShown) {
    i.act = Intent::Act::tap;
    i.tapElement.reset(exchange->gameObject());
    i.doing += ": pressing exchange";
    return i;
  }
  i.blocker = "the " + NameOf(type) + " row shows no exchange button";
  return i;
}

// The upgrade panel: stand in the upgrade building's zone, open the entry's tab, press buy.
Intent Bot::BuyUpgrade(UpgradeType type, int level) {
  const Perception& see = perception_;
  Intent i;
  i.doing = std::string("buying ") + game::Name(type) + " level " + std::to_string(level);
  upgradeWanted_ = true;
  auto* panel = world_.FindObjectOfType<game::UpgradeManagerNew>(true);
  if (!panel) {
    i.blocker = "the island has no upgrade panel";
    return i;
  }
  auto* entry = panel->UpgradePanelReturn(type);
  game::UpgradeDataClass* data = panel->UpgradeDataReturn(type);
  if (!entry || !data) {
    i.blocker = std::string("the upgrade panel sells no ") + game::Name(type);
    return i;
  }
  if (game::UpgradeManagerNew::Locked(*entry)) {
    i.blocker = std::string("the upgrade ") + game::Name(type) + " is locked until " + game::Name(entry->objectOpenCloseType) +
                " is built";
    return i;
  }
  const game::UpgradeValueData* next = data->Next();
  if (!next) {
    i.blocker = std::string(game::Name(type)) + " is at its last level already";
    return i;
  }
  StoneType pay = next->upgradeRequestData.requestCoinType;
  int price = next->upgradeRequestData.requestValue;
  i.doing += " for " + std::to_string(price) + " " + NameOf(pay);
  if (see.Count(pay) < price) {
    if (pay != StoneType::gold && price > see.packCapacity()) {
      // The backpack is the bottleneck: a bigger one first, when there is one to buy.
      game::UpgradeDataClass* pack = type != UpgradeType::playerPack ? panel->UpgradeDataReturn(UpgradeType::playerPack) : nullptr;
      if (pack && pack->Next()) {
        Intent bigger = BuyUpgrade(UpgradeType::playerPack, pack->upgradeLevel + 1);
        bigger.doing = i.doing + ": first " + bigger.doing;
        return bigger;
      }
      i.blocker = "the price (" + std::to_string(price) + " " + NameOf(pay) + ") is more than the backpack holds (" +
                  std::to_string(see.packCapacity()) + ")";
      return i;
    }
    Intent g = Gather(pay, price - see.Count(pay), "to afford " + std::string(game::Name(type)));
    g.doing = i.doing + ": " + g.doing;
    return g;
  }
  std::vector<Component*> zones = see.OfType("UpgradeAreaZone");
  if (zones.empty()) {
    i.blocker = "no upgrade building zone on the island (it is not built or not shipped)";
    return i;
  }
  GameObject* zone = zones.front()->gameObject();
  if (!panel->_panelStatue) {
    // The panel opens as the player walks in: one standing inside with it shut (it was closed
    // after a detour for a pickup, say) steps out and walks in again.
    Vec3 me = see.playerPosition();
    if (reenter_.get() == zone) {
      if (!InZone(zone, me, 0.9f)) reenter_.reset();
      else return StepOut(zone, i.doing + ": stepping out to walk in afresh");
    } else if (InZone(zone, me, -0.3f)) {
      reenter_.reset(zone);
      return StepOut(zone, i.doing + ": stepping out to walk in afresh");
    }
    i.act = Intent::Act::walk;
    i.target = zone->transform().position();
    i.radius = 0.5f;
    i.doing += ": walking into the upgrade building";  // a walk, not a wait: it opens on the way in
    return i;
  }
  if (panel->_currentOpenPanel != entry->panelTypes) {
    auto* tab = panel->ReturnPanelData(entry->panelTypes);
    if (tab && tab->panelOpenButton) {
      i.act = Intent::Act::tap;
      i.tapElement.reset(tab->panelOpenButton->gameObject());
      i.doing += ": opening its tab";
      return i;
    }
  }
  if (Button* b = entry->upgradeButton.get()) {
    i.act = Intent::Act::tap;
    i.tapElement.reset(b->gameObject());
    i.doing += ": pressing buy";
    return i;
  }
  i.blocker = std::string("the row of ") + game::Name(type) + " has no buy button";
  return i;
}

// ------------------------------------------------------------------ watching the run

void Bot::TrackTasks() {
  const TaskView& t = perception_.task();
  if (!t.chain) return;
  record_.chainLength = t.total;
  if (!t.task && !t.finished) return;  // the panel is not up yet
  if (t.level != lastLevel_) {
    // Claimed: every level passed since the last look.
    for (TaskRecord& r : record_.tasks)
      if (r.claimedAt < 0 && r.index < t.level) {
        r.claimedAt = time_;
        if (r.doneAt < 0) r.doneAt = time_;
        ++claimed_;
        lastClaimed_ = r.type;
      }
    lastLevel_ = t.level;
    lastDone_ = false;
    if (t.task) {
      TaskRecord r;
      r.index = t.level;
      r.type = game::Name(t.task->taskType);
      r.kind = game::Name(t.task->queryType);
      r.text = t.task->taskString;
      r.shownAt = time_;
      record_.tasks.push_back(r);
    }
  }
  if (t.done && !lastDone_ && !record_.tasks.empty() && record_.tasks.back().doneAt < 0) record_.tasks.back().doneAt = time_;
  lastDone_ = t.done;
}

void Bot::TrackProgress() {
  if (deadEnd_) return;
  const TaskView& t = perception_.task();
  // Anything that moves the chain on: the task, its counter, a payment, the resource being fetched.
  std::ostringstream key;
  key << t.level << '/' << t.progress << '/' << t.done;
  long long paid = 0;
  for (long long s : record_.spent) paid += s;
  key << '/' << paid;
  // Fetching counts as progress while the fetched resource rises past what was held before.
  bool rose = false;
  if (intent_.need != StoneType::not_) {
    int& high = highCounts_[static_cast<size_t>(game::Num(intent_.need)) % kStoneTypes];
    rose = perception_.Count(intent_.need) > high;
  }
  if (key.str() != progressKey_ || rose) {
    progressKey_ = key.str();
    lastProgress_ = time_;
    highCounts_ = perception_.counts();
    tried_.clear();
  }
  std::string attempt = intent_.doing + (intent_.blocker.empty() ? "" : " — " + intent_.blocker);
  if (!attempt.empty() && std::find(tried_.begin(), tried_.end(), attempt) == tried_.end() && tried_.size() < 8)
    tried_.push_back(attempt);
  // Without a chain there is nothing to play towards: said at once.
  bool noChain = !t.chain && time_ > 1.0;
  if (!noChain && time_ - lastProgress_ < settings_.deadEndSeconds) return;
  deadEnd_ = true;
  if (noChain) {
    deadEndMessage_ = "dead end: the scene has no task chain, so there is nothing to play towards";
    pilot_.Stop();
    return;
  }
  std::ostringstream m;
  long long secs = std::llround(settings_.deadEndSeconds);
  m << "dead end: no progress for "
    << (secs % 60 == 0 ? std::to_string(secs / 60) + " simulated minutes" : std::to_string(secs) + " simulated seconds");
  if (t.task)
    m << " at task " << t.level + 1 << " of " << t.total << " (" << game::Name(t.task->taskType) << ", "
      << game::Name(t.task->queryType) << ": \"" << t.task->taskString << "\")";
  m << ".\n  trying: " << (intent_.doing.empty() ? "nothing" : intent_.doing);
  std::string why = intent_.blocker;
  if (why.empty() && unreachableUntil_ > time_)
    why = "cannot reach the place at (" + std::to_string(static_cast<int>(std::lround(unreachableWhere_.x))) + ", " +
          std::to_string(static_cast<int>(std::lround(unreachableWhere_.z))) + ")";
  if (why.empty() && pilot_.stuck()) why = "the way there is blocked (no headway for " + std::to_string(static_cast<int>(pilot_.stuckSeconds())) + " s)";
  if (why.empty() && !intent_.waitingFor.empty()) why = "still waiting for " + intent_.waitingFor;
  if (why.empty()) why = "what it does changes nothing the task counts";
  m << "\n  why it cannot: " << why;
  if (tried_.size() > 1) {
    m << "\n  also tried:";
    for (const std::string& s : tried_) m << "\n    - " << s;
  }
  deadEndMessage_ = m.str();
  pilot_.Stop();
}

void Bot::TrackWait() {
  std::string w = intent_.waitingFor.empty() && !intent_.blocker.empty() ? intent_.blocker : intent_.waitingFor;
  if (w == waitWhat_) return;
  if (!waitWhat_.empty() && time_ - waitFrom_ >= 1.0) record_.waits.push_back(WaitRecord{waitWhat_, waitFrom_, time_});
  waitWhat_ = w;
  waitFrom_ = time_;
}

void Bot::Sample() {
  const Perception& see = perception_;
  ::tw::autoplay::Sample s;
  s.time = std::round(time_ * 1000) / 1000;
  s.counts = see.counts();
  s.fill = see.packFill();
  s.capacity = see.packCapacity();
  s.towers = see.towers();
  s.enemies = see.enemiesAlive();
  s.taskLevel = see.task().level;
  s.playerHealth = see.playerHealth();
  record_.samples.push_back(std::move(s));
  record_.walked = pilot_.walked();
}

std::string Bot::Where() const {
  const TaskView& t = perception_.task();
  std::ostringstream o;
  if (!t.chain) {
    o << "no task chain in the scene";
  } else if (t.finished) {
    o << "the chain is finished: " << t.total << " of " << t.total << " tasks claimed";
  } else {
    o << claimed_ << " tasks claimed, at task " << t.level + 1 << " of " << t.total;
    if (t.task) o << " (" << game::Name(t.task->taskType) << ": \"" << t.task->taskString << "\")";
    if (!intent_.doing.empty()) o << ", " << intent_.doing;
  }
  return o.str();
}

void Bot::Finish() {
  if (!waitWhat_.empty() && time_ - waitFrom_ >= 1.0) record_.waits.push_back(WaitRecord{waitWhat_, waitFrom_, time_});
  waitWhat_.clear();
  record_.walked = pilot_.walked();
  pilot_.Stop();
}

}  // namespace tw::autoplay
