/*
 * Binds the UI components to content and carries their events. A button click or a changed slider
 * value goes to UIEvent::Invoke, which runs code listeners and the calls listed in content; each
 * UICall looks up its component and method by name at that moment. The Validate methods look for
 * the same kinds of mistakes while content is checked, where they become issues instead of
 * run-time warnings. Canvases share one static list and the camera is static state too, while
 * raycasts are passed to the UISystem of the current world and hit nothing when there is none.
 */
#include "engine/ui/UI.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Registry.h"
#include "engine/core/Log.h"
#include "engine/ui/Font.h"
#include "engine/ui/Icons.h"

namespace tw {

// ------------------------------------------------------------------ enum names

std::span<const EnumEntry<CanvasMode>> EnumNames<CanvasMode>::entries() {
  // Static because the returned span only points at the table and does not own it. The strings are
  // the spellings used in content, so changing one breaks files that use it.
  static const EnumEntry<CanvasMode> e[] = {{CanvasMode::screen, "screen"}, {CanvasMode::world, "world"}};
  return e;
}
std::span<const EnumEntry<TextAlign>> EnumNames<TextAlign>::entries() {
  static const EnumEntry<TextAlign> e[] = {
      {TextAlign::upperLeft, "upperLeft"},     {TextAlign::upperCenter, "upperCenter"},
      {TextAlign::upperRight, "upperRight"},   {TextAlign::middleLeft, "middleLeft"},
      {TextAlign::middleCenter, "middleCenter"}, {TextAlign::middleRight, "middleRight"},
      {TextAlign::lowerLeft, "lowerLeft"},     {TextAlign::lowerCenter, "lowerCenter"},
      {TextAlign::lowerRight, "lowerRight"}};
  return e;
}
std::span<const EnumEntry<FillMethod>> EnumNames<FillMethod>::entries() {
  static const EnumEntry<FillMethod> e[] = {{FillMethod::none, "none"},
                                            {FillMethod::horizontal, "horizontal"},
                                            {FillMethod::vertical, "vertical"},
                                            {FillMethod::radial360, "radial360"}};
  return e;
}
std::span<const EnumEntry<SliderDirection>> EnumNames<SliderDirection>::entries() {
  static const EnumEntry<SliderDirection> e[] = {{SliderDirection::leftToRight, "leftToRight"},
                                                 {SliderDirection::rightToLeft, "rightToLeft"},
                                                 {SliderDirection::bottomToTop, "bottomToTop"},
                                                 {SliderDirection::topToBottom, "topToBottom"}};
  return e;
}

// ------------------------------------------------------------------ bindings

void UICall::Reflect(Fields& f) {
  f("target", target)("component", component)("method", method)("argument", argument)("dynamic", dynamic);
}

namespace {

// The component a call reaches from `start`: by type name, or the first one with the method.
Component* FindCallee(GameObject* start, bool walkUp, const std::string& type, const std::string& method) {
  // Without walkUp the step expression yields null, so just `start` is searched. With it the
  // nearest object wins: a match on the start object hides one on its parent.
  for (GameObject* g = start; g; g = walkUp ? g->parent() : nullptr) {
    if (!type.empty()) {
      // A type name alone decides here. Whether the component has the method is left to the
      // caller, so a nearer component of that type without the method is still returned.
      if (Component* c = g->GetComponentByTypeName(type)) return c;
    } else {
      for (auto& c : g->components())
        if (FindMethod(*c, method)) return c.get();
    }
  }
  return nullptr;
}

std::string Describe(const UICall& c) {
  return (c.component.empty() ? std::string("?") : c.component) + "." + c.method;
}

}  // namespace

// Resolves the call anew each time, so it follows components added or removed since the last one.
// Every failure to resolve logs a warning and returns, leaving the caller running.
void UICall::Invoke(GameObject* self, const float* value) const {
  // A token tells a target that was set and has since been destroyed from one that was never set.
  // The first must end in a warning; falling back to `self` would run the method on an unrelated
  // object.
  bool explicitTarget = target.token() != nullptr;
  GameObject* start = explicitTarget ? target.get() : self;
  if (!start) {
    log::warn("UI call {}: its target object no longer exists", Describe(*this));
    return;
  }
  // An explicit target is searched alone; without one the search climbs from the sender through
  // its parents.
  Component* c = FindCallee(start, !explicitTarget, component, method);
  if (!c) {
    log::warn("UI call {}: no such component on '{}'", Describe(*this), start->path());
    return;
  }
  MethodCall m = FindMethod(*c, method);
  if (!m) {
    log::warn("UI call {}: '{}' has no method '{}'", Describe(*this), c->TypeName(), method);
    return;
  }
  // At most one argument is passed. The event's value takes precedence when `dynamic` is set; if
  // there is no value, the fixed argument is used, and a null argument means an empty list.
  Json args = Json::array();
  if (dynamic && value)
    args.push_back(*value);
  else if (!argument.is_null())
    args.push_back(argument);
  // Catching here keeps one failing call from stopping the calls and listeners that follow it in
  // UIEvent::Invoke.
  try {
    m(args);
  } catch (const std::exception& e) {
    log::warn("UI call {} on '{}' failed: {}", Describe(*this), start->path(), e.what());
  }
}

void UIEvent::Add(GameObject* target, std::string component, std::string method, Json argument) {
  UICall c;
  c.target.reset(target);
  c.component = std::move(component);
  c.method = std::move(method);
  c.argument = std::move(argument);
  calls.push_back(std::move(c));
}

void UIEvent::Invoke(GameObject* self, float value) const {
  // Copies: a call may change this event (or destroy its owner).
  auto firstNow = firstListeners;
  auto callsNow = calls;
  auto listenersNow = listeners;
  // The order is fixed: firstListeners, then the content calls, then listeners. Since copies are
  // run, an entry added by a callback waits for the next Invoke, and one removed by a callback
  // still runs this time.
  for (auto& l : firstNow) l(value);
  for (auto& c : callsNow) c.Invoke(self, &value);
  for (auto& l : listenersNow) l(value);
}

void UIEvent::Validate(const std::string& field, ContentIssues& issues) const {
  for (size_t i = 0; i < calls.size(); ++i) {
    const UICall& c = calls[i];
    // Names the faulty entry by its index, so the second call of a button is reported as
    // onClick[1].
    std::string where = field + "[" + std::to_string(i) + "]";
    if (c.method.empty()) {
      issues.Error(where, "a call needs a \"method\"");
      continue;
    }
    GameObject* t = c.target.get();
    if (!t) continue;  // no explicit target (looked up at run time) or a template checked alone
    // No walk up the parents, matching how Invoke treats an explicit target.
    Component* callee = FindCallee(t, false, c.component, c.method);
    if (!callee) {
      // With no component named, FindCallee has already searched by method, so this message speaks
      // of the method. The branch below can then be reached only when a component type was given.
      issues.Error(where, "object '" + t->path() + "' has no component " +
                              (c.component.empty() ? "with a method '" + c.method + "'" : c.component));
    } else if (!FindMethod(*callee, c.method)) {
      issues.Error(where, std::string(callee->TypeName()) + " has no method '" + c.method + "'");
    }
  }
}

// Accepts null (no calls), a single call object, or a list. Old calls are cleared first, so
// reading replaces them. Write produces the list form, so a single object comes back as a list of
// one.
void Codec<UIEvent>::Read(const Json& j, UIEvent& v, ReadContext& c) {
  v.calls.clear();
  if (j.is_null()) return;
  if (j.is_object()) {
    v.calls.resize(1);
    Codec<UICall>::Read(j, v.calls[0], c);
    return;
  }
  if (!j.is_array()) c.Fail("a call {\"target\", \"component\", \"method\", \"argument\"} or a list of them", j);
  Codec<std::vector<UICall>>::Read(j, v.calls, c);
}

Json Codec<UIEvent>::Write(const UIEvent& v, WriteContext& w) { return Codec<std::vector<UICall>>::Write(v.calls, w); }

// ------------------------------------------------------------------ components

TW_REGISTER_COMPONENT(RectTransform);
TW_REGISTER_COMPONENT(Canvas);
TW_REGISTER_COMPONENT(Image);
TW_REGISTER_COMPONENT(Text);
TW_REGISTER_COMPONENT(Button);
TW_REGISTER_COMPONENT(Slider);
TW_REGISTER_COMPONENT(ScrollView);
TW_REGISTER_COMPONENT(VerticalLayout);

void RectTransform::Reflect(Fields& f) {
  f("anchorMin", anchorMin)("anchorMax", anchorMax)("pivot", pivot)("anchoredPosition", anchoredPosition)(
      "sizeDelta", sizeDelta);
}

namespace {
std::vector<Canvas*>& CanvasList() {
  static std::vector<Canvas*> list;
  return list;
}
}  // namespace

const std::vector<Canvas*>& Canvas::All() { return CanvasList(); }

// Leaving the list here keeps it free of dangling pointers. A canvas that was never enabled is not
// in it, and the erase then removes nothing.
Canvas::~Canvas() {
  auto& l = CanvasList();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void Canvas::OnEnable() {
  auto& l = CanvasList();
  // Enabling can happen more than once; without the search a canvas would be listed twice.
  if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void Canvas::Reflect(Fields& f) {
  f("renderMode", renderMode)("referenceResolution", referenceResolution)("matchWidthOrHeight", matchWidthOrHeight)(
      "sortOrder", sortOrder)("worldSize", worldSize)("pixelsPerUnit", pixelsPerUnit)("billboard", billboard);
}

void Canvas::Validate(ContentIssues& issues) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0)
    issues.Error("referenceResolution", "expected a width and height above 0");
  if (worldSize.x <= 0 || worldSize.y <= 0) issues.Error("worldSize", "expected a width and height above 0");
  if (pixelsPerUnit <= 0) issues.Error("pixelsPerUnit", "expected a number above 0");
}

// Screen pixels per canvas unit. With reference 800x600 and screen 1600x600, the width ratio is 2
// and the height ratio 1: match 0 gives 2, match 1 gives 1, and 0.5 gives about 1.41. Sizes of
// zero or less return 1, which avoids a division by zero and the logarithm of a non-positive
// number.
float Canvas::ScaleFor(Vec2 screen) const {
  if (renderMode == CanvasMode::world) return 1;
  if (screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // Blend in log space, so that halfway between width and height is the geometric mean.
  float lw = std::log2(screen.x / referenceResolution.x), lh = std::log2(screen.y / referenceResolution.y);
  float m = Clamp01(matchWidthOrHeight);
  return std::exp2(lw + (lh - lw) * m);
}

// Canvas size in canvas units. A world canvas ignores the screen: 2x1 world units at 100 pixels
// per unit give 200x100.
Vec2 Canvas::SizeFor(Vec2 screen) const {
  if (renderMode == CanvasMode::world) return worldSize * pixelsPerUnit;
  return screen / ScaleFor(screen);
}

void Graphic::Reflect(Fields& f) { f("color", color)("raycastTarget", raycastTarget); }

void Image::Reflect(Fields& f) {
  Graphic::Reflect(f);
  f("sprite", sprite)("fillMethod", fillMethod)("fillAmount", fillAmount)("fillOrigin", fillOrigin)(
      "fillClockwise", fillClockwise)("preserveAspect", preserveAspect)("slice", slice)("sliceScale", sliceScale);
}

void Image::Validate(ContentIssues& issues) const {
  // Checks against the sprites known at this moment, so a game's own icons must be registered
  // before its content is validated. An empty name is accepted.
  if (!sprite.empty() && !IconAtlas::Get().Has(sprite)) {
    std::string known;
    for (auto& n : IconAtlas::Get().names()) known += (known.empty() ? "" : ", ") + n;
    issues.Error("sprite", "unknown sprite '" + sprite + "' (known: " + known + ")");
  }
  if (fillOrigin < 0 || fillOrigin > 3) issues.Error("fillOrigin", "expected 0 to 3");
  if (slice < 0 || slice > IconAtlas::kCell / 2) issues.Error("slice", "expected 0 to half a sprite's size");
}

void Text::Reflect(Fields& f) {
  Graphic::Reflect(f);
  f("text", text)("fontSize", fontSize)("alignment", alignment)("wrap", wrap);
}

void Text::Validate(ContentIssues& issues) const {
  // Written as a negation so that NaN is rejected as well.
  if (!(fontSize > 0)) issues.Error("fontSize", "expected a size above 0");
}

// A width of 0 measures without wrapping. The `wrap` field is not consulted, so the caller has to
// choose the width accordingly.
Vec2 Text::PreferredSize(float width) const { return Font::Default().Measure(text, fontSize, width); }

void Button::Reflect(Fields& f) {
  f("interactable", interactable)("onClick", onClick)("normalColor", normalColor)("pressedColor", pressedColor)(
      "disabledColor", disabledColor);
  f.Method("Click", this, &Button::Click);
}

void Button::Validate(ContentIssues& issues) const { onClick.Validate("onClick", issues); }

// Does nothing while the button is not interactable or not active, so calling it from code obeys
// the same conditions as a press.
void Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return;
  onClick.Invoke(gameObject());
}

Color Button::tint() const {
  // Tested before the pressed state, so a button disabled while held down shows the disabled
  // colour.
  if (!interactable) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

void Slider::Reflect(Fields& f) {
  f("interactable", interactable)("direction", direction)("minValue", min_)("maxValue", max_)("wholeNumbers", whole_)(
      "value", value_)("fillRect", fillRect)("handleRect", handleRect)("onValueChanged", onValueChanged);
  f.Method("SetValue", this, &Slider::SetValue);
}

void Slider::Validate(ContentIssues& issues) const {
  if (max_ < min_) issues.Error("maxValue", "expected maxValue >= minValue");
  onValueChanged.Validate("onValueChanged", issues);
}

// Every setter's value passes through here. NaN and infinities become min_, and the bounds are put
// in order first because std::clamp requires lo <= hi, which may not hold while one limit is
// changed before the other.
float Slider::Constrain(float v) const {
  if (!std::isfinite(v)) v = min_;
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = std::clamp(v, lo, hi);
  if (whole_) v = std::round(v);
  return v;
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero below, so it reads as 0.
  if (max_ == min_) return 0;
  return Clamp01((value_ - min_) / (max_ - min_));
}

void Slider::SetValue(float v) {
  float n = Constrain(v);
  // An unchanged value fires no event. This also ends the loop when a listener sets the same value
  // again.
  if (n == value_) return;
  // Stored before the event, so listeners that read the slider see the new value.
  value_ = n;
  onValueChanged.Invoke(gameObject(), value_);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Constrain(v); }

void Slider::SetMinValue(float v) {
  min_ = v;
  // Applies the new limit to the current value. Raising the minimum to 3 with the value at 2 moves
  // it to 3 and fires onValueChanged; a value still in range stays silent.
  SetValue(value_);
}

void Slider::SetMaxValue(float v) {
  max_ = v;
  SetValue(value_);
}

void Slider::SetWholeNumbers(bool on) {
  whole_ = on;
  SetValue(value_);
}

void ScrollView::Reflect(Fields& f) { f("content", content)("vertical", vertical)("horizontal", horizontal); }

void VerticalLayout::Reflect(Fields& f) {
  f("spacing", spacing)("paddingTop", paddingTop)("paddingBottom", paddingBottom)("fitHeight", fitHeight);
}

// ------------------------------------------------------------------ facade

namespace {
struct CameraState {
  // Tells "no camera" apart from a camera at the origin, which has the same default position.
  bool set = false;
  Vec3 position{0, 0, 0};
  Mat4 viewProj{1.0f};
};
CameraState& Camera() {
  static CameraState c;
  return c;
}
UISystem* System() {
  // Looked up on every call, so no pointer to a system of an earlier world is kept.
  World* w = World::Current();
  return w ? w->GetSystem<UISystem>() : nullptr;
}
}  // namespace

void UI::SetCamera(const Vec3& position, const Mat4& viewProj) { Camera() = {true, position, viewProj}; }
void UI::ClearCamera() { Camera() = {}; }
bool UI::hasCamera() { return Camera().set; }
Vec3 UI::cameraPosition() { return Camera().position; }
// Refers to the shared state, so a kept reference changes with the next SetCamera or ClearCamera;
// copy the matrix to hold on to it.
const Mat4& UI::cameraViewProj() { return Camera().viewProj; }

std::vector<UIHit> UI::RaycastAll(Vec2 screenPos) {
  UISystem* s = System();
  return s ? s->RaycastAll(screenPos) : std::vector<UIHit>{};
}

bool UI::IsOverUI(Vec2 screenPos) { return !RaycastAll(screenPos).empty(); }

bool UI::PointerOverUI() {
  UISystem* s = System();
  return s && s->PointerOverUI();
}

}  // namespace tw
