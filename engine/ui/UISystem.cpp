/*
 * Turns each canvas's object tree into a flat array of nodes, then answers ray casts, moves
 * sliders and scroll views, and builds draw lists from that array. BeginFrame feeds pointer input
 * in; LateUpdate lays out, clamps scrolling and emits polygons. Layout compares recorded inputs
 * with the current ones and redoes only canvases that differ, so code that changes a rect must
 * call Layout before reading nodes again. Nodes refer to each other and to their canvas by index,
 * and parents come before children, which gives both the drawing order and, reversed, the hit
 * order.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/input/Input.h"
#include "engine/ui/Font.h"
#include "engine/ui/Icons.h"
#include "engine/ui/UI.h"

namespace tw {

namespace {

constexpr float kDragThreshold = 10;  // pixels before a press on a scroll view becomes a scroll
constexpr float kPi = 3.14159265358979f;

// Transforms a point: the third component 1 lets the matrix's translation take part.
Vec2 Apply(const glm::mat3& m, Vec2 p) {
  Vec3 r = m * Vec3(p, 1);
  return {r.x, r.y};
}
// Transforms a direction or a difference of two points: the third component 0 drops the
// translation. Drag deltas and scroll corrections need this one, as Apply would add the element's
// position to them.
Vec2 ApplyLinear(const glm::mat3& m, Vec2 d) {
  Vec3 r = m * Vec3(d, 0);
  return {r.x, r.y};
}
// Looks at the 2x2 linear part only, as translation cannot make the matrix singular. An element
// scaled to 0 on either axis has determinant 0, so callers test this before taking glm::inverse.
bool Invertible(const glm::mat3& m) { return std::abs(glm::determinant(glm::mat2(m))) > 1e-12f; }

UIBounds BoundsOf(const glm::mat3& m, const UIBounds& r) {
  Vec2 c[4] = {Apply(m, r.min), Apply(m, {r.max.x, r.min.y}), Apply(m, r.max), Apply(m, {r.min.x, r.max.y})};
  UIBounds b{c[0], c[0]};
  for (auto& p : c) b.min = glm::min(b.min, p), b.max = glm::max(b.max, p);
  return b;
}

// Boxes that don't overlap give a box of zero size on that axis, never an inverted one: x ranges
// 0..10 and 20..30 first give min 20 and max 10, and the max is then raised to 20.
UIBounds Intersect(const UIBounds& a, const UIBounds& b) {
  UIBounds r{glm::max(a.min, b.min), glm::min(a.max, b.max)};
  r.max = glm::max(r.max, r.min);
  return r;
}

Color Mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

struct PV {
  Vec2 pos;  // canvas units
  Vec2 uv;
};

// A small convex polygon: quads, triangles and what clipping leaves of them.
struct SmallPoly {
  // Clipping a convex polygon by one edge adds at most one vertex, so a quad cut by a box's four
  // edges ends with at most 4 + 4 = 8. Points past the capacity are dropped by push.
  static constexpr size_t kMax = 12;
  PV v[kMax];
  size_t n = 0;
  void push(const PV& p) {
    if (n < kMax) v[n++] = p;
  }
};

// Clips a convex polygon to an axis-aligned box (one edge at a time).
void ClipPoly(SmallPoly& poly, const UIBounds& box) {
  // Edges 0 to 3 are low x, high x, low y and high y. Each pass clips what the pass before left,
  // and the loop stops early once nothing remains.
  for (int edge = 0; edge < 4 && poly.n > 0; ++edge) {
    int axis = edge / 2;
    bool low = edge % 2 == 0;
    float bound = low ? box.min[axis] : box.max[axis];
    auto inside = [&](const PV& p) { return low ? p.pos[axis] >= bound : p.pos[axis] <= bound; };
    SmallPoly out;
    for (size_t i = 0; i < poly.n; ++i) {
      const PV& cur = poly.v[i];
      const PV& prev = poly.v[(i + poly.n - 1) % poly.n];
      bool ci = inside(cur), pi = inside(prev);
      // The edge from prev to cur crosses the bound. The crossing point goes in before cur so that
      // the vertices stay in order around the polygon.
      if (ci != pi) {
        // One end is inside and the other strictly outside, so the two coordinates differ and the
        // division is defined. With prev at 0, cur at 10 and the bound at 4, t is 0.4, and the
        // texture coordinates are cut at the same 0.4.
        float t = (bound - prev.pos[axis]) / (cur.pos[axis] - prev.pos[axis]);
        out.push({prev.pos + (cur.pos - prev.pos) * t, prev.uv + (cur.uv - prev.uv) * t});
      }
      if (ci) out.push(cur);
    }
    poly = out;
  }
}

// Appends polygons of one element to a canvas's list, batching runs of the same image.
struct Emitter {
  // The emitter holds references to the list and to the node's matrix and clip box, so it must not
  // outlive the call that makes it.
  UIDrawList& list;
  const glm::mat3& toCanvas;
  bool clipped;
  const UIBounds& clip;
  bool screen;
  float scale;
  float screenHeight;
  const UIImage* image;

  // Takes a convex polygon in the element's own units. Clipping happens in canvas units, since
  // that is what the clip box is in, and the change to pixels comes after it.
  void Poly(std::initializer_list<PV> local, const Color& color) {
    SmallPoly poly;
    for (auto& v : local) poly.push({Apply(toCanvas, v.pos), v.uv});
    if (clipped) ClipPoly(poly, clip);
    if (poly.n < 3) return;
    // A new command starts only when the image differs from the last one's. Polygons are never
    // reordered to batch better, because their order is what puts later elements in front.
    if (list.cmds.empty() || list.cmds.back().image != image) {
      UIDrawCmd cmd;
      cmd.image = image;
      cmd.firstIndex = static_cast<uint32_t>(list.indices.size());
      list.cmds.push_back(cmd);
    }
    auto base = static_cast<uint32_t>(list.vertices.size());
    for (size_t i = 0; i < poly.n; ++i) {
      const PV& v = poly.v[i];
      // Screen lists hold pixels counted down from the top, so y flips: at scale 0.5 and height
      // 1000, canvas point (200, 300) becomes (100, 850). World lists stay in canvas units, for
      // the canvas matrix to place.
      Vec2 p = screen ? Vec2(v.pos.x * scale, screenHeight - v.pos.y * scale) : v.pos;
      list.vertices.push_back({p, v.uv, color});
    }
    // A triangle fan around the first vertex, which is valid because the polygon is convex: 5
    // vertices give 3 triangles and 9 indices.
    for (uint32_t i = 1; i + 1 < poly.n; ++i) {
      list.indices.push_back(base);
      list.indices.push_back(base + i);
      list.indices.push_back(base + i + 1);
    }
    // Counted afresh from the command's first index to the end of the list. This holds because
    // polygons are appended to the last command only.
    list.cmds.back().indexCount = static_cast<uint32_t>(list.indices.size()) - list.cmds.back().firstIndex;
  }
};

}  // namespace

// ------------------------------------------------------------------ frame hooks

void UISystem::BeginFrame(World&) {
  if (!readInput) return;
  Vec2 s = Input::ScreenSize();
  // A window that reports no size leaves the last good size in place, as scales and projections
  // divide by it.
  if (s.x > 0 && s.y > 0) screen_ = s;
  Vec2 p = Input::PointerPosition();
  bool pressed = Input::PointerPressedThisFrame(), released = Input::PointerReleasedThisFrame();
  if (pressed) {
    PointerDown(p);
    // A press that starts on the UI is the UI's: it never steers the joystick.
    if (PointerOverUI()) Input::ClaimPointer();
  }
  // In the frame of the press PointerDown has already dealt with this position, so the move is
  // left out.
  if (down_ && Input::PointerHeld() && !pressed) PointerMove(p);
  // Runs after the press, so a tap that starts and ends within one frame still goes down and up,
  // and can click. A pointer no longer held ends the press even if no release was reported.
  if (down_ && (released || !Input::PointerHeld())) PointerUp(p);
  // Keeps the hover position current, which PointerOverUI casts at while nothing is pressed.
  if (!down_) lastPos_ = p;
}

void UISystem::LateUpdate(World&, float) {
  if (!layoutEachFrame && !buildDrawLists) return;
  Layout();
  // Content may have changed size since the last frame, leaving a scroll view with a gap.
  // ClampScroll writes anchored positions but not the node array, so the loop can go on over the
  // same nodes, and one more Layout afterwards applies the corrections.
  bool moved = false;
  for (auto& n : nodes_)
    if (n.scroll && n.scroll->isActiveAndEnabled()) moved |= ClampScroll(*n.scroll);
  if (moved) Layout();
  if (buildDrawLists) BuildDrawLists(UIFrame::Current().canvases);
}

void UISystem::SceneUnloaded(World&) {
  // Comes first, as it still reaches the pressed button through its reference. The nodes and
  // canvases hold raw pointers into the scene, so they are emptied here too.
  ResetPointer();
  down_ = false;
  nodes_.clear();
  canvases_.clear();
  // With this false, Layout neither compares against the old canvases nor reuses their nodes.
  // Clearing collected_ likewise makes CollectCanvases build its list again rather than return the
  // old pointers.
  laidOut_ = false;
  collected_ = false;
  UIFrame::Current().canvases.clear();
}

// ------------------------------------------------------------------ layout

const UISystem::BillboardAxes& UISystem::BillboardAxesFor(const Mat4& vp) const {
  BillboardAxes& a = billboardAxes_;
  // The cache has one entry, keyed by the exact bits of the matrix. Any change to the camera
  // recomputes the axes, and further billboards in the same frame then reuse them.
  if (a.valid && std::memcmp(&a.viewProj, &vp, sizeof vp) == 0) return a;
  a.viewProj = vp;
  a.valid = true;
  // glm stores matrices by column, so vp[column][row] is read across to collect the first three
  // entries of each row. Rows 0 and 1 give the world directions that move a point along the
  // screen's x and y.
  Vec3 r0(vp[0][0], vp[1][0], vp[2][0]), r1(vp[0][1], vp[1][1], vp[2][1]), r2(vp[0][2], vp[1][2], vp[2][2]),
      r3(vp[0][3], vp[1][3], vp[2][3]);
  Vec3 f = glm::length(r3) > 1e-9f ? r3 : r2;  // the viewing axis (orthographic cameras have no w row)
  Vec3 x(0), y(0);
  if (glm::length(f) > 1e-9f) {
    f = glm::normalize(f);
    // Removes the part along the viewing axis, which an off-centre projection mixes into row 0.
    // Below, y loses its parts along both f and x, so the three axes end up perpendicular.
    x = r0 - glm::dot(r0, f) * f;
    if (glm::length(x) > 1e-9f) {
      x = glm::normalize(x);
      y = r1 - glm::dot(r1, f) * f - glm::dot(r1, x) * x;
    }
  }
  // A failure in any earlier step leaves y at zero, so this one test covers them all.
  a.usable = glm::length(y) > 1e-9f;
  if (a.usable) {
    y = glm::normalize(y);
    a.z = glm::cross(x, y);
  }
  a.x = x;
  a.y = y;
  return a;
}

Mat4 UISystem::WorldMatrix(const Canvas& c) const {
  Vec2 size = c.SizeFor(screen_);
  // World units per canvas unit: 100 canvas units per world unit give 0.01. The floor keeps a zero
  // or negative setting from dividing by zero or mirroring the panel.
  float k = 1.0f / std::max(c.pixelsPerUnit, 1e-6f);
  const Transform& t = *c.gameObject()->transformPtr();
  // Nodes are laid out from (0,0) at the canvas's lower left corner. This moves the canvas's
  // middle to the origin, so the panel is centred on its object and turns about its centre.
  Mat4 centre = glm::translate(Mat4(1.0f), Vec3(-size.x / 2, -size.y / 2, 0));
  if (c.billboard && UI::hasCamera()) {
    // Parallel to the image plane, right along the screen's x and up along its y, so the
    // panel reads as flat, undistorted screen-space UI wherever it floats.
    const BillboardAxes& axes = BillboardAxesFor(UI::cameraViewProj());
    Vec3 p = t.position();
    Vec3 x = axes.x, y = axes.y, z = axes.z;
    bool usable = axes.usable;
    if (!usable) {
      // No usable projection: turn towards the camera's position, keeping up.
      Vec3 fwd = p - UI::cameraPosition();
      // Dropping the height difference keeps the panel upright. With the camera straight above or
      // below nothing is left to aim along, and the object's own rotation is used at the end of
      // the method.
      fwd.y = 0;
      if (glm::length(fwd) > 1e-9f) {
        x = glm::normalize(glm::cross(kUp, fwd));
        y = kUp;
        usable = true;
        z = glm::cross(x, y);
      }
    }
    if (usable) {
      // The object's rotation is replaced by the camera's axes, but its position and its x and y
      // scale still count, so scaling a billboard's object resizes it.
      Vec3 s = t.lossyScale();
      Mat4 m(1.0f);
      m[0] = Vec4(x * s.x * k, 0);
      m[1] = Vec4(y * s.y * k, 0);
      m[2] = Vec4(z * k, 0);
      m[3] = Vec4(p, 1);
      return m * centre;
    }
  }
  // Reads from right to left: centre the canvas, shrink canvas units to world units, then apply
  // the object's own transform.
  return t.localToWorld() * glm::scale(Mat4(1.0f), Vec3(k)) * centre;
}

// Captures what WorldMatrix and the screen rects depend on. A new input to either must be added
// here and in Same, or a world canvas would keep an outdated place.
UISystem::PlacedFrom UISystem::PlacedNow(const Canvas& c) const {
  PlacedFrom f;
  f.valid = true;
  f.camera = UI::hasCamera();
  f.billboard = c.billboard;
  f.transform = c.gameObject()->transformPtr()->version();
  f.pixelsPerUnit = c.pixelsPerUnit;
  f.size = c.SizeFor(screen_);
  f.screen = screen_;
  // Without a camera these fields keep their defaults, so two snapshots taken without one compare
  // equal.
  if (f.camera) {
    f.cameraPosition = UI::cameraPosition();
    f.viewProj = UI::cameraViewProj();
  }
  return f;
}

bool UISystem::PlacedFrom::Same(const PlacedFrom& o) const {
  // An unset snapshot matches nothing, not even another unset one, which forces the first
  // placement.
  return valid && o.valid && camera == o.camera && billboard == o.billboard && transform == o.transform &&
         pixelsPerUnit == o.pixelsPerUnit && size == o.size && screen == o.screen && cameraPosition == o.cameraPosition &&
         std::memcmp(&viewProj, &o.viewProj, sizeof viewProj) == 0;
}

void UISystem::PlaceWorldCanvas(CanvasInfo& ci) {
  // A moved canvas is placed again without comparing the rest.
  const bool moved = !ci.placed.valid || ci.placed.transform != ci.canvas->gameObject()->transformPtr()->version();
  PlacedFrom now = PlacedNow(*ci.canvas);
  if (!moved && ci.placed.Same(now)) return;
  // Must be set before the loop, since PlaceOnScreen projects through this matrix. It finds the
  // canvas again by the node's index, so ci has to be the entry in canvases_ itself and not a
  // copy.
  ci.toWorld = WorldMatrix(*ci.canvas);
  for (size_t i = ci.first; i < ci.end; ++i)
    if (nodes_[i].rt) PlaceOnScreen(nodes_[i]);
  ci.placed = now;
}

void UISystem::CollectCanvases(std::vector<Canvas*>& out) const {
  // Which canvases are eligible changes only with the shape of the scenes.
  if (collected_ && collectedAt_ == GameObject::hierarchyVersion()) return;
  collected_ = true;
  collectedAt_ = GameObject::hierarchyVersion();
  out.clear();
  for (Canvas* c : Canvas::All()) {
    GameObject* g = c->gameObject();
    // The list of canvases spans all worlds, so those of other worlds are passed over, along with
    // disabled ones.
    if (!g || g->world() != &world_ || !c->isActiveAndEnabled()) continue;
    // Looks through the whole chain of ancestors. An ancestor canvas that is disabled doesn't
    // count, so the inner one is then laid out in its own right.
    bool nested = false;
    for (GameObject* p = g->parent(); p && !nested; p = p->parent())
      if (auto* pc = p->GetComponent<Canvas>(); pc && pc->isActiveAndEnabled()) nested = true;
    if (!nested) out.push_back(c);  // an inner canvas lays out as part of the outer one
  }
}

UISystem::CanvasShape::CanvasShape(const Canvas* c) {
  if (!c) return;
  renderMode = c->renderMode;
  referenceResolution = c->referenceResolution;
  worldSize = c->worldSize;
  matchWidthOrHeight = c->matchWidthOrHeight;
  pixelsPerUnit = c->pixelsPerUnit;
}

bool UISystem::LayoutCurrent(const std::vector<Canvas*>& canvases) const {
  // The list is compared before the loop reads through the stored canvas pointers: a match with
  // the freshly collected list shows that they are still in use. The sizes of inputs_ and nodes_
  // must agree because the two arrays share indices.
  if (!laidOut_ || screen_ != laidOutScreen_ || canvases != laidOutCanvases_ || inputs_.size() != nodes_.size())
    return false;
  for (const CanvasInfo& ci : canvases_) {
    const Canvas& c = *ci.canvas;
    // Mode and sort order decide a canvas's place in canvases_, so a change to either calls for
    // the full rebuild and not just a new layout of that canvas.
    if (ci.world != (c.renderMode == CanvasMode::world) || ci.sortOrder != c.sortOrder) return false;
    // The same fields under the same screen give the same scale and size.
    if (ci.madeFrom == CanvasShape(&c)) continue;
    // A field may differ without changing the result. Only a different scale or size makes the
    // layout out of date.
    if (ci.scale != c.ScaleFor(screen_) || ci.size != c.SizeFor(screen_)) return false;
  }
  return true;
}

bool UISystem::CanvasCurrent(const CanvasInfo& ci, const std::vector<Node>& nodes,
                             const std::vector<LayoutInput>& inputs) const {
  // The shape first: while it stands, the nodes recorded for the canvas still exist.
  if (ci.canvas->gameObject()->subtreeVersion() != ci.shape) return false;
  for (size_t i = ci.first; i < ci.end; ++i) {
    const Node& n = nodes[i];
    const LayoutInput& in = inputs[i];
    if (n.go->children().size() != in.children) return false;
    // Local values: a canvas moving in the world leaves its layout as it is (world canvases
    // follow their transform every frame anyway).
    const Transform& t = n.go->transform();
    // The canvas's own node has no parent and is exempt; for all others the local transform
    // shifts, turns or scales the element within its parent.
    if (n.parent >= 0 &&
        (t.localPosition() != in.localPosition || t.localRotation() != in.localRotation || t.localScale() != in.localScale))
      return false;
    if (const RectTransform* rt = n.rt)
      if (rt->anchorMin != in.anchorMin || rt->anchorMax != in.anchorMax || rt->pivot != in.pivot ||
          rt->anchoredPosition != in.position || rt->sizeDelta != in.sizeDelta)
        return false;
    if (n.slider && n.slider->normalizedValue() != in.slider) return false;
  }
  return true;
}

void UISystem::RecordLayoutInputs(size_t first, size_t end) {
  // Grows in step with nodes_. Entries before `first` belong to canvases already handled and keep
  // their values.
  inputs_.resize(nodes_.size());
  for (size_t i = first; i < end; ++i) {
    const Node& n = nodes_[i];
    LayoutInput& in = inputs_[i];
    const Transform& t = n.go->transform();
    in.localPosition = t.localPosition();
    in.localRotation = t.localRotation();
    in.localScale = t.localScale();
    in.children = n.go->children().size();
    if (const RectTransform* rt = n.rt) {
      in.anchorMin = rt->anchorMin;
      in.anchorMax = rt->anchorMax;
      in.pivot = rt->pivot;
      in.position = rt->anchoredPosition;
      in.sizeDelta = rt->sizeDelta;
    }
    in.slider = n.slider ? n.slider->normalizedValue() : 0;
  }
}

void UISystem::LayOutCanvas(size_t index) {
  CanvasInfo& ci = canvases_[index];
  // Needed before Visit, which computes screen rects as it goes.
  if (ci.world) ci.toWorld = WorldMatrix(*ci.canvas);
  ci.first = nodes_.size();
  UIBounds full{{0, 0}, ci.size};
  // No clipping applies at the root, so the box passed as the clip is not used until a scroll view
  // sets one.
  Visit(ci.canvas->gameObject(), -1, static_cast<int>(index), full, glm::mat3(1.0f), false, full);
  ci.end = nodes_.size();
  ci.shape = ci.canvas->gameObject()->subtreeVersion();
  // Recorded after the whole visit, because the visit itself writes rects: vertical layouts place
  // children and sliders move their fill and handle. Recorded earlier, those writes would look
  // like changes and the canvas would be laid out again on the next call.
  RecordLayoutInputs(ci.first, ci.end);
  ci.placed = ci.world ? PlacedNow(*ci.canvas) : PlacedFrom{};
}

void UISystem::PlaceOnScreen(const Node& n) const {
  UIBounds b = BoundsOf(n.toCanvas, n.rect);
  const CanvasInfo& c = canvases_[static_cast<size_t>(n.canvas)];
  ReadyClip(c);
  Vec2 a = ToScreen(c, b.min), z = ToScreen(c, b.max);
  // All four corners are projected, as the y flip and perspective can make any of them the extreme
  // on the screen. The node must have a RectTransform, which both callers check.
  Vec2 c1 = ToScreen(c, {b.min.x, b.max.y}), c2 = ToScreen(c, {b.max.x, b.min.y});
  n.rt->screenRect = {glm::min(glm::min(a, z), glm::min(c1, c2)), glm::max(glm::max(a, z), glm::max(c1, c2))};
}

void UISystem::Layout() {
  // Three outcomes follow: nothing changed, so only world canvases are placed again; some canvases
  // changed, so just those are laid out; or the set, order or size of canvases changed, so the
  // list is rebuilt and unchanged nodes are carried over.
  CollectCanvases(eligible_);
  if (LayoutCurrent(eligible_)) {
    stale_.assign(canvases_.size(), false);
    bool any = false;
    // The assignment runs for each canvas without stopping at the first stale one, as the rebuild
    // below needs the complete set of flags.
    for (size_t i = 0; i < canvases_.size(); ++i) any |= stale_[i] = !CanvasCurrent(canvases_[i], nodes_, inputs_);
    if (!any) {
      // World canvases follow their objects and the camera every frame.
      for (CanvasInfo& ci : canvases_)
        if (ci.world) PlaceWorldCanvas(ci);
      return;
    }
    // Only the canvases that changed are laid out again; the others keep their nodes.
    ++layoutCount_;
    // After the swap each canvas's first and end still refer to the old arrays, until its turn in
    // the loop rewrites them.
    oldNodes_.swap(nodes_);
    oldInputs_.swap(inputs_);
    nodes_.clear();
    inputs_.clear();
    for (size_t c = 0; c < canvases_.size(); ++c) {
      CanvasInfo& ci = canvases_[c];
      if (stale_[c]) {
        LayOutCanvas(c);
        continue;
      }
      size_t first = nodes_.size();
      for (size_t i = ci.first; i < ci.end; ++i) {
        Node n = oldNodes_[i];
        // Parent indices are absolute, so they move with the block: parent 12 in a block that
        // began at 10 becomes 6 when the block now begins at 4.
        if (n.parent >= 0) n.parent = static_cast<int>(n.parent - ci.first + first);
        nodes_.push_back(n);
        inputs_.push_back(oldInputs_[i]);
      }
      // Written only after the copy, whose loop still needs the old range.
      ci.first = first;
      ci.end = nodes_.size();
      if (ci.world) PlaceWorldCanvas(ci);
    }
    return;
  }
  ++layoutCount_;
  // The set of canvases changed (one shown or hidden, say): those laid out before and unchanged
  // since keep their nodes.
  reuse_.clear();
  // A new screen size rules out any reuse, since the recorded screen rects would be wrong.
  if (laidOut_ && screen_ == laidOutScreen_ && inputs_.size() == nodes_.size())
    for (size_t i = 0; i < canvases_.size(); ++i) reuse_.emplace(canvases_[i].canvas, i);
  oldCanvases_.swap(canvases_);
  oldNodes_.swap(nodes_);
  oldInputs_.swap(inputs_);
  canvases_.clear();
  nodes_.clear();
  inputs_.clear();
  for (Canvas* c : eligible_) {
    CanvasInfo ci;
    ci.canvas = c;
    ci.world = c->renderMode == CanvasMode::world;
    ci.sortOrder = c->sortOrder;
    ci.scale = c->ScaleFor(screen_);
    ci.size = c->SizeFor(screen_);
    ci.madeFrom = CanvasShape(c);
    canvases_.push_back(ci);
  }
  // Screen canvases in drawing order (back to front), then world canvases.
  std::stable_sort(canvases_.begin(), canvases_.end(), [](const CanvasInfo& a, const CanvasInfo& b) {
    if (a.world != b.world) return !a.world;
    // World canvases compare as equal, and the stable sort leaves them in the order they were
    // collected.
    return !a.world && a.canvas->sortOrder < b.canvas->sortOrder;
  });
  for (size_t c = 0; c < canvases_.size(); ++c) {
    CanvasInfo& ci = canvases_[c];
    // Only canvases still eligible are looked up, so the old entry's canvas is alive.
    auto it = reuse_.find(ci.canvas);
    if (it != reuse_.end()) {
      const CanvasInfo& old = oldCanvases_[it->second];
      // CanvasCurrent looks at the objects below the canvas, not at the canvas's own dimensions,
      // so mode, scale and size are compared here.
      if (old.world == ci.world && old.scale == ci.scale && old.size == ci.size &&
          CanvasCurrent(old, oldNodes_, oldInputs_)) {
        const size_t first = nodes_.size();
        for (size_t i = old.first; i < old.end; ++i) {
          Node n = oldNodes_[i];
          // Sorting may have moved the canvas to another slot, and placing, ray casts and dragging
          // look it up by this index.
          n.canvas = static_cast<int>(c);
          if (n.parent >= 0) n.parent = static_cast<int>(n.parent - old.first + first);
          nodes_.push_back(n);
          inputs_.push_back(oldInputs_[i]);
        }
        // Copying the old entry brings over its matrix, subtree version and placement, which still
        // hold, but also overwrites the fresh sort order and shape. Those two are saved first and
        // put back.
        const int sortOrder = ci.sortOrder;
        const CanvasShape madeFrom = ci.madeFrom;
        ci = old;
        ci.sortOrder = sortOrder;
        ci.madeFrom = madeFrom;
        ci.first = first;
        ci.end = nodes_.size();
        if (ci.world) PlaceWorldCanvas(ci);
        continue;
      }
    }
    LayOutCanvas(c);
  }
  // These three are what the next LayoutCurrent compares against.
  laidOut_ = true;
  laidOutScreen_ = screen_;
  laidOutCanvases_ = eligible_;
}

void UISystem::ArrangeVertical(GameObject* go, VerticalLayout& v) {
  // Positions run downwards from the parent's top edge, so y is negative. With top padding 10,
  // spacing 5 and heights 40 and 60, the children sit at -10 and -55 and y ends at -120.
  float y = -v.paddingTop;
  bool any = false;
  for (auto& ch : go->children()) {
    if (!ch->activeSelf()) continue;
    auto* rt = ch->GetComponent<RectTransform>();
    // A child whose anchors span vertically takes its height from this object, so its sizeDelta is
    // not a height that could be stacked. It is left where it is.
    if (!rt || rt->anchorMin.y != rt->anchorMax.y) continue;
    // With the anchor and pivot both at the top, anchoredPosition.y is the distance from the
    // parent's top edge to the child's. The child's authored vertical anchors, pivot and position
    // are overwritten.
    rt->anchorMin.y = rt->anchorMax.y = 1;
    rt->pivot.y = 1;
    rt->anchoredPosition.y = y;
    y -= rt->sizeDelta.y + v.spacing;
    any = true;
  }
  // Takes back the spacing added after the last child: in the example, with bottom padding 10, 120
  // - 5 + 10 = 125. Without children the paddings alone remain.
  float total = -y - (any ? v.spacing : 0) + v.paddingBottom;
  // Applies only if the object's own anchors don't span vertically, as only then is sizeDelta.y
  // its height.
  if (auto* own = go->GetComponent<RectTransform>(); v.fitHeight && own && own->anchorMin.y == own->anchorMax.y)
    own->sizeDelta.y = total;
}

// Depth first: an element's rect and matrix are finished before its children are visited, since
// they are computed from them. An inactive object leaves out its whole subtree.
void UISystem::Visit(GameObject* go, int parent, int canvas, const UIBounds& parentRect,
                     const glm::mat3& parentToCanvas, bool clipped, const UIBounds& clip) {
  if (!go->activeInHierarchy()) return;
  Node n;
  n.go = go;
  n.canvas = canvas;
  n.parent = parent;
  // One pass by type tag: the UI types are final, so the tag identifies the class.
  VerticalLayout* vertical = nullptr;
  for (auto& cp : go->components()) {
    Component* c = cp.get();
    const void* t = c->TypeTag();
    if (!n.rt && t == &RectTransform::kTypeTag) n.rt = static_cast<RectTransform*>(c);
    else if (!n.image && t == &Image::kTypeTag) n.image = static_cast<Image*>(c);
    else if (!n.text && t == &Text::kTypeTag) n.text = static_cast<Text*>(c);
    else if (!n.button && t == &Button::kTypeTag) n.button = static_cast<Button*>(c);
    else if (!n.slider && t == &Slider::kTypeTag) n.slider = static_cast<Slider*>(c);
    else if (!n.scroll && t == &ScrollView::kTypeTag) n.scroll = static_cast<ScrollView*>(c);
    else if (!vertical && t == &VerticalLayout::kTypeTag) vertical = static_cast<VerticalLayout*>(c);
  }
  // Has to run before this object's rect is computed, as it may set the object's height, and
  // before the children are visited, as it positions them.
  if (vertical && vertical->isActiveAndEnabled()) ArrangeVertical(go, *vertical);

  if (parent < 0) {
    n.rect = parentRect;  // the canvas object spans the canvas; its Transform places the canvas
    n.toCanvas = glm::mat3(1.0f);
  } else {
    Vec2 anchorMin{0, 0}, anchorMax{1, 1}, pivot{0.5f, 0.5f}, pos{0, 0}, delta{0, 0};
    if (n.rt) anchorMin = n.rt->anchorMin, anchorMax = n.rt->anchorMax, pivot = n.rt->pivot,
              pos = n.rt->anchoredPosition, delta = n.rt->sizeDelta;
    // For a parent spanning 0 to 200, both anchors at 0.5, sizeDelta 100, a centred pivot and
    // position 10: the anchors meet at 100, the size is 100 and the pivot lands at 110, so the
    // element covers 60 to 160. With anchors 0 and 1 and sizeDelta -20 the size is 200 - 20 = 180.
    Vec2 amin = parentRect.min + anchorMin * parentRect.size();
    Vec2 amax = parentRect.min + anchorMax * parentRect.size();
    Vec2 size = (amax - amin) + delta;
    const Transform& t = go->transform();
    Vec2 at = amin + (amax - amin) * pivot + pos + Vec2(t.localPosition());
    // The rect is stored relative to the pivot, which is the origin of the element's own units.
    // Rotation and scale therefore act around the pivot with no extra offset.
    n.rect = {-size * pivot, size * (Vec2(1, 1) - pivot)};
    float c = 1, s = 0;
    if (const Quat& q = t.localRotation(); q.x != 0 || q.y != 0 || q.z != 0) {
      Vec3 rx = q * Vec3(1, 0, 0);
      // Reduces the rotation to the angle of the turned x axis as seen in the canvas plane. An
      // unrotated element skips the trigonometry.
      float angle = std::atan2(rx.y, rx.x);
      c = std::cos(angle), s = std::sin(angle);
    }
    Vec3 sc = t.localScale();
    glm::mat3 local(1.0f);
    local[0] = Vec3(c * sc.x, s * sc.x, 0);
    local[1] = Vec3(-s * sc.y, c * sc.y, 0);
    local[2] = Vec3(at, 1);
    n.toCanvas = parentToCanvas * local;
  }
  n.clipped = clipped;
  n.clip = clip;
  if (n.rt) {
    n.rt->rect = n.rect;
    PlaceOnScreen(n);
    n.rt->laidOut = true;
  }

  // A slider places its fill and handle before they are laid out.
  if (n.slider && n.slider->isActiveAndEnabled()) {
    Slider& sl = *n.slider;
    // At value 0.3, a left-to-right fill spans anchors 0 to 0.3 with the handle at 0.3;
    // right-to-left it spans 0.7 to 1 with the handle at 0.7. Anchors on the other axis are left
    // alone.
    float v = sl.normalizedValue();
    bool rev = sl.direction == SliderDirection::rightToLeft || sl.direction == SliderDirection::topToBottom;
    int axis = (sl.direction == SliderDirection::leftToRight || sl.direction == SliderDirection::rightToLeft) ? 0 : 1;
    if (RectTransform* f = sl.fillRect) {
      f->anchorMin[axis] = rev ? 1 - v : 0;
      f->anchorMax[axis] = rev ? 1 : v;
    }
    if (RectTransform* h = sl.handleRect) h->anchorMin[axis] = h->anchorMax[axis] = rev ? 1 - v : v;
  }

  bool childClipped = clipped;
  UIBounds childClip = clip;
  if (n.scroll && n.scroll->isActiveAndEnabled()) {
    // The clip applies to the descendants and not to the scroll view's own graphics. It is a box
    // aligned to the canvas, so a rotated view clips to the bounding box around it. Nested views
    // clip to their overlap.
    UIBounds view = BoundsOf(n.toCanvas, n.rect);
    childClip = clipped ? Intersect(clip, view) : view;
    childClipped = true;
  }
  UIBounds rect = n.rect;
  glm::mat3 toCanvas = n.toCanvas;
  int self = static_cast<int>(nodes_.size());
  // Added before the children, so parents are drawn beneath them, and `self` is a valid parent
  // index for them.
  nodes_.push_back(n);
  for (auto& ch : go->children()) Visit(ch.get(), self, canvas, rect, toCanvas, childClipped, childClip);
}

// A linear search. It gives -1 for an object that has no node, such as an inactive one, and
// callers must check for it.
int UISystem::NodeOf(const GameObject* go) const {
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].go == go) return static_cast<int>(i);
  return -1;
}

// ------------------------------------------------------------------ coordinates

bool UISystem::ScreenToCanvas(int canvas, Vec2 p, Vec2& out, float& distance) const {
  const CanvasInfo& c = canvases_[static_cast<size_t>(canvas)];
  distance = 0;
  if (!c.world) {
    // The exact reverse of ToScreen: with scale 0.5 and height 1000, pixel (100, 850) gives canvas
    // point (200, 300).
    out = {p.x / c.scale, (screen_.y - p.y) / c.scale};
    return true;
  }
  if (!UI::hasCamera() || screen_.x <= 0 || screen_.y <= 0) return false;
  Mat4 inv = glm::inverse(UI::cameraViewProj());
  // Maps pixels to -1..1 with y pointing up; the middle of the screen is (0, 0).
  Vec2 ndc{2 * p.x / screen_.x - 1, 1 - 2 * p.y / screen_.y};
  // The same screen point at both ends of the clip depth range, -1 and 1, brought back to the
  // world. The two points define the pointer's ray.
  Vec4 a = inv * Vec4(ndc, -1, 1), b = inv * Vec4(ndc, 1, 1);
  if (std::abs(a.w) < 1e-12f || std::abs(b.w) < 1e-12f) return false;
  // dir is left unnormalised, so t is 0 at the first point and 1 at the second. It is turned into
  // a world distance at the end.
  Vec3 from = Vec3(a) / a.w, dir = Vec3(b) / b.w - from;
  // The matrix's columns are the world position of canvas point (0,0) and the world steps of one
  // canvas unit along x and y.
  Vec3 o = Vec3(c.toWorld[3]), ax = Vec3(c.toWorld[0]), ay = Vec3(c.toWorld[1]);
  Vec3 normal = glm::cross(ax, ay);
  float denom = glm::dot(dir, normal);
  // A ray running parallel to the panel never meets it. A panel scaled to nothing has a zero
  // normal and ends here as well.
  if (std::abs(denom) < 1e-12f) return false;
  float t = glm::dot(o - from, normal) / denom;
  if (t < 0) return false;
  Vec3 h = from + dir * t - o;
  // Solve h = u*ax + v*ay.
  float aa = glm::dot(ax, ax), ab = glm::dot(ax, ay), bb = glm::dot(ay, ay);
  float det = aa * bb - ab * ab;
  if (std::abs(det) < 1e-20f) return false;
  float ha = glm::dot(h, ax), hb = glm::dot(h, ay);
  out = {(ha * bb - hb * ab) / det, (hb * aa - ha * ab) / det};
  distance = t * glm::length(dir);
  return true;
}

Vec2 UISystem::CanvasToScreen(int canvas, Vec2 p) const {
  const CanvasInfo& c = canvases_[static_cast<size_t>(canvas)];
  ReadyClip(c);
  return ToScreen(c, p);
}

void UISystem::ReadyClip(const CanvasInfo& c) const {
  if (!c.world || !UI::hasCamera()) return;
  // Canvas units to clip space, made once for the canvas's place and the camera's.
  const Mat4& vp = UI::cameraViewProj();
  // The cached matrix is keyed by the bits of both its factors, so a copied entry stays valid, and
  // moving either the camera or the canvas refreshes it.
  if (!c.toClipValid || std::memcmp(&c.clipFrom, &vp, sizeof vp) != 0 ||
      std::memcmp(&c.clipWorld, &c.toWorld, sizeof c.toWorld) != 0) {
    c.toClip = vp * c.toWorld;
    c.clipFrom = vp;
    c.clipWorld = c.toWorld;
    c.toClipValid = true;
  }
}

Vec2 UISystem::ToScreen(const CanvasInfo& c, Vec2 p) const {
  if (!c.world) return {p.x * c.scale, screen_.y - p.y * c.scale};
  // With no camera there is nothing to project with, and canvas units are returned unchanged.
  if (!UI::hasCamera()) return p;
  Vec4 clip = c.toClip * Vec4(p, 0, 1);
  // A point on the camera's plane has no screen position; (0, 0) stands in for it and avoids
  // dividing by zero.
  if (std::abs(clip.w) < 1e-12f) return {0, 0};
  return {(clip.x / clip.w + 1) * 0.5f * screen_.x, (1 - clip.y / clip.w) * 0.5f * screen_.y};
}

// ------------------------------------------------------------------ ray casts

bool UISystem::IsTarget(const Node& n) const {
  // Graphics count only with raycastTarget set, but buttons, sliders and scroll views count
  // without any graphic. Whether a control is interactable isn't asked here, so one that is
  // switched off still blocks the pointer.
  if (n.image && n.image->isActiveAndEnabled() && n.image->raycastTarget) return true;
  if (n.text && n.text->isActiveAndEnabled() && n.text->raycastTarget) return true;
  if (n.button && n.button->isActiveAndEnabled()) return true;
  if (n.slider && n.slider->isActiveAndEnabled()) return true;
  return n.scroll && n.scroll->isActiveAndEnabled();
}

std::vector<UIHit> UISystem::RaycastAll(Vec2 screenPos) {
  // Brings the nodes up to date, so changes made since the last frame are seen by the cast.
  Layout();
  struct CanvasHits {
    bool world;
    int sortOrder;
    float distance;
    size_t index;
    std::vector<UIHit> hits;
  };
  std::vector<CanvasHits> per;
  for (size_t ci = 0; ci < canvases_.size(); ++ci) {
    Vec2 cp;
    float dist;
    if (!ScreenToCanvas(static_cast<int>(ci), screenPos, cp, dist)) continue;
    CanvasHits h{canvases_[ci].world, canvases_[ci].canvas->sortOrder, dist, ci, {}};
    // Nodes are stored in drawing order, so walking backwards meets the front-most element first.
    for (size_t i = canvases_[ci].end; i-- > canvases_[ci].first;) {
      const Node& n = nodes_[i];
      if (!IsTarget(n) || !Invertible(n.toCanvas)) continue;
      if (n.clipped && !n.clip.Contains(cp)) continue;
      // The point is brought into the element's own units, so a rotated element is hit by its true
      // shape and not by its bounding box.
      if (!n.rect.Contains(Apply(glm::inverse(n.toCanvas), cp))) continue;
      h.hits.push_back({n.go, n.go->layer, canvases_[ci].canvas, cp, dist});
    }
    if (!h.hits.empty()) per.push_back(std::move(h));
  }
  // Screen canvases in front of world ones; higher sort order, then later canvases, in front;
  // world canvases nearest first.
  std::stable_sort(per.begin(), per.end(), [](const CanvasHits& a, const CanvasHits& b) {
    if (a.world != b.world) return !a.world;
    if (!a.world) return a.sortOrder != b.sortOrder ? a.sortOrder > b.sortOrder : a.index > b.index;
    return a.distance < b.distance;
  });
  std::vector<UIHit> out;
  for (auto& h : per) out.insert(out.end(), h.hits.begin(), h.hits.end());
  return out;
}

bool UISystem::PointerOverUI() {
  if (down_) return pressOverUI_;
  return !RaycastAll(lastPos_).empty();
}

// ------------------------------------------------------------------ pointer

void UISystem::ResetPointer() {
  // Cleared while the button can still be reached; once the reference is dropped, nothing else
  // here would release its pressed state.
  if (Button* b = pressButton_) b->pressed_ = false;
  pressButton_.reset();
  dragSlider_.reset();
  scrollCandidate_.reset();
  scrolling_ = false;
  pressOverUI_ = false;
}

namespace {
// What a press on `top` reaches: the nearest slider or button above it. A control that is
// switched off still takes the press (and does nothing), as it covers what lies behind.
template <class F> void PressTarget(GameObject* top, F&& found) {
  // Calls found exactly once, with at most one control. A slider wins over a button on the same
  // object. Components that aren't active and enabled are passed over and the search goes on
  // upwards, whereas a non-interactable one ends it with nulls.
  for (GameObject* g = top; g; g = g->parent()) {
    auto* s = g->GetComponent<Slider>();
    auto* b = g->GetComponent<Button>();
    if (s && s->isActiveAndEnabled()) {
      found(s->interactable ? s : nullptr, nullptr);
      return;
    }
    if (b && b->isActiveAndEnabled()) {
      found(nullptr, b->interactable ? b : nullptr);
      return;
    }
  }
  found(nullptr, nullptr);
}
}  // namespace

void UISystem::PointerDown(Vec2 pos) {
  ResetPointer();
  down_ = true;
  downPos_ = lastPos_ = pos;
  auto hits = RaycastAll(pos);
  pressOverUI_ = !hits.empty();
  if (hits.empty()) return;
  GameObject* top = hits.front().gameObject;
  PressTarget(top, [&](Slider* s, Button* b) {
    dragSlider_.reset(s);
    pressButton_.reset(b);
  });
  if (Button* b = pressButton_) b->pressed_ = true;
  // A slider keeps the drag to itself. A button doesn't: button and scroll view are both
  // remembered, and how far the pointer moves decides between a click and a scroll.
  if (!dragSlider_)
    for (GameObject* g = top; g; g = g->parent())
      if (auto* sv = g->GetComponent<ScrollView>(); sv && sv->isActiveAndEnabled()) {
        scrollCandidate_.reset(sv);
        break;
      }
  // Pressing anywhere on the slider jumps to that value at once. The ray cast above has already
  // refreshed the layout this reads.
  if (Slider* s = dragSlider_) SetSliderFromPointer(*s, pos);
}

void UISystem::PointerMove(Vec2 pos) {
  if (!down_) {
    lastPos_ = pos;
    return;
  }
  if (Slider* s = dragSlider_) {
    Layout();
    SetSliderFromPointer(*s, pos);
  } else if (ScrollView* sv = scrollCandidate_) {
    if (!scrolling_ && glm::length(pos - downPos_) > kDragThreshold) {
      scrolling_ = true;
      // The press became a scroll: the button under it no longer clicks.
      if (Button* b = pressButton_) b->pressed_ = false;
      pressButton_.reset();
      Layout();
      // The first step counts from where the press began, so the distance spent reaching the
      // threshold isn't lost. Later steps go from the last position.
      ScrollBy(*sv, downPos_, pos);
    } else if (scrolling_) {
      Layout();
      ScrollBy(*sv, lastPos_, pos);
    }
  }
  // Updated last, as ScrollBy needs the old position as its start.
  lastPos_ = pos;
}

void UISystem::PointerUp(Vec2 pos) {
  if (!down_) return;
  // The final position is applied as a move first. It may turn the press into a scroll, which
  // clears pressButton_ before it is read below.
  PointerMove(pos);
  down_ = false;
  Button* pressed = pressButton_;
  if (pressed) {
    pressed->pressed_ = false;
    // A click needs the release over the same button the press went down on.
    auto hits = RaycastAll(pos);
    Button* under = nullptr;
    if (!hits.empty()) PressTarget(hits.front().gameObject, [&](Slider*, Button* b) { under = b; });
    // Let go before Click, so when the click's handlers run the press is already over.
    pressButton_.reset();
    if (under == pressed) pressed->Click();
  }
  bool over = pressOverUI_;
  ResetPointer();
  pressOverUI_ = over;
}

void UISystem::HandlePointer(Vec2 pos, bool down) {
  if (down && !down_)
    PointerDown(pos);
  else if (down)
    PointerMove(pos);
  else if (down_)
    PointerUp(pos);
  else
    lastPos_ = pos;
}

void UISystem::SetSliderFromPointer(Slider& s, Vec2 pos) {
  // The track is the parent of the handle (or of the fill), as with the usual slide areas.
  GameObject* area = nullptr;
  if (RectTransform* h = s.handleRect) area = h->gameObject()->parent();
  if (!area)
    if (RectTransform* f = s.fillRect) area = f->gameObject()->parent();
  // If the track has no node, the slider's own rect serves as the track.
  int ni = area ? NodeOf(area) : -1;
  if (ni < 0) ni = NodeOf(s.gameObject());
  if (ni < 0) return;
  const Node& n = nodes_[static_cast<size_t>(ni)];
  Vec2 cp;
  float dist;
  if (!Invertible(n.toCanvas) || !ScreenToCanvas(n.canvas, pos, cp, dist)) return;
  Vec2 local = Apply(glm::inverse(n.toCanvas), cp);
  bool horizontal = s.direction == SliderDirection::leftToRight || s.direction == SliderDirection::rightToLeft;
  int axis = horizontal ? 0 : 1;
  float span = n.rect.size()[axis];
  if (span <= 0) return;
  // On a track from -100 to 100, a pointer at 20 gives (20 + 100) / 200 = 0.6, which a reversed
  // slider turns into 0.4. Dragging past either end holds at the limit.
  float t = Clamp01((local[axis] - n.rect.min[axis]) / span);
  if (s.direction == SliderDirection::rightToLeft || s.direction == SliderDirection::topToBottom) t = 1 - t;
  // Comes last because it can run listeners, which may cause a new layout, and n refers into the
  // node array.
  s.SetNormalizedValue(t);
}

void UISystem::ScrollBy(ScrollView& s, Vec2 fromScreen, Vec2 toScreen) {
  RectTransform* content = s.content;
  int vi = NodeOf(s.gameObject());
  if (!content || vi < 0) return;
  const Node& v = nodes_[static_cast<size_t>(vi)];
  Vec2 a, b;
  float d;
  if (!ScreenToCanvas(v.canvas, fromScreen, a, d) || !ScreenToCanvas(v.canvas, toScreen, b, d)) return;
  Vec2 delta = b - a;
  int pi = NodeOf(content->gameObject()->parent());
  // anchoredPosition is measured in the units of the content's parent, so the canvas-space drag is
  // converted to them. Otherwise a scaled parent would make the content run faster or slower than
  // the pointer.
  if (pi >= 0 && Invertible(nodes_[static_cast<size_t>(pi)].toCanvas))
    delta = ApplyLinear(glm::inverse(nodes_[static_cast<size_t>(pi)].toCanvas), delta);
  if (s.vertical) content->anchoredPosition.y += delta.y;
  if (s.horizontal) content->anchoredPosition.x += delta.x;
  // ClampScroll reads node rects, so the move has to be laid out first, and a correction needs one
  // more layout. The nodes v and pi referred to may be gone after this.
  Layout();
  if (ClampScroll(s)) Layout();
}

bool UISystem::ClampScroll(ScrollView& s) {
  RectTransform* content = s.content;
  int vi = NodeOf(s.gameObject());
  int ci = content ? NodeOf(content->gameObject()) : -1;
  if (vi < 0 || ci < 0) return false;
  const Node& v = nodes_[static_cast<size_t>(vi)];
  const Node& c = nodes_[static_cast<size_t>(ci)];
  if (!Invertible(v.toCanvas)) return false;
  // The content's bounding box in the view's own units, going through the canvas, so the two can
  // be compared even if the view is scaled or rotated.
  UIBounds box = BoundsOf(glm::inverse(v.toCanvas) * c.toCanvas, c.rect);
  const UIBounds& view = v.rect;
  Vec2 shift{0, 0};
  // With the view from -50 to 50 and content from -180 to 20, the top lies 30 too low, so the
  // shift is +30 and the content ends up at -150 to 50.
  if (s.vertical) {
    // Short content sticks to the top; long content may not leave a gap at either end.
    if (box.size().y <= view.size().y || box.max.y < view.max.y)
      shift.y = view.max.y - box.max.y;
    else if (box.min.y > view.min.y)
      shift.y = view.min.y - box.min.y;
  }
  // The same rule with left in the place of top: short content sticks to the left edge.
  if (s.horizontal) {
    if (box.size().x <= view.size().x || box.min.x > view.min.x)
      shift.x = view.min.x - box.min.x;
    else if (box.max.x < view.max.x)
      shift.x = view.max.x - box.max.x;
  }
  // The tolerance keeps rounding errors from counting as a correction, which would cost another
  // layout each frame.
  if (std::abs(shift.x) < 1e-4f && std::abs(shift.y) < 1e-4f) return false;
  // Converts the shift back from the view's units to the canvas's, then to those of the content's
  // parent, which anchoredPosition uses.
  Vec2 inCanvas = ApplyLinear(v.toCanvas, shift);
  int pi = c.parent;
  if (pi >= 0 && Invertible(nodes_[static_cast<size_t>(pi)].toCanvas))
    inCanvas = ApplyLinear(glm::inverse(nodes_[static_cast<size_t>(pi)].toCanvas), inCanvas);
  // Moves the content but not its node; returning true tells the caller to run Layout again.
  content->anchoredPosition += inCanvas;
  return true;
}

// ------------------------------------------------------------------ drawing

void UISystem::BuildDrawLists(std::vector<UICanvasDraw>& out) {
  out.clear();
  for (auto& c : canvases_) {
    UICanvasDraw d;
    d.worldSpace = c.world;
    d.world = c.toWorld;
    d.sortOrder = c.canvas->sortOrder;
    for (size_t i = c.first; i < c.end; ++i) {
      const Node& n = nodes_[i];
      // Image first, so a text on the same object is drawn over it.
      if (n.image && n.image->isActiveAndEnabled()) EmitImage(n, c, d.list);
      if (n.text && n.text->isActiveAndEnabled()) EmitText(n, c, d.list);
    }
    out.push_back(std::move(d));
  }
  AppendJoystick(out);
}

// The floating joystick, over everything, where the finger went down.
void UISystem::AppendJoystick(std::vector<UICanvasDraw>& out) const {
  const VirtualJoystick& j = Input::Joystick();
  if (!j.visible) return;
  IconAtlas& atlas = IconAtlas::Get();
  UICanvasDraw d;
  d.sortOrder = 1 << 20;
  // Positions here are already screen pixels from the top-left, so no canvas scale or y flip is
  // applied. A sprite missing from the atlas is left out.
  auto quad = [&](const char* sprite, Vec2 center, float half, Color color) {
    Vec4 uv;
    if (!atlas.Find(sprite, uv)) return;
    uint32_t base = static_cast<uint32_t>(d.list.vertices.size());
    d.list.vertices.push_back({center + Vec2(-half, -half), {uv.x, uv.y}, color});
    d.list.vertices.push_back({center + Vec2(half, -half), {uv.z, uv.y}, color});
    d.list.vertices.push_back({center + Vec2(half, half), {uv.z, uv.w}, color});
    d.list.vertices.push_back({center + Vec2(-half, half), {uv.x, uv.w}, color});
    uint32_t first = static_cast<uint32_t>(d.list.indices.size());
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) d.list.indices.push_back(base + k);
    d.list.cmds.push_back({&atlas.image(), first, 6, false, {}});
  };
  // The base goes first so that the knob is drawn over it. `half` is half a side: with a radius of
  // 80 pixels the base is 200 wide and the knob 88.
  quad("joystick_base", j.center, j.radiusPixels * 1.25f, Color(1, 1, 1, 0.55f));
  quad("joystick_knob", j.knob, j.radiusPixels * 0.55f, Color(1, 1, 1, 0.9f));
  out.push_back(std::move(d));
}

void UISystem::EmitImage(const Node& n, const CanvasInfo& c, UIDrawList& list) const {
  const Image& img = *n.image;
  Vec4 uv{0, 0, 0, 0};
  const UIImage* tex = nullptr;
  // A name the atlas doesn't have leaves tex null, and the image is drawn as a plain coloured
  // rect.
  if (!img.sprite.empty() && IconAtlas::Get().Find(img.sprite, uv)) tex = &IconAtlas::Get().image();
  Color color = img.color;
  if (n.button) color = Mul(color, n.button->tint());
  if (color.a <= 0) return;
  UIBounds r = n.rect;
  if (img.preserveAspect && tex) {
    // The sprite is shown as a centred square on the shorter side: a 300 by 100 rect gives 100 by
    // 100.
    float side = std::min(r.size().x, r.size().y);
    Vec2 mid = r.center();
    r = {mid - Vec2(side / 2), mid + Vec2(side / 2)};
  }
  Vec2 size = r.size();
  // Also protects the divisions by size in the function below.
  if (size.x <= 0 || size.y <= 0) return;
  // Texture coordinates follow position; v counts down from the top row.
  auto at = [&](Vec2 p) {
    Vec2 t{(p.x - r.min.x) / size.x, (r.max.y - p.y) / size.y};
    return PV{p, {uv.x + t.x * (uv.z - uv.x), uv.y + t.y * (uv.w - uv.y)}};
  };
  Emitter e{list, n.toCanvas, n.clipped, n.clip, !c.world, c.scale, screen_.y, tex};
  float f = Clamp01(img.fillAmount);
  if (img.slice > 0 && tex) {
    // Nine quads: the sprite's border rows and columns keep their size.
    float texel = 1.0f / static_cast<float>(tex->width);
    float bu = img.slice * texel, bv = img.slice / static_cast<float>(tex->height);
    // Borders are capped at half the rect so that opposite corners meet and don't overlap. Slice
    // 16 at scale 2 wants 32, but a rect 50 wide gives 25, which leaves the middle column empty,
    // and the loop skips it.
    float bx = std::min(img.slice * img.sliceScale, size.x / 2), by = std::min(img.slice * img.sliceScale, size.y / 2);
    const float xs[4] = {r.min.x, r.min.x + bx, r.max.x - bx, r.max.x};
    const float ys[4] = {r.max.y, r.max.y - by, r.min.y + by, r.min.y};  // top to bottom
    const float us[4] = {uv.x, uv.x + bu, uv.z - bu, uv.z};
    const float vs[4] = {uv.y, uv.y + bv, uv.w - bv, uv.w};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        if (xs[i + 1] <= xs[i] || ys[j] <= ys[j + 1]) continue;
        e.Poly({{{xs[i], ys[j + 1]}, {us[i], vs[j + 1]}},
                {{xs[i + 1], ys[j + 1]}, {us[i + 1], vs[j + 1]}},
                {{xs[i + 1], ys[j]}, {us[i + 1], vs[j]}},
                {{xs[i], ys[j]}, {us[i], vs[j]}}},
               color);
      }
    return;
  }
  switch (img.fillMethod) {
    case FillMethod::none:
      e.Poly({at(r.min), at({r.max.x, r.min.y}), at(r.max), at({r.min.x, r.max.y})}, color);
      break;
    case FillMethod::horizontal:
    case FillMethod::vertical: {
      if (f <= 0) return;
      UIBounds part = r;
      int axis = img.fillMethod == FillMethod::horizontal ? 0 : 1;
      // Origin 1 keeps the right or top edge fixed, and any other value the left or bottom one. A
      // 200-wide image filled to 0.25 shows 50 units. Texture coordinates follow position, so the
      // sprite is uncovered, not squeezed.
      if (img.fillOrigin == 1)
        part.min[axis] = r.max[axis] - size[axis] * f;
      else
        part.max[axis] = r.min[axis] + size[axis] * f;
      e.Poly({at(part.min), at({part.max.x, part.min.y}), at(part.max), at({part.min.x, part.max.y})}, color);
      break;
    }
    case FillMethod::radial360: {
      if (f <= 0) return;
      // Swept in the unit square around the centre, then stretched to the rect: the area is
      // exactly proportional at every eighth.
      static const float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
      float a0 = kStart[std::clamp(img.fillOrigin, 0, 3)];
      float dir = img.fillClockwise ? -1.0f : 1.0f;
      float sweep = 360 * f;
      // The outline is split at each corner of the square, as a triangle reaching across a corner
      // would cut it off. From the top, clockwise at half fill, the angles are 90, 45, -45 and
      // -90, which makes three triangles.
      std::vector<float> angles{a0};
      for (int k = -8; k <= 8; ++k) {
        float corner = 45 + 90.0f * static_cast<float>(k);
        float along = (corner - a0) * dir;  // how far the sweep travels to reach this corner
        // Corners that coincide with the start or end of the sweep are left out, as they would
        // only add empty triangles.
        if (along > 1e-4f && along < sweep - 1e-4f) angles.push_back(a0 + dir * along);
      }
      // Ordered by distance travelled, because a clockwise sweep meets the corners at falling
      // angles. The start stays first.
      std::sort(angles.begin() + 1, angles.end(), [&](float x, float y) { return (x - a0) * dir < (y - a0) * dir; });
      angles.push_back(a0 + dir * sweep);
      Vec2 mid = r.center(), half = size * 0.5f;
      auto edge = [&](float deg) {
        float rad = deg * kPi / 180;
        Vec2 d{std::cos(rad), std::sin(rad)};
        // Dividing by the larger component moves the point from the circle to the square's
        // outline: 45 degrees goes from about (0.71, 0.71) to (1, 1).
        d /= std::max(std::abs(d.x), std::abs(d.y));
        return at(mid + d * half);
      };
      PV centre = at(mid);
      for (size_t i = 0; i + 1 < angles.size(); ++i) e.Poly({centre, edge(angles[i]), edge(angles[i + 1])}, color);
      break;
    }
  }
}

void UISystem::EmitText(const Node& n, const CanvasInfo& c, UIDrawList& list) const {
  const Text& t = *n.text;
  const Font& font = Font::Default();
  if (!font.ok() || t.text.empty() || t.fontSize <= 0 || t.color.a <= 0) return;
  const UIBounds& r = n.rect;
  // Width 0 is passed when wrapping is off.
  auto lines = font.Lines(t.text, t.fontSize, t.wrap ? r.size().x : 0);
  float lineH = font.LineHeight(t.fontSize);
  float blockH = lineH * static_cast<float>(lines.size());
  int a = static_cast<int>(t.alignment);
  // Relies on the order of TextAlign, three columns to a row: middleRight is 5, giving row 1 and
  // column 2. Reordering the enum would break this.
  int row = a / 3, col = a % 3;
  // The top of the whole block of lines. Text taller than its rect spills out evenly when centred,
  // and upwards when aligned to the bottom.
  float top = row == 0 ? r.max.y : row == 1 ? r.center().y + blockH / 2 : r.min.y + blockH;
  Emitter e{list, n.toCanvas, n.clipped, n.clip, !c.world, c.scale, screen_.y, &font.atlas()};
  std::vector<Font::Quad> quads;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    float x = col == 0 ? r.min.x : col == 1 ? r.center().x - l.width / 2 : r.max.x - l.width;
    float baseline = top - font.Ascent(t.fontSize) - lineH * static_cast<float>(i);
    quads.clear();
    // The line is built around baseline 0, and its height in the rect is added below.
    font.LineQuads(std::string_view(t.text).substr(l.begin, l.end - l.begin), t.fontSize, x, 0, quads);
    for (auto& q : quads) {
      // With the baseline at 100, a glyph from -30 to 10 in the font's downward units ends up
      // between y 130 and 90.
      float y0 = baseline - q.y0, y1 = baseline - q.y1;  // quads count down from the baseline
      e.Poly({{{q.x0, y1}, {q.u0, q.v1}}, {{q.x1, y1}, {q.u1, q.v1}}, {{q.x1, y0}, {q.u1, q.v0}}, {{q.x0, y0}, {q.u0, q.v0}}},
             t.color);
    }
  }
}

}  // namespace tw
