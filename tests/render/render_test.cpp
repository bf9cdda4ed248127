// Draws the shipped MainScene offscreen and reads the pixels back. Needs a GL 3.3 core context
// (SDL_VIDEODRIVER=offscreen on Mesa); without one the test fails and says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/Light.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/render/components/ParticleEffect.h"
#include "engine/input/Input.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UI.h"

namespace tw {
namespace {

// Renders a loaded scene into a 270 by 480 target, reads the pixels back and judges them by colour
// within loose bounds. One hidden window and one renderer are shared through statics by a whole
// suite, while each test gets its own content and world. A test changes the world or the global
// list of canvases, calls Draw, then samples with At. At reads the copy made by the last Draw, so
// a change stays invisible until Draw runs again. The second fixture reuses all this, but adds a
// UI system and loads scenes by name.
constexpr int kW = 270, kH = 480;

struct Rgb {
  int r, g, b;
};

class RenderMainScene : public ::testing::Test {
 public:
  // A failure here is not reported at once: renderer_ stays null and error_ keeps the reason,
  // which SetUp turns into a failed assertion. The derived fixture is a suite of its own and
  // inherits this function, so it runs once more for that suite.
  static void SetUpTestSuite() {
    WindowOptions wo;
    wo.hidden = true;
    wo.width = kW;
    wo.height = kH;
    const char* env = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as unset and also selects the offscreen driver.
    wo.videoDriver = env && *env ? env : "offscreen";
    // release() hands the window to a raw static pointer, so TearDownTestSuite has to delete it.
    window_ = Window::Open(wo, error_).release();
    if (window_) {
      renderer_ = new Renderer();
      if (!renderer_->Init(&Window::GetProcAddress, error_)) {
        delete renderer_;
        renderer_ = nullptr;
      }
    }
  }
  static void TearDownTestSuite() {
    // The renderer goes first, while the window it was initialised with still exists.
    delete renderer_;
    delete window_;
    // Both pointers are reset because the next suite tests them again; a stale renderer_ would
    // pass the null check in SetUp.
    renderer_ = nullptr;
    window_ = nullptr;
  }

  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so the bodies use renderer_ and
    // world_ without checking them.
    ASSERT_NE(renderer_, nullptr) << "no OpenGL 3.3 core context for rendering: " << error_
                                  << " (tests run with SDL_VIDEODRIVER=offscreen on Mesa llvmpipe)";
    world_.reset();  // one world and content at a time: each remembers the one before it
    db_.reset();
    db_ = std::make_unique<ContentDB>(std::string(TW_SOURCE_DIR) + "/data");
    db_->Load();
    world_ = std::make_unique<World>();
    db_->LoadScene(*world_, "MainScene");
    world_->Advance(1.5);  // resource nodes have grown their first models
    // The canvas list is reached through a static call and does not belong to the world, so it is
    // emptied to start each test with no panels left over.
    UIFrame::Current().canvases.clear();
  }
  void TearDown() override { UIFrame::Current().canvases.clear(); }

  void Draw() {
    // The target size and the UI size are equal, so one canvas unit is one pixel. Points projected
    // with Vec2(kW, kH) can likewise go straight to At.
    renderer_->Render(*world_, kW, kH, Vec2(kW, kH));
    int w = 0, h = 0;
    ASSERT_TRUE(renderer_->ReadPixels(pixels_, w, h));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
  }
  // Mean colour of a small square around (x, y), in 0..255.
  Rgb At(int x, int y) const {
    // Averages 25 samples, from two pixels left and above to two right and below. Coordinates are
    // clamped, so near an edge the border pixels count more than once: At(0, 0) reads pixel (0, 0)
    // nine times. Needs an earlier Draw, since pixels_ starts empty.
    long s[3] = {0, 0, 0};
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        int px = std::clamp(x + dx, 0, kW - 1), py = std::clamp(y + dy, 0, kH - 1);
        // Rows are stored from the top, four bytes a pixel. The centre (135, 240) starts at byte
        // (240 * 270 + 135) * 4 = 259740. The fourth byte, alpha, is not summed.
        const uint8_t* p = &pixels_[(static_cast<size_t>(py) * kW + px) * 4];
        for (int c = 0; c < 3; ++c) s[c] += p[c];
        ++n;
      }
    return {static_cast<int>(s[0] / n), static_cast<int>(s[1] / n), static_cast<int>(s[2] / n)};
  }
  static bool Near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
  }
  MeshRenderer* GrassTop() {
    // Takes the second MeshRenderer on the ground object, so it depends on the order of components
    // in the scene data. Gives null when there are fewer than two.
    auto rs = world_->Find("Island/Ground")->GetComponents<MeshRenderer>();
    return rs.size() > 1 ? rs[1] : nullptr;
  }

  // Static because gtest builds a new fixture object for each test, while the window and renderer
  // must last for the suite.
  static inline Window* window_ = nullptr;
  static inline Renderer* renderer_ = nullptr;
  static inline std::string error_;
  // Declared before world_, so the world is destroyed first and the content after it, the same
  // order as the resets in SetUp.
  std::unique_ptr<ContentDB> db_;
  std::unique_ptr<World> world_;
  std::vector<uint8_t> pixels_;
};

::testing::AssertionResult IsSky(Rgb c) {
  // Sky colours are light blue: blue strongest, red weakest.
  if (c.b > 200 && c.b >= c.g && c.g > c.r) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not sky: " << c.r << "," << c.g << "," << c.b;
}

TEST_F(RenderMainScene, SkyAtTheTopGroundInTheMiddleWrittenAsPng) {
  Draw();
  EXPECT_TRUE(IsSky(At(kW / 2, 3)));
  EXPECT_TRUE(IsSky(At(10, 3)));
  Rgb mid = At(kW / 2, kH / 2);
  EXPECT_TRUE(mid.g > mid.r + 20 && mid.g > mid.b + 20) << "grass expected, got " << mid.r << "," << mid.g << ","
                                                        << mid.b;
  EXPECT_GT(renderer_->stats().instances, 10);
  EXPECT_GT(renderer_->stats().shadowCasters, 0);

  // The process id keeps test processes running side by side from writing to the same file.
  auto path = std::filesystem::temp_directory_path() / ("tw_render_test_" + std::to_string(::getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(WritePng(path.string(), kW, kH, pixels_, error)) << error;
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  std::filesystem::remove(path);
}

TEST_F(RenderMainScene, TreesCastShadowsAwayFromTheSun) {
  Draw();
  Vec3 dir = world_->Find("Sun")->GetComponent<Light>()->Direction();
  // The next step divides by -dir.y, so the sun must point clearly downwards. With dir.y = -0.5
  // the factor is 2.5 / 0.5 = 5; near zero the shadow point would fly far out of view.
  ASSERT_LT(dir.y, -0.2f);
  Camera* cam = Camera::Main(*world_);
  Vec3 tree = world_->Find("Forest/Tree1")->transform().position();
  // Where a point 2.5 units up the tree throws its shadow, and the same distance towards the sun.
  Vec3 along = Vec3(dir.x, 0, dir.z) * (2.5f / -dir.y);
  auto brightness = [&](Vec3 p) {
    Vec3 s = cam->WorldToScreenPoint(p, Vec2(kW, kH));
    Rgb c = At(static_cast<int>(s.x), static_cast<int>(s.y));
    return c.r + c.g + c.b;
  };
  // The two points lie equally far from the trunk on opposite sides. If the sunlit one sums to
  // 400, the shaded one must stay below 340.
  int shade = brightness(tree + along), lit = brightness(tree - along);
  EXPECT_LT(shade, lit * 0.85) << "shadow " << shade << ", sunlit " << lit;
}

TEST_F(RenderMainScene, RunTimeChangesShowInTheNextFrame) {
  Draw();
  // Used only in the failure message, to show what the pixel was before a change.
  Rgb grass = At(kW / 2, kH / 2);
  struct Case {
    const char* what;
    std::function<void(RenderMainScene&)> change;
    std::function<bool(Rgb)> expect;
  } cases[] = {
      {"colour set at run time", [](RenderMainScene& t) { t.GrassTop()->SetColor(Color(1, 0, 0, 1)); },
       [](Rgb c) { return c.r > 150 && c.g < 60 && c.b < 60; }},
      {"hidden grass shows the sand", [](RenderMainScene& t) { t.GrassTop()->visible = false; },
       [](Rgb c) { return c.r > c.b + 40 && c.g > c.b + 20; }},
      {"an inactive island shows the sea", [](RenderMainScene& t) { t.world_->Find("Island")->SetActive(false); },
       [](Rgb c) { return c.b > c.r + 40; }},
      {"screen canvas over the view",
       [](RenderMainScene&) {
         UICanvasDraw c;
         c.list.vertices = {{{0, 0}, {0, 0}, Color(1, 0, 1, 1)},
                            {{kW, 0}, {1, 0}, Color(1, 0, 1, 1)},
                            {{kW, kH}, {1, 1}, Color(1, 0, 1, 1)},
                            {{0, kH}, {0, 1}, Color(1, 0, 1, 1)}};
         c.list.indices = {0, 1, 2, 0, 2, 3};
         c.list.cmds = {{nullptr, 0, 6, false, {}}};
         UIFrame::Current().canvases.push_back(c);
       },
       [](Rgb c) { return c.r > 240 && c.g < 15 && c.b > 240; }},
      {"textured screen canvas",
       [](RenderMainScene&) {
         // Static because the draw command holds a pointer to the image, and Draw reads it after
         // this lambda has returned.
         static UIImage img;
         img.width = img.height = 2;
         img.rgba.assign(16, 0);
         for (int i = 0; i < 4; ++i) img.rgba[i * 4 + 1] = img.rgba[i * 4 + 3] = 255;  // opaque green
         ++img.version;
         UICanvasDraw c;
         c.list.vertices = {{{kW / 2.f - 20, kH / 2.f - 20}, {0, 0}, Color::White()},
                            {{kW / 2.f + 20, kH / 2.f - 20}, {1, 0}, Color::White()},
                            {{kW / 2.f + 20, kH / 2.f + 20}, {1, 1}, Color(0, 0, 1, 1)}};
         c.list.indices = {0, 1, 2};
         // Replaces the blue given to the third corner. With white at all three corners the
         // image's green is expected untinted.
         c.list.vertices[2].color = Color::White();
         c.list.cmds = {{&img, 0, 3, false, {}}};
         UIFrame::Current().canvases.push_back(c);
       },
       [](Rgb c) { return c.g > 240 && c.r < 15 && c.b < 15; }},
  };
  for (auto& c : cases) {
    // Builds a fresh world for each case, so a hidden or recoloured object does not carry over
    // into the next.
    SetUp();
    c.change(*this);
    world_->Advance(1.0 / 120);
    Draw();
    // Samples (141, 234), not the centre. The textured triangle has corners (115, 220), (155, 220)
    // and (155, 260), and its long edge runs exactly through the centre (135, 240). Six pixels
    // right and up puts the whole 5 by 5 square inside it.
    Rgb now = At(kW / 2 + 6, kH / 2 - 6);
    EXPECT_TRUE(c.expect(now)) << c.what << ": got " << now.r << "," << now.g << "," << now.b << " (grass was "
                               << grass.r << "," << grass.g << "," << grass.b << ")";
    // Removes the canvas a case pushed. gtest calls TearDown once more at the end, which only
    // clears an empty list.
    TearDown();
  }
}

TEST_F(RenderMainScene, AFadedShapeShowsWhatStandsBehindItThroughOneVeil) {
  GameObject* cam = world_->Find("Main Camera");
  Vec3 camPos = cam->transform().position();
  Vec3 fwd = cam->transform().forward();
  // Places a thin box on the camera's view axis, turned with the camera, so slabs at different
  // distances line up behind one another at the centre pixel.
  auto slab = [&](const char* name, float ahead, Color c) {
    GameObject* g = world_->CreateObject(name);
    g->transform().SetPosition(camPos + fwd * ahead);
    g->transform().SetRotation(cam->transform().rotation());
    auto* mr = g->AddComponent<MeshRenderer>();
    mr->size = Vec3(3, 3, 0.2f);
    mr->color = c;
    mr->castShadows = false;
    return mr;
  };
  slab("Back", 9, Color(1, 0, 0, 1));
  MeshRenderer* front = slab("Front", 5, Color(0, 0, 1, 1));
  MeshRenderer* inner = slab("Inner", 5.5f, Color(0, 1, 0, 1));  // inside the same faded thing
  Draw();
  // The opaque picture comes first as a baseline: the blue slab at 5 must fully hide the green one
  // at 5.5 and the red one at 9.
  Rgb solid = At(kW / 2, kH / 2);
  EXPECT_TRUE(solid.b > 150 && solid.r < 60) << solid.r << "," << solid.g << "," << solid.b;
  front->fade = 0.3f;
  inner->fade = 0.3f;
  Draw();
  Rgb seen = At(kW / 2, kH / 2);
  EXPECT_GT(seen.r, 100) << "the red slab behind shows through";
  EXPECT_GT(seen.b, 20) << "the faded slab still shows";
  EXPECT_LT(seen.g, 30) << "only the nearest faded surface blends, not the one inside it";

  // A floating panel behind the faded slab shows through it as well.
  inner->visible = false;
  UICanvasDraw c;
  c.worldSpace = true;
  Mat4 m(1.0f);
  m[0] = Vec4(cam->transform().right(), 0);
  m[1] = Vec4(-cam->transform().up(), 0);
  m[2] = Vec4(fwd, 0);
  // At 7 units the panel stands between the faded slab at 5 and the red one at 9.
  m[3] = Vec4(camPos + fwd * 7.0f, 1);
  c.world = m;
  c.list.vertices = {{{-1, -1}, {0, 0}, Color(1, 1, 0, 1)},
                     {{1, -1}, {1, 0}, Color(1, 1, 0, 1)},
                     {{1, 1}, {1, 1}, Color(1, 1, 0, 1)},
                     {{-1, 1}, {0, 1}, Color(1, 1, 0, 1)}};
  c.list.indices = {0, 1, 2, 0, 2, 3};
  c.list.cmds = {{nullptr, 0, 6, false, {}}};
  UIFrame::Current().canvases.push_back(c);
  Draw();
  Rgb panel = At(kW / 2, kH / 2);
  // Green is the telling channel: the visible slabs are blue and red and the green one is hidden,
  // so a strong green here has to come from the yellow panel.
  EXPECT_GT(panel.g, 100) << "the yellow panel behind: " << panel.r << "," << panel.g << "," << panel.b;
}

TEST_F(RenderMainScene, WorldCanvasDrawsInTheViewBehindNearerGeometry) {
  // A panel standing on the grass in the middle of the view, facing the camera.
  Draw();
  GameObject* cam = world_->Find("Main Camera");
  Vec3 camPos = cam->transform().position();
  Vec3 fwd = cam->transform().forward();
  Vec3 at = camPos + fwd * 12.0f;
  UICanvasDraw c;
  c.worldSpace = true;
  // Canvas units are metres here; the panel spans the camera's right and up axes.
  Mat4 m(1.0f);
  // GLM matrices are indexed by column, so these four lines say where canvas x, canvas y, canvas z
  // and the origin go in the world. The corner (-2, -2) lands two units left and two up from the
  // panel's centre.
  m[0] = Vec4(cam->transform().right(), 0);
  m[1] = Vec4(-cam->transform().up(), 0);  // canvas y grows downwards
  m[2] = Vec4(fwd, 0);
  m[3] = Vec4(at, 1);
  c.world = m;
  c.list.vertices = {{{-2, -2}, {0, 0}, Color(1, 1, 0, 1)},
                     {{2, -2}, {1, 0}, Color(1, 1, 0, 1)},
                     {{2, 2}, {1, 1}, Color(1, 1, 0, 1)},
                     {{-2, 2}, {0, 1}, Color(1, 1, 0, 1)}};
  c.list.indices = {0, 1, 2, 0, 2, 3};
  c.list.cmds = {{nullptr, 0, 6, false, {}}};
  UIFrame::Current().canvases.push_back(c);
  Draw();
  Rgb centre = At(kW / 2, kH / 2);
  // The bounds are close to pure yellow, so the panel must come out at its own colour, without the
  // scene's shading.
  EXPECT_TRUE(centre.r > 230 && centre.g > 230 && centre.b < 40) << centre.r << "," << centre.g << "," << centre.b;

  // A box between the camera and the panel hides it: world canvases are depth tested.
  GameObject* wall = world_->CreateObject("Wall");
  // Half-way to the panel, which stands at 12. The canvas is still in the list, so the next Draw
  // has both to sort by depth.
  wall->transform().SetPosition(camPos + fwd * 6.0f);
  wall->transform().SetRotation(cam->transform().rotation());
  auto* mr = wall->AddComponent<MeshRenderer>();
  mr->size = Vec3(4, 4, 0.2f);
  mr->color = Color(0, 0, 0, 1);
  mr->castShadows = false;
  Draw();
  centre = At(kW / 2, kH / 2);
  EXPECT_TRUE(centre.r < 90 && centre.g < 90) << centre.r << "," << centre.g << "," << centre.b;
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The screen UI as the game draws it: the UI system lays out and builds the lists each frame.
class RenderScreenUI : public RenderMainScene {
 public:
  // Replaces the base SetUp and leaves world_ empty, so a test has to call Load before it draws or
  // looks up an element.
  void SetUp() override {
    ASSERT_NE(renderer_, nullptr) << "no OpenGL 3.3 core context for rendering: " << error_;
    db_ = std::make_unique<ContentDB>(std::string(TW_SOURCE_DIR) + "/data");
    db_->Load();
  }
  void Load(const std::string& scene) {
    // The old world goes before the new one is built, while db_ stays, so one test can load
    // several scenes in turn.
    world_.reset();
    world_ = std::make_unique<World>();
    Input::SetScreenSize(Vec2(kW, kH));
    auto* ui = world_->AddSystem<UISystem>(*world_);
    // The size is set before the scene loads and time advances, so the first layout already uses
    // the target's size and screenRect matches pixel positions.
    ui->SetScreenSize(Vec2(kW, kH));
    db_->LoadScene(*world_, scene);
    world_->Advance(1.5);
  }
  // The pixel a little inside the left edge of an element, half-way down.
  Rgb Inside(const std::string& path) {
    GameObject* g = world_->Find(path);
    // EXPECT is used because gtest's ASSERT macros return without a value and cannot be used in a
    // function returning Rgb. A missing element is reported and then read as black.
    EXPECT_NE(g, nullptr) << path;
    auto* rt = g ? g->GetComponent<RectTransform>() : nullptr;
    EXPECT_TRUE(rt && rt->laidOut) << path;
    if (!rt) return {0, 0, 0};
    UIBounds r = rt->screenRect;
    return At(static_cast<int>(r.min.x + 0.1f * r.size().x), static_cast<int>(r.center().y));
  }
};

TEST_F(RenderScreenUI, TheOpenBackpackDrawsOverTheTaskPanelAndTheSettingsButton) {
  Load("MainScene");
  world_->Find("HUD/BackpackPanel")->SetActive(true);
  // Activating the panel is not enough: the UI system needs time to run before the panel is laid
  // out and in the draw lists.
  world_->Advance(0.2);
  Draw();
  // The close button is a dark disc; right of its cross, where the settings button lies beneath, nothing else shows.
  auto* rt = world_->Find("HUD/BackpackPanel/Card/Close")->GetComponent<RectTransform>();
  ASSERT_TRUE(rt && rt->laidOut);
  UIBounds r = rt->screenRect;
  Rgb at = At(static_cast<int>(r.min.x + 0.8f * r.size().x), static_cast<int>(r.min.y + 0.7f * r.size().y));
  EXPECT_TRUE(Near(at, Rgb{0x3b, 0x2a, 0x14}, 30)) << at.r << "," << at.g << "," << at.b;
}

TEST_F(RenderScreenUI, TitleScreenAndIslandHudSitWhereTheLayoutPutsThem) {
  const Rgb buttonYellow{0xf4, 0xb4, 0x00};
  Load("Starter");
  Draw();
  EXPECT_TRUE(Near(Inside("TitleCanvas/PlayButton"), buttonYellow, 40));
  Rgb above = At(kW / 2, 3);
  // Guards against a false pass, since a screen filled with yellow would also satisfy the button
  // check.
  EXPECT_FALSE(Near(above, buttonYellow, 60)) << "the title screen is not all button";

  Load("MainScene");
  Draw();
  EXPECT_TRUE(IsSky(At(kW / 2, static_cast<int>(kH * 0.12f))));
  EXPECT_TRUE(Near(Inside("HUD/BackpackButton"), buttonYellow, 40));
  Rgb mid = At(kW / 2, kH / 2);
  EXPECT_TRUE(mid.g > mid.r + 20 && mid.g > mid.b + 20) << "grass expected, got " << mid.r << "," << mid.g << ","
                                                        << mid.b;
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST_F(RenderMainScene, PlayingParticlesAreDrawnAndStoppedOnesFadeOut) {
  Vec3 at = world_->FindWithTag("Player")->transform().position() + Vec3(0, 1.5f, 0);
  GameObject* g = world_->CreateObject("Sparks");
  g->transform().SetPosition(at);
  auto* fx = g->AddComponent<ParticleEffect>();
  fx->startColor = Color(1, 0, 1);
  fx->count = 5;
  // With no speed the particles stay where they start, so the projected emitter position is the
  // right pixel to sample.
  fx->speed = 0;
  fx->size = 1.5f;
  fx->lifetime = 0.5f;
  fx->Play();
  world_->Advance(0.05);
  // Projected once and used for both samples, which relies on the camera holding still between
  // them.
  Vec3 p = Camera::Main(*world_)->WorldToScreenPoint(at, Vec2(kW, kH));
  // Both red and blue must beat green by more than 60, which grass, with green strongest, cannot
  // do.
  auto magenta = [](Rgb c) { return c.r > c.g + 60 && c.b > c.g + 60; };
  Draw();
  ASSERT_GT(fx->liveCount(), 0);
  EXPECT_TRUE(magenta(At(static_cast<int>(p.x), static_cast<int>(p.y))));
  fx->Stop();
  // One second is twice the 0.5 second lifetime, so particles already alive at Stop have run out
  // by the next Draw.
  world_->Advance(1.0);
  Draw();
  EXPECT_EQ(fx->liveCount(), 0);
  EXPECT_FALSE(magenta(At(static_cast<int>(p.x), static_cast<int>(p.y))));
}

}  // namespace
}  // namespace tw
