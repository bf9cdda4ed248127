#pragma once
// The UI: canvases, rect layout, images, texts, sliders, buttons, scroll views, pointer handling
// and UI ray casts. No GL here: the UI system lays everything out and fills UIFrame (DrawList.h)
// every frame; the renderer draws it.
//
// Layout follows the usual anchored-rect model, in canvas units with y pointing up:
//   - anchorMin/anchorMax are fractions of the parent's rect ((0,0) bottom-left, (1,1) top-right);
//   - the element's size is the anchors' span plus sizeDelta; its pivot (fractions of its own
//     rect) sits at the anchors' reference point plus anchoredPosition.
// An object under a canvas without a RectTransform fills its parent's rect. The object's Transform
// still counts: localPosition x/y moves the element, localScale x/y scales it and the rotation
// about z turns it, both around the pivot (so scale tweens pop panels open).
//
// Screen canvases span the window; their canvas units come from a portrait reference resolution
// scaled to the window, blending between matching its width and its height. World canvases
// are panels in the scene of `worldSize` world units, centred on their object and facing along
// its rotation, or facing the camera when `billboard` is set and the renderer has called
// UI::SetCamera.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/Asset.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/DrawList.h"

namespace tw {

class Canvas;
class RectTransform;

enum class CanvasMode { screen, world };
enum class TextAlign { upperLeft, upperCenter, upperRight, middleLeft, middleCenter, middleRight, lowerLeft, lowerCenter, lowerRight };
// Image fill. Origins: horizontal 0 left, 1 right; vertical 0 bottom, 1 top;
// radial360 0 bottom, 1 right, 2 top, 3 left.
enum class FillMethod { none, horizontal, vertical, radial360 };
enum class SliderDirection { leftToRight, rightToLeft, bottomToTop, topToBottom };

template <> struct EnumNames<CanvasMode> { static std::span<const EnumEntry<CanvasMode>> entries(); };
template <> struct EnumNames<TextAlign> { static std::span<const EnumEntry<TextAlign>> entries(); };
template <> struct EnumNames<FillMethod> { static std::span<const EnumEntry<FillMethod>> entries(); };
template <> struct EnumNames<SliderDirection> { static std::span<const EnumEntry<SliderDirection>> entries(); };

// An axis-aligned box (canvas units, or screen pixels where said).
struct UIBounds {
  Vec2 min{0, 0}, max{0, 0};
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// ------------------------------------------------------------------ bindings

// One bound call: a method by name on a component of an object, with a constant argument:
//   {"target": {"object": "UI/Manager"}, "component": "MenuManager", "method": "OpenPanel",
//    "argument": "SHOP"}
// Without a target the component is looked up on the element's own object, then its parents.
// Without a component, the first component of the target that has the method is used.
// `dynamic` passes the control's value (a slider's) instead of `argument`.
struct UICall {
  ObjectRef<GameObject> target;
  std::string component;
  std::string method;
  Json argument;  // null: the method takes no argument
  bool dynamic = false;
  void Reflect(Fields& f);
  // Runs the call; a target, component or method that is missing, or an argument of the wrong
  // type, is logged and skipped.
  void Invoke(GameObject* self, const float* value = nullptr) const;
};

// The calls of a control's event (a list, or a single call in content files), plus listeners
// added from code. Listeners run after the calls, except those added with `beforeCalls`: a
// control whose authored calls report what a code listener has just done.
struct UIEvent {
  std::vector<UICall> calls;
  std::vector<std::function<void(float)>> listeners;
  std::vector<std::function<void(float)>> firstListeners;
  void AddListener(std::function<void(float)> fn, bool beforeCalls = false) {
    (beforeCalls ? firstListeners : listeners).push_back(std::move(fn));
  }
  void Add(GameObject* target, std::string component, std::string method, Json argument = nullptr);
  void Invoke(GameObject* self, float value = 0) const;
  // Content check: an explicit target must have the component and the method.
  void Validate(const std::string& field, ContentIssues& issues) const;
};
template <> struct Codec<UIEvent> {
  static void Read(const Json& j, UIEvent& v, ReadContext& c);
  static Json Write(const UIEvent& v, WriteContext& w);
};

// ------------------------------------------------------------------ components

class RectTransform final : public Component {
  TW_COMPONENT(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  void Reflect(Fields& f) override;
  // Results of the last layout: the rect around the pivot in the element's own units, and its
  // bounding box on the screen (pixels from the top-left; world canvases need the camera).
  UIBounds rect;
  UIBounds screenRect;
  bool laidOut = false;
};

class Canvas final : public Behaviour {
  TW_COMPONENT(Canvas)
 public:
  CanvasMode renderMode = CanvasMode::screen;
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.5f;  // 0: match width, 1: match height
  int sortOrder = 0;                // screen canvases: higher draws in front
  Vec2 worldSize{1, 1};             // world canvases: size in world units
  float pixelsPerUnit = 100;        // world canvases: canvas units per world unit
  bool billboard = false;           // world canvases: face the camera

  ~Canvas() override;
  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void OnEnable() override;

  // Canvas units per screen pixel inverse: pixels = units * ScaleFor(screen).
  float ScaleFor(Vec2 screen) const;
  Vec2 SizeFor(Vec2 screen) const;
  // Every canvas that has been enabled and still exists (any world).
  static const std::vector<Canvas*>& All();
};

// Base of the drawn elements.
class Graphic : public Behaviour {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  void Reflect(Fields& f) override;
};

class Image final : public Graphic {
  TW_COMPONENT(Image)
 public:
  std::string sprite;  // icon atlas name; empty: a plain coloured rect
  FillMethod fillMethod = FillMethod::none;
  float fillAmount = 1;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;
  // Nine-slice drawing: corners of `slice` sprite pixels keep their shape while the middle
  // stretches ("rounded" panels and buttons); each sprite pixel spans sliceScale canvas units.
  // Fills apply to unsliced images only.
  float slice = 0;
  float sliceScale = 1;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
};

class Text final : public Graphic {
  TW_COMPONENT(Text)
 public:
  Text() { raycastTarget = false; }  // labels let presses through to what is under them
  std::string text;
  float fontSize = 40;  // canvas units from the top of the tallest letter to the lowest descender
  TextAlign alignment = TextAlign::middleCenter;
  bool wrap = true;     // break lines at the rect's width

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  // Size the text needs: unwrapped, or wrapped at `width`.
  Vec2 PreferredSize(float width = 0) const;
};

class Button final : public Behaviour {
  TW_COMPONENT(Button)
 public:
  bool interactable = true;
  UIEvent onClick;
  // Tints of the Image on the same object.
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  // What a tap does (scenarios and code may call it).
  void Click();
  bool pressed() const { return pressed_; }
  Color tint() const;

 private:
  friend class UISystem;
  bool pressed_ = false;
};

class Slider final : public Behaviour {
  TW_COMPONENT(Slider)
 public:
  bool interactable = true;
  SliderDirection direction = SliderDirection::leftToRight;
  // Stretched along the slider's axis to the value, and placed at the value.
  ObjectRef<RectTransform> fillRect;
  ObjectRef<RectTransform> handleRect;
  // Runs when the value changes (by the pointer or SetValue).
  UIEvent onValueChanged;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override { value_ = Constrain(value_); }

  float value() const { return value_; }
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  bool wholeNumbers() const { return whole_; }
  float normalizedValue() const;
  void SetValue(float v);              // clamps, rounds, notifies on a change
  void SetValueWithoutNotify(float v);
  void SetNormalizedValue(float t) { SetValue(min_ + (max_ - min_) * t); }
  void SetMinValue(float v);           // re-clamps the value (notifying on a change)
  void SetMaxValue(float v);
  void SetWholeNumbers(bool on);

 private:
  float Constrain(float v) const;
  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
};

// A vertical (or horizontal) scrolling area: descendants are clipped to its rect and `content`
// moves with a drag, kept so that it never leaves a gap at either end.
class ScrollView final : public Behaviour {
  TW_COMPONENT(ScrollView)
 public:
  ObjectRef<RectTransform> content;
  bool vertical = true;
  bool horizontal = false;
  void Reflect(Fields& f) override;
};

// Stacks the active children of its object top to bottom (each keeps its own height) and, with
// fitHeight, sets the object's height to hold them: a list inside a scroll view.
class VerticalLayout final : public Behaviour {
  TW_COMPONENT(VerticalLayout)
 public:
  float spacing = 0;
  float paddingTop = 0, paddingBottom = 0;
  bool fitHeight = true;
  void Reflect(Fields& f) override;
};

// ------------------------------------------------------------------ queries

struct UIHit {
  GameObject* gameObject = nullptr;
  int layer = 0;
  Canvas* canvas = nullptr;
  Vec2 canvasPoint{0, 0};  // where, in canvas units
  float distance = 0;      // world canvases: along the pointer ray
};

class UI {
 public:
  // The renderer's camera, each frame: world canvases face it and take pointer rays from it.
  static void SetCamera(const Vec3& position, const Mat4& viewProj);
  static void ClearCamera();
  static bool hasCamera();
  static Vec3 cameraPosition();
  static const Mat4& cameraViewProj();

  // The elements under a screen point (pixels from the top-left), front-most first.
  static std::vector<UIHit> RaycastAll(Vec2 screenPos);
  static bool IsOverUI(Vec2 screenPos);
  // While the pointer is held: whether the press began on UI (the joystick ignores it).
  // Otherwise: whether the pointer is over UI now.
  static bool PointerOverUI();
};

// ------------------------------------------------------------------ the system

class UISystem final : public WorldSystem {
 public:
  explicit UISystem(World& w) : world_(w) {}

  void BeginFrame(World&) override;             // pointer from Input, presses, drags, clicks
  void LateUpdate(World&, float) override;      // layout and UIFrame::Current()
  void SceneUnloaded(World&) override;

  // Read the pointer and window size from Input each frame (tests drive the pointer directly).
  bool readInput = true;
  bool buildDrawLists = true;
  // Lay out at the end of every frame. Off, the layout is only as fresh as the last call of
  // Layout(): for a headless player that looks at the screen now and then and draws nothing.
  bool layoutEachFrame = true;

  void SetScreenSize(Vec2 pixels) { screen_ = pixels; }
  Vec2 screenSize() const { return screen_; }

  // Pointer entry points, screen pixels from the top-left.
  void PointerDown(Vec2 pos);
  void PointerMove(Vec2 pos);
  void PointerUp(Vec2 pos);
  // Edge-detects against the last call: down, move or up.
  void HandlePointer(Vec2 pos, bool down);
  bool pointerDown() const { return down_; }
  bool PointerOverUI();

  std::vector<UIHit> RaycastAll(Vec2 screenPos);
  // Lays out each canvas in which something that the layout reads changed since the last time
  // (its hierarchy, rects, transforms, slider values), or all of them when the canvases or the
  // screen size changed; world canvases follow the camera every frame. Text does not move
  // rects, so new text needs no layout.
  void Layout();
  // The number of full layouts so far (tests).
  int64_t layoutCount() const { return layoutCount_; }
  void BuildDrawLists(std::vector<UICanvasDraw>& out);
  void AppendJoystick(std::vector<UICanvasDraw>& out) const;

  // Canvas units to world of a world canvas, as drawn this frame.
  Mat4 WorldMatrix(const Canvas& c) const;

 private:
  struct Node {
    GameObject* go = nullptr;
    RectTransform* rt = nullptr;
    int canvas = 0;
    int parent = -1;
    UIBounds rect;            // around the pivot, own units
    glm::mat3 toCanvas{1.0f}; // own units to canvas units
    bool clipped = false;
    UIBounds clip;            // canvas units
    Image* image = nullptr;
    Text* text = nullptr;
    Button* button = nullptr;
    Slider* slider = nullptr;
    ScrollView* scroll = nullptr;
  };
  struct PlacedFrom {
    bool valid = false, camera = false, billboard = false;
    uint64_t transform = 0;  // the canvas transform's version
    float pixelsPerUnit = 0;
    Vec2 size{0, 0}, screen{0, 0};
    Vec3 cameraPosition{0, 0, 0};
    Mat4 viewProj{1.0f};
    bool Same(const PlacedFrom& o) const;
  };
  // The canvas's own fields that its scale and size are made from (with the screen).
  struct CanvasShape {
    CanvasMode renderMode = CanvasMode::screen;
    Vec2 referenceResolution{0, 0}, worldSize{0, 0};
    float matchWidthOrHeight = 0, pixelsPerUnit = 0;
    explicit CanvasShape(const Canvas* c = nullptr);
    bool operator==(const CanvasShape&) const = default;
  };
  struct CanvasInfo {
    Canvas* canvas = nullptr;
    bool world = false;
    int sortOrder = 0;
    float scale = 1;
    Vec2 size{0, 0};
    CanvasShape madeFrom;  // what scale and size were worked out from
    Mat4 toWorld{1.0f};
    size_t first = 0, end = 0;  // its nodes
    uint64_t shape = 0;         // the canvas object's subtree version when they were laid out
    // toWorld seen through the camera, and the two it was made from.
    mutable Mat4 toClip{1.0f}, clipFrom{1.0f}, clipWorld{1.0f};
    mutable bool toClipValid = false;
    // What toWorld and its nodes' screen rects were last made from: a world canvas standing
    // still under a still camera keeps them.
    PlacedFrom placed;
  };

  void Visit(GameObject* go, int parent, int canvas, const UIBounds& parentRect, const glm::mat3& parentToCanvas,
             bool clipped, const UIBounds& clip);
  void ArrangeVertical(GameObject* go, VerticalLayout& v);
  bool ScreenToCanvas(int canvas, Vec2 screenPos, Vec2& out, float& distance) const;
  Vec2 CanvasToScreen(int canvas, Vec2 p) const;
  // CanvasToScreen in two halves: the canvas's clip matrix made current, then one point.
  void ReadyClip(const CanvasInfo& c) const;
  Vec2 ToScreen(const CanvasInfo& c, Vec2 p) const;
  // toWorld and the screen rects of a world canvas's nodes, for this frame.
  void PlaceWorldCanvas(CanvasInfo& ci);
  PlacedFrom PlacedNow(const Canvas& c) const;
  // The camera's half of a billboard's matrix: the same for every billboard in a frame.
  struct BillboardAxes {
    Mat4 viewProj{1.0f};
    bool valid = false, usable = false;
    Vec3 x{0}, y{0}, z{0};  // unusable: x and y as found, for the fallback
  };
  const BillboardAxes& BillboardAxesFor(const Mat4& viewProj) const;
  mutable BillboardAxes billboardAxes_;
  int NodeOf(const GameObject* go) const;
  bool IsTarget(const Node& n) const;
  void SetSliderFromPointer(Slider& s, Vec2 screenPos);
  void ScrollBy(ScrollView& s, Vec2 fromScreen, Vec2 toScreen);
  bool ClampScroll(ScrollView& s);
  void EmitImage(const Node& n, const CanvasInfo& c, UIDrawList& list) const;
  void EmitText(const Node& n, const CanvasInfo& c, UIDrawList& list) const;
  void ResetPointer();

  // What a node's layout was computed from.
  struct LayoutInput {
    Vec3 localPosition{0}, localScale{0};
    Quat localRotation{1, 0, 0, 0};
    size_t children = 0;
    Vec2 anchorMin{0}, anchorMax{0}, pivot{0}, position{0}, sizeDelta{0};
    float slider = 0;
  };
  // Fills `out` with the canvases to lay out (eligible_ only: it keeps the last list while the
  // scenes keep their shape).
  void CollectCanvases(std::vector<Canvas*>& out) const;
  mutable bool collected_ = false;
  mutable uint64_t collectedAt_ = 0;
  void PlaceOnScreen(const Node& n) const;
  // Whether the canvases and the screen are as laid out (each canvas may still have changed).
  bool LayoutCurrent(const std::vector<Canvas*>& canvases) const;
  bool CanvasCurrent(const CanvasInfo& ci, const std::vector<Node>& nodes, const std::vector<LayoutInput>& inputs) const;
  void RecordLayoutInputs(size_t first, size_t end);
  // Appends the nodes of canvases_[index], laid out afresh.
  void LayOutCanvas(size_t index);

  World& world_;
  Vec2 screen_{1080, 1920};
  std::vector<CanvasInfo> canvases_;
  std::vector<Node> nodes_;
  std::vector<Canvas*> eligible_;
  std::vector<Canvas*> laidOutCanvases_;
  std::vector<LayoutInput> inputs_;
  std::vector<CanvasInfo> oldCanvases_;
  std::unordered_map<const Canvas*, size_t> reuse_;  // laid-out canvas -> its entry in oldCanvases_
  std::vector<Node> oldNodes_;
  std::vector<LayoutInput> oldInputs_;
  std::vector<bool> stale_;
  Vec2 laidOutScreen_{-1, -1};
  bool laidOut_ = false;
  int64_t layoutCount_ = 0;

  bool down_ = false;
  bool pressOverUI_ = false;
  Vec2 downPos_{0, 0}, lastPos_{0, 0};
  ObjectRef<Button> pressButton_;
  ObjectRef<Slider> dragSlider_;
  ObjectRef<ScrollView> scrollCandidate_;
  bool scrolling_ = false;
};

}  // namespace tw
