/*
 * Builds a small playable world for each test and hands out the player's components and a node
 * marker. SetUp clears the state kept outside the world, registers the systems, loads the content
 * and the scene, and only then looks up the pointers. Simulated time moves only through Advance,
 * called directly or by Hold and Release. Tests read the outcome from the components and from the
 * event counts behind Raised.
 */
#pragma once
// A flat test island with the shipped player template, the registry and a node marker, on the
// shipped content. Steps the headless world; input goes through the joystick as in play.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/content/Content.h"
#include "engine/core/EventStats.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/frame/EventManager.h"
#include "game/player/PlayerHealthManager.h"
#include "game/player/PlayerMovement.h"

namespace tw::game::fixtures {

class PlayerFixture : public ::testing::Test {
 protected:
  World world{7};
  ContentDB db{std::string(TW_SOURCE_DIR) + "/data"};
  // These pointers are borrowed from the world and filled by SetUp. A test that destroys the node
  // must set node again before using it.
  GameObject* player = nullptr;
  PlayerMovement* pm = nullptr;
  Animator* anim = nullptr;
  Transform* node = nullptr;

  void SetUp() override {
    // Prefs, input and event counts are static and outlive a fixture, so tool levels saved by an
    // earlier test would otherwise carry over.
    Prefs::DeleteAll();
    Input::Reset();
    EventStats::Reset();
    world.AddSystem<InputSystem>();
    world.AddSystem<PhysicsWorld>();
    world.AddSystem<AnimatorSystem>();
    world.AddSystem<TweenSystem>();
    world.AddSystem<AudioSystem>();
    world.AddSystem<HapticsSystem>();
    db.Load();
    // The ground box is 2 high and centred at y = -1, so its top lies at y = 0, the height of the
    // markers.
    db.AddScene("PlayerTest", Json::parse(R"({"objects": [
      {"name": "Ground", "components": [{"type": "BoxCollider", "size": [200, 2, 200], "center": [0, -1, 0]}]},
      {"name": "SOShare", "components": [{"type": "SOShare",
        "generalUpgradeDataSO": {"asset": "GeneralUpgradeDataso"}, "mainDataSO": {"asset": "MainDataSO"},
        "mainInputSO": {"asset": "InputData"}, "mainStoneData": {"asset": "StoneData"},
        "mainCollectData": {"asset": "CollectData"}, "weaponDataSO": {"asset": "WeaponDataSO"},
        "mainbackPackDataSO": {"asset": "BackPackDataSO"}, "exchangeLevelDataSO": {"asset": "ExchangeLevelData"}}]},
      {"template": "Player", "name": "Player"},
      {"name": "Start", "position": [5, 0, 5]},
      {"name": "Elsewhere", "position": [-8, 0, 2]},
      {"name": "Node", "position": [0, 0, 3]}
    ]})"),
                 "scenes/PlayerTest.json");
    db.LoadScene(world, "PlayerTest");
    player = world.Find("Player");
    pm = player->GetComponent<PlayerMovement>();
    anim = player->GetComponent<Animator>();
    node = &world.Find("Node")->transform();
    world.Advance(0.1);  // starts, the player settles on the ground
  }
  // A stick still held at the end of a test would otherwise steer the next one.
  void TearDown() override { Input::Reset(); }

  Vec3 pos() const { return player->transform().position(); }
  // The stick stays held after this returns, so later Advance calls keep walking until Release.
  void Hold(Vec2 dir, double seconds) {
    Input::HoldJoystick(dir);
    world.Advance(seconds);
  }
  void Release(double seconds = 1.0 / 120) {
    Input::HoldJoystick(Vec2(0));
    world.Advance(seconds);
  }
  // Counts since the last EventStats::Reset, including what the scene raised while starting; tests
  // reset just before the stretch they measure.
  int64_t Raised(const char* name) const { return EventStats::Get(name); }
  // A tool model by name, wherever the fight pivot has put the body.
  GameObject* Tool(const std::string& name) const {
    GameObject* hand = world.Find("Player/Model/Body/ArmR/Hand");
    if (!hand) hand = world.Find("Player/Pivot/Model/Body/ArmR/Hand");
    return hand ? hand->FindChild(name) : nullptr;
  }
};

}  // namespace tw::game::fixtures
