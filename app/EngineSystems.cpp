#include "app/Session.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Ads.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/render/components/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"

namespace tw::app {

namespace {
// World canvases face the main camera and are tapped through it: tell the UI where it is.
class UICameraFeed final : public WorldSystem {
 public:
  void BeginFrame(World& w) override {
    Camera* cam = Camera::Main(w);
    if (!cam) {
      UI::ClearCamera();
      return;
    }
    Vec2 screen = Input::ScreenSize();
    float aspect = screen.y > 0 ? screen.x / screen.y : 9.0f / 16.0f;
    UI::SetCamera(cam->transform()->position(), cam->ProjectionMatrix(aspect) * cam->ViewMatrix());
  }
};
}  // namespace

// Frame order matters: input first, the store's commit last.
void InstallEngineSystems(World& w, const Options& o, const std::string& saveDir) {
  w.AddSystem<InputSystem>();
  w.AddSystem<UICameraFeed>();
  // After the input system: it reads this frame's pointer. Headless runs lay out (for taps and
  // ray casts) but build no triangles unless a screenshot is wanted.
  w.AddSystem<UISystem>(w)->buildDrawLists = !o.headless || !o.screenshot.empty();
  w.AddSystem<PhysicsWorld>();
  w.AddSystem<NavMeshSystem>();
  w.AddSystem<AnimatorSystem>();
  w.AddSystem<TweenSystem>();
  // Silent until the window loop installs the sound device (InstallSdlAudio / InstallSdlRumble).
  w.AddSystem<AudioSystem>()->SetLibrary(SoundLibraryFor(o.dataDir));
  w.AddSystem<HapticsSystem>();
  // The house banner and the quiet analytics; their settings come from the command line or the environment.
  AdsSettings& ads = w.AddSystem<AdsSystem>()->settings;
  ads = AdsSettings::FromEnvironment("TIMBERWATCH");
  if (!o.adsSdkKey.empty()) ads.sdkKey = o.adsSdkKey;
  if (!o.adsBannerUnit.empty()) ads.bannerAdUnitId = o.adsBannerUnit;
  // The store's end-of-frame commit writes whatever any system or behaviour set in the frame.
  w.AddSystem<PrefsSystem>(saveDir);
}

}  // namespace tw::app
