/*
 * Walks the task list once, from first to last, and collects a message for each requirement that
 * cannot be met at that point. Facts about the scene (build areas, resource nodes, upgrade panel
 * and table) are gathered first and stay fixed; what earlier tasks reveal, build or raise is
 * carried along in sets and maps that grow with the walk. Order therefore matters: a task is
 * judged against its predecessors, and its own reveal is added only after its checks. A problem
 * does not stop the walk, so one run can list many.
 */
#include "game/progression/ChainCheck.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/defence/TowerUpgradeArea.h"
#include "game/frame/TowerDataSO.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/SOShare.h"
#include "game/gathering/StoneArea.h"
#include "game/progression/TaskManagerNew.h"
#include "game/progression/UpgradeManagerNew.h"

namespace tw::game {

namespace {

using Area = std::pair<ObjectOpenCloseType, int>;

std::string Where(size_t i, const TaskDataNew& t) {
  return "TaskDataList[" + std::to_string(i) + "] '" + Name(t.taskType) + "'";
}

// Kinds left out here get a single problem and no further checks, so a kind that gains a reporter
// must be added here and given a case in the switch below.
bool KindHasRaiser(QueryType q) {
  return q == QueryType::Count || q == QueryType::dropCount || q == QueryType::OpenObj || q == QueryType::Upgrade ||
         q == QueryType::Exchange;
}

// What a resource needs before it can be had at all: nodes on the island, or a built producer.
ObjectOpenCloseType ProducerOf(StoneType s) {
  // A resource without a producer gives not_, which makes obtainable() look for a node instead.
  // Wood blocks and arrows depend on their machine alone, even if a node of that type exists.
  switch (s) {
    case StoneType::woodblock: return ObjectOpenCloseType::exchangeWood;
    case StoneType::arrow: return ObjectOpenCloseType::exchangeArrow;
    default: return ObjectOpenCloseType::not_;
  }
}

// Amatis, azure and old trees take the third tool level ("Lv 3" on the panel).
constexpr int kStrongToolLevel = 3;
bool NeedsStrongTool(StoneType s) { return s == StoneType::amatis || s == StoneType::azure || s == StoneType::oldtree; }
UpgradeType ToolFor(StoneType s) { return s == StoneType::oldtree ? UpgradeType::axeUpgrade : UpgradeType::pickaxeUpgrade; }

}  // namespace

std::vector<std::string> CheckTaskChain(const std::vector<TaskDataNew>& chain, World& world) {
  std::vector<std::string> out;
  auto problem = [&](size_t i, const TaskDataNew& t, const std::string& what) { out.push_back(Where(i, t) + ": " + what); };

  // Build areas of the scene, and the ones the chain keeps hidden until a task is claimed.
  std::set<Area> areas;
  for (Component* c : world.FindObjectsOfType<Component>(true)) {
    ObjectOpenCloseType type;
    int id = 0;
    if (BuildAreaIdentity(c->gameObject(), type, id)) areas.insert({type, id});
  }
  std::set<Area> linked;
  for (const TaskDataNew& t : chain) {
    ObjectOpenCloseType type;
    int id = 0;
    if (t.areaIndicator.statue && BuildAreaIdentity(t.areaIndicator.connectedArea.get(), type, id)) linked.insert({type, id});
  }
  std::set<StoneType> nodes;
  for (StoneArea* n : world.FindObjectsOfType<StoneArea>(true)) nodes.insert(n->stoneType);
  UpgradeManagerNew* panel = world.FindObjectOfType<UpgradeManagerNew>(true);
  SOShare* share = world.FindObjectOfType<SOShare>(true);
  const GeneralUpgradeDataso* upgrades = share ? share->generalUpgradeDataSO : nullptr;

  // These records start empty, as in a new game. revealed holds single areas by type and id, while
  // built holds types alone, so one finished area satisfies a later need for its type whatever its
  // id.
  std::set<Area> revealed;           // by the claims so far
  std::set<ObjectOpenCloseType> built;  // by the OpenObj tasks so far
  std::map<std::string, size_t> keys;
  std::map<std::pair<UpgradeType, int>, int> lastLevel;  // by upgrade, and by tower for tower rises
  std::map<TaskType, size_t> types;
  // Any tower's rise completes the first pending tower task, so one tower's tasks end before the next's begin.
  std::set<int> towersDone;
  int towerNow = -1;

  auto visible = [&](const Area& a) { return !linked.count(a) || revealed.count(a); };
  auto obtainable = [&](StoneType s) {
    ObjectOpenCloseType producer = ProducerOf(s);
    if (producer != ObjectOpenCloseType::not_) return built.count(producer) > 0;
    return nodes.count(s) > 0;
  };
  // The lookups for opened areas and exchanges in TaskDataSO return the first match without
  // skipping done tasks, so a second task with the same key could not be found. Counts and
  // upgrades skip done tasks and may repeat, which is why they do not come through here. emplace
  // keeps the first index, so a third duplicate is also compared with the first.
  auto sharedKey = [&](size_t i, const TaskDataNew& t, const std::string& key) {
    auto [it, fresh] = keys.emplace(key, i);
    if (!fresh)
      problem(i, t, "shares its lookup key (" + key + ") with " + Where(it->second, chain[it->second]) +
                        "; reports would only ever reach the first");
  };

  for (size_t i = 0; i < chain.size(); ++i) {
    const TaskDataNew& t = chain[i];
    if (t.taskType == TaskType::Not) problem(i, t, "has no task type");
    if (auto [it, fresh] = types.emplace(t.taskType, i); !fresh)
      problem(i, t, "uses the same task type as " + Where(it->second, chain[it->second]));
    if (t.taskString.empty()) problem(i, t, "has no text");
    if (!KindHasRaiser(t.queryType)) {
      problem(i, t, std::string("is of kind '") + Name(t.queryType) + "', which nothing in the game reports");
      // Skipping the rest also skips the reveal at the end: a task that is not reported done
      // reveals nothing, so a later task needing that area is reported as well.
      continue;
    }
    switch (t.queryType) {
      case QueryType::Count:
      case QueryType::dropCount: {
        const auto& c = t.counterTaskValue;
        if (c.requestValue <= 0) problem(i, t, "counts to " + std::to_string(c.requestValue) + "; expected a target above 0");
        // The tests stop at the first hit, so a resource yields one problem at most. For a
        // strong-tool resource the recorded level must have reached 3: after a pickaxe task for
        // level 2 the lookup gives 2, and 2 < 3 is reported; with no such task it gives 0.
        if (c.requestCoinType == StoneType::not_)
          problem(i, t, "counts no resource");
        else if (!obtainable(c.requestCoinType))
          problem(i, t, std::string("counts '") + Name(c.requestCoinType) +
                            "', which cannot be had yet (no node on the island, or its machine is built by no earlier task)");
        else if (NeedsStrongTool(c.requestCoinType) && lastLevel[{ToolFor(c.requestCoinType), 0}] < kStrongToolLevel)
          problem(i, t, std::string("counts '") + Name(c.requestCoinType) + "', which only a level " +
                            std::to_string(kStrongToolLevel) + " " + Name(ToolFor(c.requestCoinType)) +
                            " digs, and no earlier task buys it");
        break;
      }
      case QueryType::OpenObj: {
        ObjectOpenCloseType type;
        int id = 0;
        if (!BuildAreaIdentity(t.openObjectTaskValue.openObject.get(), type, id)) {
          problem(i, t, "opens no build area (openObject is empty or carries no BuildSomthing)");
          break;
        }
        if (type != t.openObjectTaskValue.areaType)
          problem(i, t, std::string("names area type '") + Name(t.openObjectTaskValue.areaType) + "' but its area is '" +
                            Name(type) + "'");
        if (type == ObjectOpenCloseType::storage)
          problem(i, t, "waits for the storage, which a farmer house builds without a report");
        if (!visible({type, id}))
          problem(i, t, std::string("opens '") + Name(type) + "' " + std::to_string(id) +
                            ", which no earlier task reveals (it stays hidden)");
        sharedKey(i, t, std::string("OpenObj ") + Name(type) + " " + std::to_string(id));
        // Counted as built even when a problem was found above, so one mistake does not bring a
        // string of follow-up messages.
        built.insert(type);
        break;
      }
      case QueryType::Upgrade: {
        const auto& u = t.upgradeTaskValue;
        if (u.upgradeType == UpgradeType::not_) {
          problem(i, t, "upgrades nothing");
          break;
        }
        // The map yields 0 for an upgrade not seen before, so a first task may ask for level 1 but
        // not 0. Towers are kept apart by id; the other upgrades share id 0.
        int& last = lastLevel[{u.upgradeType, u.upgradeType == UpgradeType::towerUpgrade ? u.towerID : 0}];
        if (u.requestLevel <= last)
          problem(i, t, "asks for level " + std::to_string(u.requestLevel) + " of '" + Name(u.upgradeType) +
                            "', not above the earlier task's " + std::to_string(last));
        // Keeps the highest level asked so far: for requests 3, 2, 3 the second and the third are
        // both reported, since last stays at 3.
        last = std::max(last, u.requestLevel);
        if (u.upgradeType == UpgradeType::towerUpgrade) {
          if (!u.isTowerUpgrade) problem(i, t, "is a tower upgrade without isTowerUpgrade: no pad would take payment");
          if (!t.taskCamPosition) problem(i, t, "is a tower upgrade without a camera place at its pad");
          // Traced for towers 0, 1, 0: the first sets towerNow to 0, the second moves 0 into
          // towersDone, and the third finds 0 there and is reported. The start value -1 is not a
          // tower and is kept out of the set.
          if (u.towerID != towerNow) {
            if (towersDone.count(u.towerID))
              problem(i, t, "raises tower " + std::to_string(u.towerID) + " again after tower " + std::to_string(towerNow) +
                                "'s tasks; a rise of either tower would complete the first pending one");
            if (towerNow >= 0) towersDone.insert(towerNow);
            towerNow = u.towerID;
          }
          const TowerDataSO* tower = nullptr;
          for (TowerUpgradeArea* pad : world.FindObjectsOfType<TowerUpgradeArea>(true))
            if (pad->_towerDataSO && pad->_towerDataSO->towerID == u.towerID) tower = pad->_towerDataSO;
          // A rise is reported as the new state + 1, so the top state reads as the number of states.
          if (!tower)
            problem(i, t, "raises tower " + std::to_string(u.towerID) + ", which has no upgrade pad in the scene");
          else if (u.requestLevel > static_cast<int>(tower->towerStatesList.size()))
            problem(i, t, "asks tower " + std::to_string(u.towerID) + " for level " + std::to_string(u.requestLevel) +
                              "; it has " + std::to_string(tower->towerStatesList.size()) + " states");
          break;
        }
        // Only upgrades bought in the panel get this far, tower rises having left the case above.
        // The building, the row and the table are checked independently, so one task can gather
        // several problems.
        if (!built.count(ObjectOpenCloseType::mainBuilding))
          problem(i, t, "needs the upgrade panel, but no earlier task builds the upgrade building");
        const UpgradeManagerNew::UpgradePanelUIClass* row = nullptr;
        if (panel)
          for (const auto& e : panel->upgradePanelUIList)
            if (e.upgradeType == u.upgradeType) row = row ? row : &e;
        if (!row) {
          problem(i, t, std::string("has no row '") + Name(u.upgradeType) + "' in the upgrade panel");
        } else if (row->objectOpenCloseType != ObjectOpenCloseType::not_ && !built.count(row->objectOpenCloseType)) {
          problem(i, t, std::string("buys '") + Name(u.upgradeType) + "', whose row stays locked until '" +
                            Name(row->objectOpenCloseType) + "' is built, which no earlier task does");
        }
        const UpgradeDataClass* d = upgrades ? upgrades->DataReturner(u.upgradeType) : nullptr;
        if (!d || d->enableThisPanel)
          problem(i, t, std::string("buys '") + Name(u.upgradeType) + "', which the upgrade table does not sell");
        else if (u.requestLevel > static_cast<int>(d->upgradeValueData.size()))
          problem(i, t, "asks for level " + std::to_string(u.requestLevel) + "; the table has " +
                            std::to_string(d->upgradeValueData.size()));
        break;
      }
      case QueryType::Exchange: {
        const auto& e = t.exchangeTaskValue;
        if (e.requestExchangeValue <= 0) problem(i, t, "expects an exchange of 0");
        if (e.exchangeCoinType == StoneType::not_ || !obtainable(e.exchangeCoinType))
          problem(i, t, "sells a resource that cannot be had");
        // The exchange building is demanded only if the scene has such an area; without one the
        // sale needs nothing built.
        bool exchangeArea = std::any_of(areas.begin(), areas.end(),
                                        [](const Area& a) { return a.first == ObjectOpenCloseType::goldExcahnge; });
        if (exchangeArea && !built.count(ObjectOpenCloseType::goldExcahnge))
          problem(i, t, "sells at the gold exchange, which no earlier task builds");
        sharedKey(i, t, std::string("Exchange ") + Name(e.exchangeCoinType));
        break;
      }
      default: break;
    }
    // Done after the task's own checks because the reveal comes with the claim: a task that opens
    // the very area it reveals is reported as hidden.
    if (t.areaIndicator.statue) {
      ObjectOpenCloseType type;
      int id = 0;
      if (!BuildAreaIdentity(t.areaIndicator.connectedArea.get(), type, id))
        problem(i, t, "reveals no build area (connectedArea is empty or carries no BuildSomthing)");
      else
        revealed.insert({type, id});
    }
  }
  return out;
}

// A missing manager gives a list of one message, so an empty result still means that a chain was
// found and walked.
std::vector<std::string> CheckSceneChain(World& world) {
  TaskManagerNew* m = world.FindObjectOfType<TaskManagerNew>(true);
  if (!m) return {"the scene has no TaskManagerNew"};
  return CheckTaskChain(m->TaskDataList, world);
}

}  // namespace tw::game
