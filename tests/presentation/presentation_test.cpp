/*
 * Checks effects, panel switching, distance-driven popups and a delayed scale in small worlds
 * built by hand. A test builds its world, raises an event, calls the component or moves the
 * player, and then advances simulated time so that tweens, delays and timed removals can run
 * before it looks at the result. The effect tests reach the manager through a static event, and
 * the sound and haptics systems through Current(), so one world at a time is alive there. Prefs
 * outlive a world, which makes the clean-up at the start of each effect world part of the setup.
 */
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/audio/Clip.h"
#include "engine/audio/Haptics.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/components/ParticleEffect.h"
#include "engine/tween/Tween.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"
#include "game/presentation/InteractionManager.h"
#include "game/presentation/PanelUIManager.h"
#include "game/presentation/UIOpenClose.h"
#include "game/presentation/customscale.h"

using namespace tw;
using namespace tw::game;

namespace {

struct EffectWorld {
  World world{3};
  ContentDB db;
  InteractionManager* manager = nullptr;
  Transform* spot = nullptr;
  EffectWorld() {
    // The settings test stores its sound and vibration switches in Prefs, and those values would
    // carry over into the next effect world.
    Prefs::DeleteAll();
    world.AddSystem<TweenSystem>();
    world.AddSystem<AudioSystem>()->library().Add("ping", SoundRecipe{});
    world.AddSystem<HapticsSystem>();
    // Red on the root and blue on the child let a test tell untouched template colours from a
    // tint, and show whether a tint reaches nested systems too.
    db.AddTemplate("TwoColours", Json::parse(R"({"name": "TwoColours", "components": [
        {"type": "ParticleEffect", "startColor": "#ff0000", "count": 3}],
        "children": [{"name": "Inner", "components": [{"type": "ParticleEffect", "startColor": "#0000ff", "count": 3}]}]})"));
    manager = world.CreateObject("Effects")->AddComponent<InteractionManager>();
    InteractionManager::EffectData d;
    d.effectType = EffectType::digging;
    d.particle = db.TemplateNamed("TwoColours");
    d.hapticType = HapticType::medium;
    d.particleDestroyTime = 0.5f;
    d.soundClip = "ping";
    // Tests ask for the clip on this same number, through ClipOn(7).
    d.audioSource = 7;
    manager->particleEffectDataList.push_back(d);
    spot = &world.CreateObject("Spot")->transform();
    spot->SetPosition(Vec3(4, 1, 2));
    world.Advance(0.05);
  }
  InteractionData Request(Color c, EffectType t = EffectType::digging) {
    InteractionData r;
    r.effectType = t;
    r.particleSpawnPosition = spot;
    r.particleColor = c;
    // All three outputs are requested, so what really plays depends only on the settings and on
    // the manager's list.
    r.particleStatue = r.vibrationStatue = r.soundStatue = true;
    return r;
  }
  // The order of the result is the order in which the components are found: the root's three
  // particles, then the child's three. Without an instance the list is empty.
  std::vector<Color> ColoursOfTheInstance() {
    std::vector<Color> out;
    if (GameObject* fx = world.Find("TwoColours"))
      for (ParticleEffect* p : fx->GetComponentsInChildren<ParticleEffect>())
        for (const auto& particle : p->particles()) out.push_back(particle.color);
    return out;
  }
  size_t Haptics() { return HapticsSystem::Current()->silent()->played().size(); }
};

}  // namespace

TEST(InteractionManagerTest, WhiteKeepsTheTemplatesColoursAnotherColourTintsEverySystem) {
  struct Case {
    Color requested;
    std::vector<Color> seen;
  };
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
  // Only opaque white means "keep the colours". Alpha 0.999995 is 0.000005 away from it and still
  // counts as white, while white at alpha 0.5 is a real tint and recolours all six particles.
  const Case cases[] = {
      {Color::White(), {red, red, red, blue, blue, blue}},
      {{1, 1, 1, 0.999995f}, {red, red, red, blue, blue, blue}},  // white within rounding
      {green, {green, green, green, green, green, green}},
      {{1, 1, 1, 0.5f}, std::vector<Color>(6, Color{1, 1, 1, 0.5f})},
  };
  for (const Case& c : cases) {
    EffectWorld w;
    InteractionEvent::InteractionPlayAction(w.Request(c.requested));
    GameObject* fx = w.world.Find("TwoColours");
    ASSERT_NE(fx, nullptr);
    EXPECT_NEAR(glm::length(fx->transform().position() - Vec3(4, 1, 2)), 0, 1e-5);
    EXPECT_EQ(w.ColoursOfTheInstance(), c.seen) << c.requested.r << " " << c.requested.g << " " << c.requested.a;
    // The template is set to live 0.5 s, so 0.6 s is just past its removal.
    w.world.Advance(0.6);
    EXPECT_EQ(w.world.Find("TwoColours"), nullptr);  // removed after its lifetime
  }
}

TEST(InteractionManagerTest, SettingsSwitchSoundAndHapticsApart) {
  struct Case {
    int vibration, sound;
    bool haptic, played;
  };
  const Case cases[] = {{1, 1, true, true}, {1, 0, true, false}, {0, 1, false, true}, {0, 0, false, false}};
  for (const Case& c : cases) {
    EffectWorld w;
    Prefs::SetInt(SaveKeys::VibrationStatue(), c.vibration);
    Prefs::SetInt(SaveKeys::SoundStatue(), c.sound);
    InteractionEvent::InteractionPlayAction(w.Request(Color::White()));
    EXPECT_NE(w.world.Find("TwoColours"), nullptr);  // particles whatever the settings
    EXPECT_EQ(w.Haptics() > 0, c.haptic);
    EXPECT_EQ(AudioSystem::Current()->ClipOn(7) == "ping", c.played);
  }
}

TEST(InteractionManagerTest, AnEffectMissingFromTheListPlaysNothing) {
  EffectWorld w;
  Prefs::SetInt(SaveKeys::VibrationStatue(), 1);
  Prefs::SetInt(SaveKeys::SoundStatue(), 1);
  // The list holds a digging entry only, so this type finds no match even though both settings are
  // on.
  InteractionEvent::InteractionPlayAction(w.Request(Color::White(), EffectType::towerState));
  EXPECT_EQ(w.world.Find("TwoColours"), nullptr);
  EXPECT_EQ(w.Haptics(), 0u);
  EXPECT_EQ(AudioSystem::Current()->ClipOn(7), "");
}

TEST(PanelUIManagerTest, CheckPanelsHidesEveryOtherListedPanel) {
  World world;
  auto* m = world.CreateObject("Panels")->AddComponent<PanelUIManager>();
  EXPECT_EQ(PanelUIManager::panelUIManager.get(), m);
  using P = PanelUIManager::PanelTypes;
  for (P t : {P::upgradePanel, P::exchangePanel, P::settingsPanel}) {
    PanelUIManager::UIPanelClass c;
    c.panelType = t;
    // Naming each object after its panel type is what lets the checks below find it by name.
    c.ui_panel.reset(world.CreateObject(Name(t)));
    m->UIPanelDataList.push_back(c);
  }
  m->CheckPanels(P::exchangePanel);
  EXPECT_FALSE(world.Find("upgradePanel")->activeSelf());
  EXPECT_TRUE(world.Find("exchangePanel")->activeSelf());
  // This panel is checked by its scale, which has to be zero straight after the call: no time is
  // advanced here and the world has no tween system.
  EXPECT_NEAR(world.Find("settingsPanel")->transform().localScale().x, 0, 1e-6);
  world.Find("exchangePanel")->SetActive(true);
  // None of the three listed panels has this type, so none is spared, not even the exchange panel
  // kept a moment ago.
  m->CheckPanels(P::not_);
  for (auto& c : m->UIPanelDataList) EXPECT_FALSE(c.ui_panel->activeSelf()) << Name(c.panelType);
}

namespace {
struct PanelWorld {
  World world;
  GameObject* player;
  UIOpenClose* spot;
  Transform* panel;
  explicit PanelWorld(float distance) {
    world.AddSystem<TweenSystem>();
    player = world.CreateObject("Player");
    player->tag = "Player";
    GameObject* g = world.CreateObject("BuildSpot");
    g->AddComponent<BoxCollider>()->isTrigger = true;
    panel = &world.CreateObject("Panel", &g->transform())->transform();
    // A scale other than 1 shows that opening returns the panel to its own size and not to unit
    // scale.
    panel->SetLocalScale(Vec3(2));
    spot = g->AddComponent<UIOpenClose>();
    spot->_uiTransform.reset(panel);
    // The spot stays at the origin, so the x coordinate is the distance itself.
    player->transform().SetPosition(Vec3(distance, 0, 0));
  }
};
}  // namespace

TEST(UIOpenCloseTest, TenUnitsAwayIsOutOfRange) {
  struct Case {
    float distance;
    bool open;
  };
  // The limit is exclusive: 9.99 opens the panel, exactly 10 does not.
  const Case cases[] = {{9.99f, true}, {10.0f, false}, {25, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    PanelWorld w(c.distance);
    w.world.Advance(0.8);
    EXPECT_EQ(w.spot->flag, c.open);
    EXPECT_EQ(w.panel->gameObject()->activeSelf(), c.open);
    EXPECT_NEAR(w.panel->localScale().x, c.open ? 2 : 0, 1e-4);
    EXPECT_EQ(w.spot->_enabled, c.open);
  }
}

TEST(UIOpenCloseTest, PanelOpensWhenThePlayerComesAndClosesWhenHeLeaves) {
  PanelWorld w(20);
  w.world.Advance(0.8);
  EXPECT_FALSE(w.panel->gameObject()->activeSelf());
  w.player->transform().SetPosition(Vec3(3, 0, 0));
  // The two steps of 0.3 s straddle the end of the scale-up: at 0.3 s it is still running, at 0.6
  // s it has finished.
  w.world.Advance(0.3);
  EXPECT_FALSE(w.spot->flag);  // flips only when the scale-up completes
  w.world.Advance(0.3);
  EXPECT_TRUE(w.spot->flag);
  EXPECT_NEAR(w.panel->localScale().x, 2, 1e-4);
  w.player->transform().SetPosition(Vec3(30, 0, 0));
  w.world.Advance(0.7);
  EXPECT_FALSE(w.spot->flag);
  EXPECT_FALSE(w.panel->gameObject()->activeSelf());
}

TEST(UIOpenCloseTest, ATaskHoldsThePanelOpenThreeSecondsThenTheDistanceRuleReturns) {
  PanelWorld w(30);
  w.world.Advance(0.8);
  // The player stands 30 units away, so only the task can open the panel. At 2.5 s the hold still
  // applies; at 3.7 s the three seconds and the closing tween are both over.
  w.spot->TaskUIOpenClose(true);
  w.world.Advance(2.5);
  EXPECT_TRUE(w.panel->gameObject()->activeSelf());
  EXPECT_NEAR(w.panel->localScale().x, 2, 1e-4);
  w.world.Advance(1.2);
  EXPECT_FALSE(w.panel->gameObject()->activeSelf());
  // Closed for good: coming near opens it again.
  w.player->transform().SetPosition(Vec3(1, 0, 0));
  w.world.Advance(0.7);
  EXPECT_TRUE(w.panel->gameObject()->activeSelf());
  EXPECT_NEAR(w.panel->localScale().x, 2, 1e-4);
}

TEST(CustomScaleTest, ScalesShortlyAfterStartOnlyWhenAskedAndNonZero) {
  struct Case {
    bool on;
    Vec3 value, expected;
  };
  // A zero vector counts as "not set" and leaves the scale at one, so the object does not vanish.
  const Case cases[] = {{true, {2, 3, 4}, {2, 3, 4}}, {false, {2, 3, 4}, {1, 1, 1}}, {true, {0, 0, 0}, {1, 1, 1}}};
  for (const Case& c : cases) {
    World world;
    auto* s = world.CreateObject("Thing")->AddComponent<customscale>();
    s->_scaleStaute = c.on;
    s->_scaleValue = c.value;
    // Nothing may change by 0.05 s, and the scale has to be in place by 0.15 s, so the delay lies
    // between the two.
    world.Advance(0.05);
    EXPECT_NEAR(s->transform()->localScale().x, 1, 1e-6);
    world.Advance(0.1);
    EXPECT_NEAR(glm::length(s->transform()->localScale() - c.expected), 0, 1e-6);
  }
}
