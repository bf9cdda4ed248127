#pragma once
// The autoplayer: plays the game through the joystick and taps, deciding from what the screen
// and the island show. Each frame it looks, picks what to do by the current task's kind (the
// strategy table in Bot.cpp), and steers; it notices a dead end when nothing moves on for a while.
#include <memory>
#include <string>

#include "app/autoplay/Perception.h"
#include "app/autoplay/Pilot.h"
#include "app/autoplay/Report.h"

namespace tw::game {
class UpgradeManagerNew;
}

namespace tw::autoplay {

struct BotSettings {
  double deadEndSeconds = 300;  // no progress for this long is a dead end
  double decideEvery = 0.1;     // seconds between decisions; the walk is steered every frame
  double scanEvery = 1.0;       // seconds between scans of the island's objects
};

// What the bot is doing now. `waitingFor` marks a wait (shown among the report's waits);
// `blocker` says why the current goal cannot be reached (the dead-end message uses it).
struct Intent {
  enum class Act { idle, walk, tap } act = Act::idle;
  Vec3 target{0};
  float radius = 1;
  ObjectRef<GameObject> tapElement;
  ObjectRef<GameObject> targetObject;  // the piece or node walked to, if any
  Vec2 tapScreen{0, 0};
  std::string doing;
  std::string waitingFor;
  std::string blocker;
  StoneType need = StoneType::not_;  // the resource the goal gathers, if any
};

class Bot {
 public:
  Bot(World& w, RunRecord& record, BotSettings settings = {});
  ~Bot();

  // Call before each game frame with the frame's time step.
  void BeforeFrame(float dt);
  // Call after each game frame: records what changed.
  void AfterFrame(float dt);

  // The run ends: the chain is finished, or a dead end was found.
  bool finished() const { return perception_.task().chain && perception_.task().finished; }
  bool deadEnd() const { return deadEnd_; }
  const std::string& deadEndMessage() const { return deadEndMessage_; }
  // Tasks claimed so far and the type of the last claimed one.
  int claimed() const { return claimed_; }
  const std::string& lastClaimedType() const { return lastClaimed_; }
  double time() const { return time_; }
  const Perception& perception() const { return perception_; }
  const Intent& intent() const { return intent_; }
  // The run is over: closes the open wait.
  void Finish();
  // One line: where the run stands.
  std::string Where() const;

 private:
  Intent Decide();
  Intent ForTask();
  Intent Gather(StoneType type, int want, const std::string& purpose);
  Vec3 DigSpot(const NodeView& node);
  Intent PayAt(GameObject* target, const std::string& what);
  // Carries a load of at least `load` (or a full backpack) before walking over.
  Intent DeliverTo(GameObject* target, StoneType type, int load = 10);
  Intent Hunt();
  Intent BuyUpgrade(UpgradeType type, int level);
  Intent Sell(StoneType type, int amount);
  // A tower under attack running out of arrows is supplied before the task goes on.
  bool Defend(Intent& out);
  // Making a resource that no node yields (arrows, woodblocks): feed the machine, take its output.
  bool Produce(StoneType type, int want, Intent& out);
  Intent StandIn(GameObject* zone, const std::string& doing, bool mustBeOpen = true);
  Intent StepOut(GameObject* zone, const std::string& doing);
  // The backpack is full of what the goal does not need: throw the largest such pile away.
  Intent MakeRoom(StoneType keep);
  void Act(float dt);
  void KeepOutOfZones();
  bool DigStalled(const Intent& next);
  bool Unreachable(const GameObject* g) const;
  bool OnMat(const Vec3& p) const;
  void TrackTasks();
  void TrackProgress();
  void TrackWait();
  void Sample();

  World& world_;
  RunRecord& record_;
  BotSettings settings_;
  Perception perception_;
  Pilot pilot_;
  Intent intent_;
  double time_ = 0;
  double nextDecision_ = 0, nextScan_ = 0, nextSample_ = 0;
  // The node being dug, kept until it breaks.
  ObjectRef<GameObject> digging_;
  ObjectRef<GameObject> digSpotFor_;
  Vec3 digSpot_{0};
  // A node the player stands at to dig: its hit count at the last look, unchanged since.
  ObjectRef<GameObject> digStallNode_;
  int digHits_ = -1;
  double digStillSince_ = 0;
  // Paying at a pad goes on while anything it takes is carried.
  ObjectRef<GameObject> paying_;
  bool defending_ = false;
  int defendCarried_ = 0;        // arrows carried at the last look while supplying
  double defendRestUntil_ = -1;  // no new supply run before then
  bool handing_ = false;         // a load is being handed over: the rest of it follows
  double handedAt_ = -1;         // the last arrow of it taken, then
  int defendTower_ = 0;          // the tower supplied, and its arrow drop
  ObjectRef<GameObject> defendDrop_;
  // An upgrade that helps is being bought (the panel stays open for it).
  bool upgradeWanted_ = false;
  ObjectRef<GameObject> offMat_;
  ObjectRef<game::UpgradeManagerNew> upgradePanel_;  // the upgrade mat, while the bot keeps off it
  // A machine to leave and walk into again (its offers and deliveries start on entering).
  ObjectRef<GameObject> reenter_;
  double padIdleSince_ = -1;  // standing in a pad that does not count the player in, since
  // Progress of the chain, for the dead-end watch.
  std::string progressKey_;
  double lastProgress_ = 0;
  std::array<int, kStoneTypes> highCounts_{};
  std::vector<std::string> tried_;
  // Pieces and nodes the walk could not reach, left alone for a while.
  std::vector<std::pair<ObjectRef<GameObject>, double>> unreachable_;
  std::vector<ObjectRef<GameObject>> failedOnce_;
  // The walk under way: its target and how long it has been walked to.
  ObjectRef<GameObject> walkObject_;
  Vec3 walkTarget_{1e9f};
  float walkFor_ = 0;
  std::vector<std::pair<ObjectRef<GameObject>, float>> walkedTo_;
  Vec3 unreachableWhere_{1e9f};
  double unreachableUntil_ = -1;
  bool deadEnd_ = false;
  std::string deadEndMessage_;
  int claimed_ = 0;
  std::string lastClaimed_;
  int lastLevel_ = -1;
  bool lastDone_ = false;
  std::string waitWhat_;
  double waitFrom_ = 0;
  std::array<int, kStoneTypes> lastCounts_{};
  struct Listeners;
  std::unique_ptr<Listeners> listeners_;
};

}  // namespace tw::autoplay
