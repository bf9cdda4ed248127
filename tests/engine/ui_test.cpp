/*
 * Builds small UI scenes in a World and checks what the UI system makes of them: screen rects,
 * draw-list vertices, hits, clicks and error messages. Pointer events are fed in by hand, and
 * bindings report back through a Recorder whose methods the UI calls by name. Expected screen
 * numbers are pixels with y down, while anchors and anchored positions count y up. The camera is
 * static state shared by the whole process, so the fixture clears it before and after a test.
 * Where a kept layout is compared with one from nothing, a second UISystem works on the same world
 * and writes the same RectTransforms, so the kept values are copied out first.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <functional>
#include <set>

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/ui/Font.h"
#include "engine/ui/Icons.h"
#include "engine/ui/UI.h"

using namespace tw;

namespace {

// Records what UI bindings call on it.
class Recorder final : public Behaviour {
  TW_COMPONENT(Recorder)
 public:
  std::vector<std::string> words;
  std::vector<float> values;
  void Take(std::string w) { words.push_back(std::move(w)); }
  void Value(float v) { values.push_back(v); }
  // The strings given here are the names a binding has to use. A button bound to "Take" passes its
  // stored text, a slider bound to "Value" passes its current number, and a name not listed here,
  // such as "Tke", is refused when a scene is loaded.
  void Reflect(Fields& f) override {
    f.Method("Take", this, &Recorder::Take);
    f.Method("Value", this, &Recorder::Value);
  }
};
// Scenes written as JSON below create this component from its type name, "Recorder", which needs
// this registration.
TW_REGISTER_COMPONENT(Recorder);

// Placement of one element in canvas units. Anchors are fractions of the parent's rect, (0, 0) its
// bottom left and (1, 1) its top right. The size is added to the span between the anchors, so a
// fully stretched element of size -100 ends up 100 smaller than its parent. The defaults give a
// 100 x 100 square centred in the parent.
struct Box {
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, pos{0, 0}, size{100, 100};
};

// Gives a test an empty world with a UI system in it. At the 1080 x 1920 screen set here one
// canvas unit is one pixel, which is why the tests can write their expected screen positions as
// plain sums of the box numbers.
class UITest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui = world.AddSystem<UISystem>(world);
    // With input reading off, the pointer moves only when a test calls HandlePointer, so a real
    // mouse or touch can't disturb a gesture.
    ui->readInput = false;
    ui->SetScreenSize({1080, 1920});
    UI::ClearCamera();
  }
  void TearDown() override { UI::ClearCamera(); }

  // Sibling elements are layered within their canvas, and the sort order layers whole canvases: a
  // higher one is in front.
  GameObject* MakeCanvas(const std::string& name, int sortOrder = 0) {
    GameObject* g = world.CreateObject(name);
    auto* c = g->AddComponent<Canvas>();
    c->sortOrder = sortOrder;
    return g;
  }
  // The RectTransform gets its values straight after it is added, with no layout in between.
  // Creation order matters to callers, because a later sibling is drawn and hit in front of an
  // earlier one.
  GameObject* Element(GameObject* parent, const std::string& name, const Box& b) {
    GameObject* g = world.CreateObject(name, parent->transformPtr());
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = b.anchorMin, rt->anchorMax = b.anchorMax, rt->pivot = b.pivot;
    rt->anchoredPosition = b.pos, rt->sizeDelta = b.size;
    return g;
  }
  // Centre of an element on the screen, after a fresh layout.
  Vec2 CentreOf(GameObject* g) {
    ui->Layout();
    return g->GetComponent<RectTransform>()->screenRect.center();
  }
  // A press and a release at the same point, with no layout asked for first. HandlePointer copes
  // with elements that were just built, as the button and slider tests rely on too.
  void Tap(Vec2 p) {
    ui->HandlePointer(p, true);
    ui->HandlePointer(p, false);
  }

  World world;
  UISystem* ui = nullptr;
};

// Sums the triangles' areas as half the cross product of two edges. The absolute value makes
// winding irrelevant, and triangles that overlap count twice, so an area equal to the rect's also
// rules out double drawing. Writing the bound as i + 2 < size keeps an empty list from wrapping
// around below zero.
float Area(const UIDrawList& l) {
  float a = 0;
  for (size_t i = 0; i + 2 < l.indices.size(); i += 3) {
    Vec2 p = l.vertices[l.indices[i]].pos, q = l.vertices[l.indices[i + 1]].pos, r = l.vertices[l.indices[i + 2]].pos;
    a += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
  }
  return a;
}

// For a list without vertices the result is inside out, min 1e9 and max -1e9, so callers must skip
// the comparison when nothing is drawn.
UIBounds VertexBounds(const UIDrawList& l) {
  UIBounds b{Vec2(1e9f), Vec2(-1e9f)};
  for (auto& v : l.vertices) b.min = glm::min(b.min, v.pos), b.max = glm::max(b.max, v.pos);
  return b;
}

}  // namespace

TEST_F(UITest, AnchoredRectsAtTwoWindowSizes) {
  GameObject* canvas = MakeCanvas("HUD");
  struct Case {
    const char* name;
    Box box;
    const char* parent;  // null: the canvas
    float scale;         // the object's local scale
    Vec4 at1080x1920, at1000x1000;  // screen rect: min x, min y, max x, max y (pixels, y down)
  };
  // On the square window the scale is the geometric mean of 1000/1080 and 1000/1920, which is
  // 0.69444. The 200 x 100 box centred at 500 thus becomes 138.889 x 69.444 and runs from 430.556
  // to 569.444 across. The bottom-left box shows the flip of y: 30 up from the bottom of 1920 and
  // 150 high gives 1740 to 1890.
  const Case cases[] = {
      {"centred", {.size = {200, 100}}, nullptr, 1, {440, 910, 640, 1010}, {430.556f, 465.278f, 569.444f, 534.722f}},
      {"stretched with margins", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100}}, nullptr, 1,
       {50, 50, 1030, 1870}, {34.722f, 34.722f, 965.278f, 965.278f}},
      {"pinned bottom-left", {{0, 0}, {0, 0}, {0, 0}, {20, 30}, {300, 150}}, nullptr, 1, {20, 1740, 320, 1890},
       {13.889f, 875, 222.222f, 979.167f}},
      {"top bar", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200}}, nullptr, 1, {0, 0, 1080, 200}, {0, 0, 1000, 138.889f}},
      {"corner of a parent", {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50}}, "centred", 1, {590, 910, 640, 960},
       {534.722f, 465.278f, 569.444f, 500}},
      {"scaled about its pivot", {.size = {200, 100}}, nullptr, 0.5f, {490, 935, 590, 985}, {465.278f, 482.639f, 534.722f, 517.361f}},
  };
  // A parent is looked up by path among the objects made so far, so a row that names a parent has
  // to come after that parent's row in the table.
  for (auto& c : cases) {
    GameObject* parent = c.parent ? world.Find(std::string("HUD/") + c.parent) : canvas;
    GameObject* g = Element(parent, c.name, c.box);
    g->transform().SetLocalScale({c.scale, c.scale, 1});
  }
  // The same objects are laid out at both sizes, so the second pass also shows that nothing from
  // the first screen size sticks.
  for (Vec2 screen : {Vec2(1080, 1920), Vec2(1000, 1000)}) {
    ui->SetScreenSize(screen);
    ui->Layout();
    for (auto& c : cases) {
      std::string path = std::string("HUD/") + (c.parent ? std::string(c.parent) + "/" : "") + c.name;
      const UIBounds& r = world.Find(path)->GetComponent<RectTransform>()->screenRect;
      Vec4 want = screen.x == 1080 ? c.at1080x1920 : c.at1000x1000;
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
      EXPECT_NEAR(r.min.x, want.x, 0.01f);
      EXPECT_NEAR(r.min.y, want.y, 0.01f);
      EXPECT_NEAR(r.max.x, want.z, 0.01f);
      EXPECT_NEAR(r.max.y, want.w, 0.01f);
    }
  }
}

// A frame lays the UI out again only when something the layout reads changed; each kind of change
// is seen, and an idle frame or new text costs no layout.
TEST_F(UITest, LayoutIsRedoneOnlyWhenSomethingItReadsChanged) {
  GameObject* canvas = MakeCanvas("HUD");
  GameObject* panel = Element(canvas, "Panel", {});
  GameObject* label = Element(panel, "Label", {});
  label->AddComponent<Text>()->text = "12";
  GameObject* other = Element(canvas, "Other", {});
  // Uses up the first layout, so that the "nothing" case starts from a UI that is already up to
  // date and can expect a count of 0.
  ui->Layout();
  struct Case {
    const char* change;
    std::function<void()> act;
    bool relayout;
  };
  // The changes pile up: a case acts on the world as the cases before it left it, so reordering
  // them changes what is tested. The screen size comes last, and the fresh layout after the loop
  // must use that same 720 x 1280.
  const std::vector<Case> cases = {
      {"nothing", [] {}, false},
      {"text", [&] { label->GetComponent<Text>()->text = "13"; }, false},
      {"the panel's world place", [&] { canvas->transform().SetPosition({5, 0, 0}); }, false},
      {"a size", [&] { panel->GetComponent<RectTransform>()->sizeDelta = {300, 40}; }, true},
      {"an anchored position", [&] { label->GetComponent<RectTransform>()->anchoredPosition = {4, 4}; }, true},
      {"a local position", [&] { label->transform().SetLocalPosition({1, 2, 0}); }, true},
      {"an active flag", [&] { other->SetActive(false); }, true},
      {"a new element", [&] { Element(panel, "New", {}); }, true},
      {"the screen size", [&] { ui->SetScreenSize({720, 1280}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // The count is read before the change and the frame, and the difference must be exactly 0 or
    // 1. A frame that laid out twice for one change would fail as well as one that missed it.
    int64_t before = ui->layoutCount();
    c.act();
    // The frame's own update has to notice the change; the test asks for no layout here.
    ui->LateUpdate(world, 1 / 120.0f);
    EXPECT_EQ(ui->layoutCount() - before, c.relayout ? 1 : 0);
  }
  // What the layout gives after all that equals a layout from nothing.
  Vec2 centre = CentreOf(label);
  // This system shares the world, so its layout overwrites the label's screenRect. The centre was
  // copied by value above, and moving that line below the fresh layout would compare the result
  // with itself.
  UISystem fresh(world);
  fresh.SetScreenSize({720, 1280});
  fresh.Layout();
  EXPECT_EQ(label->GetComponent<RectTransform>()->screenRect.center(), centre);
}

// A canvas in which nothing changed keeps its layout while another one is laid out again, and
// changes outside every canvas cost no layout; whatever happens, the UI draws and answers taps
// exactly as a layout from nothing would.
TEST_F(UITest, OnlyTheCanvasThatChangedIsLaidOutAgain) {
  GameObject* hud = MakeCanvas("HUD");
  GameObject* panel = Element(hud, "Panel", {.pos = {0, 300}});
  panel->AddComponent<Image>();
  GameObject* side = MakeCanvas("Side", 1);
  GameObject* list = Element(side, "List", {.pos = {-200, -300}, .size = {300, 400}});
  GameObject* row = Element(list, "Row", {.size = {200, 80}});
  row->AddComponent<Image>();
  row->AddComponent<Button>();
  GameObject* rock = world.CreateObject("Rock");
  ui->Layout();
  // Flattens the vertices of all canvases into one list in drawing order, so comparing two results
  // checks positions, canvas order and vertex count at once.
  auto vertices = [](UISystem& s) {
    std::vector<UICanvasDraw> out;
    s.BuildDrawLists(out);
    std::vector<Vec2> at;
    for (auto& c : out)
      for (auto& v : c.list.vertices) at.push_back(v.pos);
    return at;
  };
  struct Case {
    const char* change;
    std::function<void()> act;
    bool relayout;
  };
  // Rock has no place in any canvas, so hiding it must cost nothing, while the last case hides an
  // element inside one. As above, the cases build on each other: Badge stays in the panel until
  // the panel itself is hidden.
  const std::vector<Case> cases = {
      {"an object outside the UI hidden", [&] { rock->SetActive(false); }, false},
      {"an object outside the UI made", [&] { world.CreateObject("Piece"); }, false},
      {"the first canvas grows an element", [&] { Element(panel, "Badge", {.size = {40, 40}})->AddComponent<Image>(); },
       true},
      {"a size in the second canvas", [&] { row->GetComponent<RectTransform>()->sizeDelta = {240, 90}; }, true},
      {"an element of the first hidden", [&] { panel->SetActive(false); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    int64_t before = ui->layoutCount();
    c.act();
    ui->LateUpdate(world, 1 / 120.0f);
    EXPECT_EQ(ui->layoutCount() - before, c.relayout ? 1 : 0);
    UISystem fresh(world);
    fresh.readInput = false;
    fresh.SetScreenSize({1080, 1920});
    // Taken before the fresh system lays out, because both systems write the same RectTransforms.
    // Taken afterwards, the list could show the new rects and hide a stale layout.
    std::vector<Vec2> kept = vertices(*ui);
    fresh.Layout();
    EXPECT_EQ(kept, vertices(fresh));
    // Row sits at the centre of List, 200 left of and 300 below the screen's centre, which is
    // (340, 1260). Nothing from the first canvas reaches that far, so Row has to be the front hit
    // after each change.
    Vec2 centre = row->GetComponent<RectTransform>()->screenRect.center();
    std::vector<UIHit> hits = ui->RaycastAll(centre);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject, row);
  }
}

TEST_F(UITest, ButtonClicksOnlyWhenReleasedOverItself) {
  GameObject* canvas = MakeCanvas("HUD");
  auto* rec = world.CreateObject("Manager")->AddComponent<Recorder>();
  GameObject* btn = Element(canvas, "Pack", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
  btn->AddComponent<Image>();
  auto* button = btn->AddComponent<Button>();
  button->onClick.Add(world.Find("Manager"), "Recorder", "Take", "PACK");
  // A panel half over the button's right side, in front of it.
  GameObject* cover = Element(canvas, "Cover", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {50, 0}, {200, 100}});
  cover->AddComponent<Image>();

  // The button covers x 440 to 640 and y 910 to 1010, and the cover starts at x 590. So 490 lies
  // on the button alone, 620 on both, and y 1200 below them. The cover was made later and is in
  // front, so it takes the press at 620 although it has nothing to click.
  Vec2 on{490, 960}, off{490, 1200}, covered{620, 960};
  struct Case {
    const char* name;
    std::vector<std::pair<Vec2, bool>> gesture;
    bool interactable;
    bool clicks;
  };
  // The press decides which element may click and the release decides whether it does. Leaving the
  // button in between doesn't cancel the click as long as the pointer is back on it when released.
  const Case cases[] = {
      {"tap", {{on, true}, {on, false}}, true, true},
      {"drag off, release off", {{on, true}, {off, true}, {off, false}}, true, false},
      {"drag off and back", {{on, true}, {off, true}, {on, true}, {on, false}}, true, true},
      {"press off, release on", {{off, true}, {on, true}, {on, false}}, true, false},
      {"tap on the part covered by a panel", {{covered, true}, {covered, false}}, true, false},
      {"tap while not interactable", {{on, true}, {on, false}}, false, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder and the button serve all cases, so words left from one gesture would count as
    // clicks in the next.
    rec->words.clear();
    button->interactable = c.interactable;
    for (auto& [p, down] : c.gesture) ui->HandlePointer(p, down);
    EXPECT_EQ(rec->words, c.clicks ? std::vector<std::string>{"PACK"} : std::vector<std::string>{});
    // Holds after every gesture, including a release far from the button, so a button can't stay
    // drawn as held down.
    EXPECT_FALSE(button->pressed());
  }
}

TEST_F(UITest, PressOnUIIsReportedForTheJoystick) {
  GameObject* canvas = MakeCanvas("HUD");
  // Anchored and pivoted at the top left, the button covers 0 to 150 both ways, so (75, 75) is its
  // centre and (600, 1200) is far outside.
  GameObject* btn = Element(canvas, "Settings", {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {150, 150}});
  btn->AddComponent<Image>();
  btn->AddComponent<Button>();
  ui->HandlePointer({75, 75}, true);
  EXPECT_TRUE(UI::PointerOverUI());
  ui->HandlePointer({600, 1200}, true);  // dragging away keeps the press on the UI
  EXPECT_TRUE(UI::PointerOverUI());
  // The release ends the press that began on the button. The next press begins at the very point
  // the drag had reached and is reported as off the UI, so it is the starting point of a press
  // that counts.
  ui->HandlePointer({600, 1200}, false);
  ui->HandlePointer({600, 1200}, true);
  EXPECT_FALSE(UI::PointerOverUI());
  ui->HandlePointer({600, 1200}, false);
}

TEST_F(UITest, FillGeometryFollowsFillAmount) {
  GameObject* canvas = MakeCanvas("HUD");
  GameObject* g = Element(canvas, "Bar", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100}});
  auto* img = g->AddComponent<Image>();
  img->sprite = "ring";
  // On the screen the rect spans x 100..300 and y 1720..1820 (pixels, y down).
  struct Case {
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    Vec4 bounds;  // expected vertex bounds, or zeros to skip
  };
  // A linear fill keeps its share of the length from the origin side: 0.3 of 200 from the left
  // ends at x 160, and 0.75 from the right starts at x 150. Vertical origin 0 is the bottom, so
  // 0.4 of 100 covers y 1780 to 1820. A radial quarter fills exactly one quadrant, 100 x 50.
  const Case cases[] = {
      {FillMethod::none, 0, true, 0.3f, {100, 1720, 300, 1820}},
      {FillMethod::horizontal, 0, true, 0.3f, {100, 1720, 160, 1820}},
      {FillMethod::horizontal, 1, true, 0.75f, {150, 1720, 300, 1820}},
      {FillMethod::vertical, 0, true, 0.4f, {100, 1780, 300, 1820}},
      {FillMethod::vertical, 1, true, 0.5f, {100, 1720, 300, 1770}},
      {FillMethod::radial360, 0, true, 0.25f, {100, 1770, 200, 1820}},   // bottom, turning to the left
      {FillMethod::radial360, 0, false, 0.25f, {200, 1770, 300, 1820}},  // bottom, turning to the right
      {FillMethod::radial360, 2, true, 0.25f, {200, 1720, 300, 1770}},   // top, turning to the right
      {FillMethod::radial360, 1, true, 0.125f, {0, 0, 0, 0}},
      {FillMethod::radial360, 3, false, 0.625f, {0, 0, 0, 0}},
      {FillMethod::radial360, 0, true, 0.875f, {0, 0, 0, 0}},
      {FillMethod::radial360, 1, false, 1.0f, {100, 1720, 300, 1820}},
      {FillMethod::radial360, 0, true, 0.0f, {0, 0, 0, 0}},
      {FillMethod::horizontal, 0, true, 1.5f, {100, 1720, 300, 1820}},  // clamped to full
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(EnumToString(c.method)) + " origin " + std::to_string(c.origin) + " amount " +
                 std::to_string(c.amount) + (c.clockwise ? " clockwise" : ""));
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->fillAmount = c.amount;
    ui->Layout();
    std::vector<UICanvasDraw> out;
    ui->BuildDrawLists(out);
    // One canvas gives one entry even at fill 0, where it has no area, so the code below can index
    // the first entry in all cases.
    ASSERT_EQ(out.size(), 1u);
    // Radial fills also cover their exact share of the area, which means the angle is measured in
    // the stretched rect. An eighth turn ends at a corner and halves a 100 x 50 quadrant: 2500, or
    // 0.125 of 20000. A true 45 degree ray in this 2:1 rect would not cut the quadrant in half.
    float expected = c.method == FillMethod::none ? 200 * 100 : 200 * 100 * std::min(c.amount, 1.0f);
    EXPECT_NEAR(Area(out[0].list), expected, 0.5f);
    if (c.bounds != Vec4(0)) {
      UIBounds b = VertexBounds(out[0].list);
      EXPECT_NEAR(b.min.x, c.bounds.x, 0.01f);
      EXPECT_NEAR(b.min.y, c.bounds.y, 0.01f);
      EXPECT_NEAR(b.max.x, c.bounds.z, 0.01f);
      EXPECT_NEAR(b.max.y, c.bounds.w, 0.01f);
    }
    // Compares addresses, not pixels: the sprite has to be drawn from the shared atlas image
    // itself and not from a copy.
    for (auto& cmd : out[0].list.cmds) EXPECT_EQ(cmd.image, &IconAtlas::Get().image());
  }

  // A nine-sliced image covers its whole rect and keeps its corners' size.
  img->fillMethod = FillMethod::none;
  // The border on screen is slice times sliceScale, 16 * 2 = 32. That puts the inner column edges
  // at 100 + 32 = 132 and 300 - 32 = 268. The set must hold exactly these four x values, so an
  // extra column or a stretched corner shows up.
  img->sprite = "rounded";
  img->slice = 16;
  img->sliceScale = 2;
  ui->Layout();
  std::vector<UICanvasDraw> out;
  ui->BuildDrawLists(out);
  EXPECT_NEAR(Area(out[0].list), 200 * 100, 0.5f);
  std::set<float> xs;
  for (auto& v : out[0].list.vertices) xs.insert(v.pos.x);
  EXPECT_EQ(xs, (std::set<float>{100, 132, 268, 300}));
}

TEST_F(UITest, SliderDragSetsWholeValuesWithinRange) {
  GameObject* canvas = MakeCanvas("Panel");
  auto* rec = world.CreateObject("Pack")->AddComponent<Recorder>();
  // Track 400 wide from x 340 to 740 on the screen, centred at y 960.
  GameObject* sg = Element(canvas, "Slider", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 40}});
  GameObject* fill = Element(sg, "Fill", {{0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  fill->AddComponent<Image>();
  GameObject* area = Element(sg, "HandleArea", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  GameObject* handle = Element(area, "Handle", {{0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {40, 0}});
  handle->AddComponent<Image>();
  auto* s = sg->AddComponent<Slider>();
  // The range is set before the callback is attached further down, so a change of value caused by
  // this setup isn't among the recorded ones.
  s->SetWholeNumbers(true);
  s->SetMinValue(2);
  s->SetMaxValue(12);
  s->fillRect = fill->GetComponent<RectTransform>();
  s->handleRect = handle->GetComponent<RectTransform>();
  // Being dynamic, the call receives the slider's new value as its argument in place of a stored
  // one, which is how the recorder can list the values.
  UICall call;
  call.target = world.Find("Pack");
  call.method = "Value";
  call.dynamic = true;
  s->onValueChanged.calls.push_back(call);

  struct Step {
    float x;
    bool down;
    float value;
  };
  // Ten whole steps over 400 pixels make 40 pixels a step. At x 380 the value is 2 + 40/40 = 3, at
  // 541 it is 7.025 and rounds to 7, and at 720 it is 11.5 and rounds up to 12. Points beyond the
  // track clamp to 2 or 12 while the drag goes on.
  const Step drag[] = {{380, true, 3},  {540, true, 7},   {541, true, 7},  {2000, true, 12},
                       {-50, true, 2},  {720, true, 12},  {730, false, 12}};
  for (auto& st : drag) {
    ui->HandlePointer({st.x, 960}, st.down);
    EXPECT_EQ(s->value(), st.value) << "pointer at x " << st.x;
  }
  EXPECT_EQ(rec->values, (std::vector<float>{3, 7, 12, 2, 12}));  // only changes are reported

  // The fill and handle follow the value; a drag that starts beside the slider moves nothing.
  s->SetValueWithoutNotify(7);
  // The slider moves its parts during layout, so this has to run before they are read. Value 7 is
  // (7 - 2) / 10 = 0.5 of the range, which puts the handle at 340 + 200 = 540.
  ui->Layout();
  EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, 0.5f);
  EXPECT_NEAR(handle->GetComponent<RectTransform>()->screenRect.center().x, 540, 0.01f);
  // Begins at y 1300, well below the 40-high track. The move to (700, 960) would otherwise set 2 +
  // 360/40 = 11, so a value of 7 afterwards shows that the slider took no part in the gesture.
  ui->HandlePointer({540, 1300}, true);
  ui->HandlePointer({700, 960}, true);
  ui->HandlePointer({700, 960}, false);
  EXPECT_EQ(s->value(), 7);
}

TEST_F(UITest, RaycastReturnsFrontMostFirst) {
  GameObject* back = MakeCanvas("Back", 0);
  GameObject* front = MakeCanvas("Front", 5);
  // All boxes are the same 300 x 300 square around the centre, so position can't decide the
  // result. Each gets a different layer, which lets the test see that a hit reports its own
  // object's layer and that the layer number doesn't affect the order.
  auto add = [&](GameObject* parent, const char* name, int layer, bool target) {
    GameObject* g = Element(parent, name, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 300}});
    g->layer = layer;
    g->AddComponent<Image>()->raycastTarget = target;
    return g;
  };
  // Made in an order unlike the drawing order, so ordering by creation cannot pass.
  GameObject* popup = add(front, "Popup", 7, true);
  GameObject* panel = add(back, "Panel", 1, true);
  GameObject* button = add(panel, "EfforButton", 9, true);
  add(back, "Decoration", 2, false);
  add(back, "Hidden", 3, true)->SetActive(false);
  GameObject* later = add(back, "LaterSibling", 4, true);

  auto hits = UI::RaycastAll({540, 960});
  std::vector<std::pair<GameObject*, int>> got;
  for (auto& h : hits) got.push_back({h.gameObject, h.layer});
  // The canvas with the higher sort order comes first. Within the other one, a later sibling beats
  // an earlier one with its whole subtree, and a child beats its parent. The non-target and the
  // inactive object are absent although they lie under the point.
  std::vector<std::pair<GameObject*, int>> want{{popup, 7}, {later, 4}, {button, 9}, {panel, 1}};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(UI::RaycastAll({20, 20}).empty());
}

TEST_F(UITest, ScrollViewDragsClampsAndClips) {
  GameObject* canvas = MakeCanvas("HUD");
  auto* rec = world.CreateObject("Shop")->AddComponent<Recorder>();
  // A 300-high viewport (screen y 810..1110) over a list of ten 100-high rows.
  GameObject* view = Element(canvas, "List", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300}});
  view->AddComponent<Image>();
  auto* sv = view->AddComponent<ScrollView>();
  GameObject* content = Element(view, "Content", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0}});
  content->AddComponent<VerticalLayout>();
  sv->content = content->GetComponent<RectTransform>();
  // All rows have the same anchored position, so without the VerticalLayout they would lie on top
  // of each other. It stacks them and grows the content, which starts at height 0, to 10 * 100.
  for (int i = 0; i < 10; ++i) {
    GameObject* row = Element(content, "Row" + std::to_string(i), {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100}});
    row->AddComponent<Image>();
    row->AddComponent<Button>()->onClick.Add(world.Find("Shop"), "Recorder", "Take", "row" + std::to_string(i));
  }
  ui->Layout();
  EXPECT_FLOAT_EQ(content->GetComponent<RectTransform>()->sizeDelta.y, 1000);

  // Row 4 lies below the viewport: clipped away, a tap there reaches nothing in the list.
  EXPECT_TRUE(UI::RaycastAll({540, 1250}).empty());
  Tap({540, 860});
  EXPECT_EQ(rec->words, std::vector<std::string>{"row0"});

  // A drag that starts on a row scrolls instead of clicking.
  rec->words.clear();
  // The press lands on row 2 and moves up 150 pixels, and the full distance counts as scrolling.
  // Row 1 then spans y 760 to 860, so the tap at 840 reaches it, where row 0 was before.
  ui->HandlePointer({540, 1050}, true);
  ui->HandlePointer({540, 900}, true);
  ui->HandlePointer({540, 900}, false);
  EXPECT_TRUE(rec->words.empty());
  EXPECT_FLOAT_EQ(content->GetComponent<RectTransform>()->anchoredPosition.y, 150);
  Tap({540, 840});
  EXPECT_EQ(rec->words, std::vector<std::string>{"row1"});

  // Past either end the list stops at its last row and at its first.
  for (auto [to, want] : {std::pair{-3000.0f, 700.0f}, std::pair{5000.0f, 0.0f}}) {
    ui->HandlePointer({540, 1000}, true);
    ui->HandlePointer({540, to}, true);
    ui->HandlePointer({540, to}, false);
    EXPECT_FLOAT_EQ(content->GetComponent<RectTransform>()->anchoredPosition.y, want);
  }
}

TEST_F(UITest, WorldCanvasFacesTheCameraAndTakesTaps) {
  ui->SetScreenSize({800, 600});
  Vec3 eye{0, 8, -10};
  Mat4 vp = glm::perspective(glm::radians(60.0f), 800.0f / 600.0f, 0.1f, 100.0f) *
            glm::lookAt(eye, Vec3(0, 0, 0), Vec3(0, 1, 0));
  // Hands the UI the same matrix that the projection below uses, so the points tapped here and the
  // points the UI tests agree.
  UI::SetCamera(eye, vp);
  GameObject* g = world.CreateObject("MachinePanel");
  g->transform().SetPosition({2, 1, 3});
  g->transform().SetEulerAngles({0, 90, 0});  // authored facing sideways: billboarding overrides it
  auto* c = g->AddComponent<Canvas>();
  c->renderMode = CanvasMode::world;
  c->worldSize = {2, 1};
  c->billboard = true;
  auto* rec = world.CreateObject("Machine")->AddComponent<Recorder>();
  GameObject* b = Element(g, "EfforButton", {{0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  b->AddComponent<Image>();
  b->AddComponent<Button>()->onClick.Add(world.Find("Machine"), "Recorder", "Take", "effor");

  ui->Layout();
  Mat4 m = ui->WorldMatrix(*c);
  // Takes a point in canvas units, origin at the bottom left, to window pixels: the divide by w
  // gives -1 to 1, which is scaled to 800 x 600 with y turned to point down.
  auto project = [&](Vec2 p) {
    Vec4 clip = vp * m * Vec4(p, 0, 1);
    return Vec2((clip.x / clip.w + 1) * 400, (1 - clip.y / clip.w) * 300);
  };
  // Canvas right is screen right, canvas up is screen up, and the panel is 2 x 1 units.
  Vec2 o = project({0, 0}), r = project({200, 0}), u = project({0, 100});
  EXPECT_GT(r.x - o.x, 10);
  EXPECT_NEAR(r.y, o.y, 1e-2f);
  EXPECT_LT(u.y - o.y, -10);
  EXPECT_NEAR(u.x, o.x, 1e-2f);
  EXPECT_NEAR(glm::length(Vec3(m * Vec4(200, 0, 0, 1)) - Vec3(m * Vec4(0, 0, 0, 1))), 2.0f, 1e-4f);
  // The middle of the canvas, (100, 50), has to land on the object's position: billboarding turns
  // the panel about its centre and doesn't shift it.
  EXPECT_NEAR(glm::length(Vec3(m * Vec4(100, 50, 0, 1)) - Vec3(2, 1, 3)), 0, 1e-4f);

  Tap(project({50, 50}));  // the left half is the button
  Tap(project({150, 50}));
  EXPECT_EQ(rec->words, std::vector<std::string>{"effor"});
}

// A world canvas is placed on the screen again only when it, one of its parents, the camera or
// the screen changed; whatever happens, its rects are those of a layout from nothing.
TEST_F(UITest, WorldCanvasRectsFollowWhatTheyAreMadeFrom) {
  ui->SetScreenSize({800, 600});
  Vec3 eye{0, 8, -10};
  // The camera is static and so is seen by both UI systems. Its aspect ratio stays 800:600 even in
  // the case that changes the screen size, which does no harm because both layouts use the same
  // matrix.
  auto camera = [&](Vec3 at) {
    UI::SetCamera(at, glm::perspective(glm::radians(60.0f), 800.0f / 600.0f, 0.1f, 100.0f) *
                          glm::lookAt(at, Vec3(0, 0, 0), Vec3(0, 1, 0)));
  };
  camera(eye);
  GameObject* holder = world.CreateObject("Enemy");
  GameObject* bar = world.CreateObject("HealthBar", holder->transformPtr());
  bar->transform().SetLocalPosition({0, 2, 0});
  auto* c = bar->AddComponent<Canvas>();
  c->renderMode = CanvasMode::world;
  c->worldSize = {1, 0.2f};
  GameObject* fill = Element(bar, "Fill", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-4, -4}});
  auto* rt = fill->GetComponent<RectTransform>();
  ui->LateUpdate(world, 1 / 120.0f);
  struct Case {
    const char* change;
    std::function<void()> act;
  };
  // The holder cases change only the parent's transform, so the canvas must notice changes above
  // it in the hierarchy. The camera moves once before billboarding is on and once after, when the
  // move also turns the canvas.
  const std::vector<Case> cases = {
      {"nothing", [] {}},
      {"the holder walks", [&] { holder->transform().SetPosition({1, 0, 2}); }},
      {"the holder turns", [&] { holder->transform().SetEulerAngles({0, 40, 0}); }},
      {"the holder grows", [&] { holder->transform().SetLocalScale({2, 2, 2}); }},
      {"the camera moves", [&] { camera(eye + Vec3(3, 0, 0)); }},
      {"the canvas turns to face the camera", [&] { c->billboard = true; }},
      {"the camera moves again", [&] { camera(eye + Vec3(-2, 1, 0)); }},
      {"the screen size", [&] { ui->SetScreenSize({600, 800}); }},
      {"the canvas's units", [&] { c->pixelsPerUnit = 50; }},
      {"no camera", [] { UI::ClearCamera(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.change);
    k.act();
    ui->LateUpdate(world, 1 / 120.0f);
    // A copy, not a reference: the fresh layout below writes its result into this same
    // RectTransform.
    UIBounds kept = rt->screenRect;
    UISystem fresh(world);
    fresh.readInput = false;
    fresh.SetScreenSize(ui->screenSize());
    fresh.Layout();
    EXPECT_EQ(kept.min, rt->screenRect.min);
    EXPECT_EQ(kept.max, rt->screenRect.max);
  }
}

// A canvas whose object is destroyed stops taking taps at once, not at the end of the frame.
TEST_F(UITest, CanvasDestroyedThisFrameTakesNoTaps) {
  GameObject* canvas = MakeCanvas("Popup");
  GameObject* button = Element(canvas, "Close", {.size = {200, 200}});
  button->AddComponent<Image>();
  button->AddComponent<Button>();
  Vec2 at = CentreOf(button);
  // Shows that the point does hit the button, without which the empty result after the destroy
  // would prove nothing.
  ASSERT_FALSE(ui->RaycastAll(at).empty());
  // No frame runs between this and the next raycast, so the raycast itself has to leave out a
  // canvas that is marked for destruction.
  world.Destroy(canvas);
  EXPECT_TRUE(ui->RaycastAll(at).empty());
}

TEST(UIText, MeasuresAndWraps) {
  const Font& font = Font::Default();
  EXPECT_TRUE(font.ok()) << "DejaVuSans missing: install fonts-dejavu-core";
  EXPECT_LT(font.Measure("Play", 40).x, font.Measure("Play the game", 40).x);
  EXPECT_LT(font.Measure("Play", 40).x, font.Measure("Play", 80).x);

  const std::string text = "Chop trees, mine rocks and carry everything home before night falls";
  struct Case {
    float width;
    bool wraps;
  };
  // Width 0 means no wrapping. At 120 and above, lines break at spaces; 20 is too narrow for words
  // at size 40, so they break between letters.
  for (Case c : {Case{0, false}, Case{5000, false}, Case{300, true}, Case{120, true}, Case{20, true}}) {
    SCOPED_TRACE("wrap width " + std::to_string(c.width));
    auto lines = font.Lines(text, 40, c.width);
    EXPECT_EQ(lines.size() > 1, c.wraps);
    std::string joined;
    for (auto& l : lines) {
      // A line holds begin and end positions in the original string, end excluded, and no text of
      // its own.
      std::string part = text.substr(l.begin, l.end - l.begin);
      EXPECT_FALSE(part.empty());
      if (c.width > 0 && part.size() > 1) {  // a letter wider than the line stands alone
        EXPECT_LE(l.width, c.width + 0.01f) << "'" << part << "'";
      }
      if (c.width >= 120) {
        EXPECT_TRUE(part.front() != ' ' && part.back() != ' ') << "'" << part << "'";
      }
      joined += part;
    }
    // Nothing is lost: only the breaking spaces go.
    std::string compact;
    // Spaces are dropped from both sides before comparing, because a break at a space removes it
    // while a break inside a word removes nothing.
    for (char ch : text)
      if (ch != ' ') compact += ch;
    std::string joinedCompact;
    for (char ch : joined)
      if (ch != ' ') joinedCompact += ch;
    EXPECT_EQ(joinedCompact, compact);
    EXPECT_NEAR(font.Measure(text, 40, c.width).y, font.LineHeight(40) * static_cast<float>(lines.size()), 1e-3f);
  }
  // A newline splits the text even when wrapping is off.
  EXPECT_EQ(font.Lines("two\nlines", 40, 0).size(), 2u);
}

TEST(UIContent, BadUIContentIsNamed) {
  struct Case {
    const char* what;
    Json component;
    const char* message;
  };
  const Case cases[] = {
      {"unknown sprite", {{"type", "Image"}, {"sprite", "wod"}}, "unknown sprite 'wod'"},
      {"unknown method",
       {{"type", "Button"}, {"onClick", {{"target", {{"object", "Target"}}}, {"component", "Recorder"}, {"method", "Tke"}}}},
       "Recorder has no method 'Tke'"},
      {"missing component",
       {{"type", "Button"}, {"onClick", {{"target", {{"object", "Target"}}}, {"component", "Shop"}, {"method", "Take"}}}},
       "has no component Shop"},
      {"unknown fill", {{"type", "Image"}, {"fillMethod", "diagonal"}}, "one of none, horizontal"},
      {"no font size", {{"type", "Text"}, {"fontSize", 0}}, "fontSize: expected a size above 0"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ContentDB db;
    Json scene = {{"objects",
                   {{{"name", "Target"}, {"components", {{{"type", "Recorder"}}}}},
                    {{"name", "UI"}, {"components", {{{"type", "Canvas"}}}}, {"children", {{{"name", "E"}, {"components", {c.component}}}}}}}}};
    db.AddScene("Bad", scene, "scenes/Bad.json");
    // A new world for each case, so objects made before a load failed can't affect the next one.
    World w;
    try {
      db.LoadScene(w, "Bad");
      ADD_FAILURE() << "loaded without an error";
    } catch (const ContentError& e) {
      // The error has to name both the mistake and the scene's file. Matching a part of the text
      // leaves the rest of the wording free to change.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Bad.json"), std::string::npos) << e.what();
    }
  }
}

TEST(TitleScreen, PlayButtonLoadsTheIsland) {
  ContentDB db(TW_SOURCE_DIR "/data");
  db.Load();
  World w;
  auto* ui = w.AddSystem<UISystem>(w);
  ui->readInput = false;
  std::vector<std::string> loads;
  // Replaces the real loader with one that notes the name, so the click can be checked without
  // loading the main scene.
  w.sceneLoader = [&](World&, const std::string& name) { loads.push_back(name); };
  db.LoadScene(w, "Starter");

  for (Vec2 screen : {Vec2(1080, 1920), Vec2(720, 1280), Vec2(1280, 720)}) {
    ui->SetScreenSize(screen);
    w.Frame(1 / 120.0f);
    // Guards the access to the first canvas below; an empty frame must stop the test here.
    ASSERT_FALSE(UIFrame::Current().canvases.empty());
    // The title fits its line, and everything on the title screen lies within the window.
    auto* title = w.Find("TitleCanvas/Sign/Title");
    EXPECT_LE(title->GetComponent<Text>()->PreferredSize().x, title->GetComponent<RectTransform>()->rect.size().x);
    for (auto& v : UIFrame::Current().canvases[0].list.vertices) {
      EXPECT_GE(v.pos.x, -0.5f);
      EXPECT_LE(v.pos.x, screen.x + 0.5f);
    }
  }
  GameObject* play = w.Find("TitleCanvas/PlayButton");
  ASSERT_NE(play, nullptr);
  // Read after the loop, so it is the button's place in the last window tried, 1280 x 720, which
  // is still the current one.
  Vec2 at = play->GetComponent<RectTransform>()->screenRect.center();
  ui->HandlePointer(at, true);
  ui->HandlePointer(at, false);
  EXPECT_TRUE(loads.empty()) << "scenes load at the end of the frame";
  w.Frame(1 / 120.0f);
  EXPECT_EQ(loads, std::vector<std::string>{"MainScene"});
}
