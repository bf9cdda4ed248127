/*
 * Turns the active ground and obstacle shapes of a scene into a Detour mesh and moves a crowd of
 * agents over it. A build collects triangles, hashes them, takes packed mesh bytes from a
 * process-wide cache or runs Recast, and puts the registered agents back on the result. Each frame
 * then joins the previous crowd step, honours teleports, writes positions and facing to the
 * transforms, sends changed parameters and starts the next step, on a worker thread or inline. The
 * crowd is shared with that thread, so the worker must be joined before the crowd is touched.
 */
#include "engine/nav/NavMesh.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "engine/content/Asset.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavAgent.h"

// Polygon references are 32-bit in this Detour build; a 64-bit build would need other buffers.
static_assert(sizeof(dtPolyRef) == 4, "Detour must be built with 32-bit polygon references");

namespace tw {

TW_REGISTER_COMPONENT(NavSurface);
TW_REGISTER_COMPONENT(NavObstacle);

std::span<const EnumEntry<NavObstacleShape>> EnumNames<NavObstacleShape>::entries() {
  static const EnumEntry<NavObstacleShape> e[] = {{NavObstacleShape::box, "box"},
                                                   {NavObstacleShape::cylinder, "cylinder"}};
  return e;
}

namespace {

constexpr int kMaxPath = 256;  // the crowd's corridor holds at most this many polygons
// Corner limit for one straightened path; the buffers that take it live on the stack.
constexpr int kMaxStraight = 128;
// Node pool of the mesh query. A search that uses it up yields the path to the best node so far,
// which callers treat as a partial path.
constexpr int kQueryNodes = 2048;
// Slack added to an agent's stopping distance: with a stopping distance of 0 it counts as arrived
// at 0.05 units.
constexpr float kArriveEpsilon = 0.05f;
constexpr unsigned short kWalkFlag = 1;

// FNV-1a over raw bytes. Passing the previous result as `h` chains several blocks into one hash,
// so the order of the calls matters.
uint64_t Fnv(uint64_t h, const void* data, size_t n) {
  auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}
constexpr uint64_t kFnvStart = 14695981039346656037ull;

// Scrambles one shape's hash over all 64 bits before GeometrySignature adds the hashes together,
// so that related hashes do not combine in a regular way.
uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Triangle soup for Recast: 9 floats and one area per triangle.
struct Geometry {
  std::vector<float> verts;
  std::vector<unsigned char> areas;
  // Lets Build give up before running Recast when no triangle could carry an agent.
  bool anyWalkable = false;

  void Tri(const Vec3& a, const Vec3& b, const Vec3& c, unsigned char area) {
    for (const Vec3* v : {&a, &b, &c}) verts.insert(verts.end(), {v->x, v->y, v->z});
    areas.push_back(area);
    if (area != RC_NULL_AREA) anyWalkable = true;
  }
};

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A box as 12 triangles. Faces of walkable ground count as walkable when they face up within the
// slope limit (a box turned over still has a walkable top).
void AddBox(Geometry& g, const Mat4& m, const Vec3& center, const Vec3& size, bool ground, float minUp) {
  // A negative size describes the same box as its positive counterpart.
  Vec3 h = glm::abs(size) * 0.5f;
  Vec3 c[8];
  for (int i = 0; i < 8; ++i) {
    // The bits of `i` pick the signs: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 (binary 101) is
    // +x, -y, +z.
    Vec3 local = center + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    c[i] = Vec3(m * Vec4(local, 1));
    // Checked while no triangle has been added yet, so a box with a NaN or infinite corner is
    // dropped whole and cannot spoil the bounds of the mesh.
    if (!Finite(c[i])) return;
  }
  Vec3 mid = Vec3(m * Vec4(center, 1));
  // Each row walks around one face by corner number; {2, 3, 7, 6} all have bit 1 set, which makes
  // it the +y face.
  static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (auto& f : faces) {
    const Vec3 &a = c[f[0]], &b = c[f[1]], &cc = c[f[2]], &d = c[f[3]];
    Vec3 n = glm::cross(b - a, cc - a);
    float len = glm::length(n);
    if (len < 1e-8f) continue;  // a flat (zero-scaled) face covers nothing
    n /= len;
    Vec3 faceMid = (a + b + cc + d) * 0.25f;
    // The rows do not all wind the same way and a mirroring matrix reverses them, so the normal is
    // turned away from the box centre. Only the area code depends on it; the triangles keep their
    // winding.
    if (glm::dot(n, faceMid - mid) < 0) n = -n;
    unsigned char area = (ground && n.y >= minUp) ? RC_WALKABLE_AREA : RC_NULL_AREA;
    g.Tri(a, b, cc, area);
    g.Tri(a, cc, d, area);
  }
}

// Approximates the cylinder, upright in its local space, by a 16-sided closed prism of 60
// triangles, none of them walkable. As with a box, a point that is not finite drops the whole
// shape before anything is added.
void AddCylinder(Geometry& g, const Mat4& m, const Vec3& center, float radius, float height) {
  constexpr int kSides = 16;
  float r = std::abs(radius), hh = std::abs(height) * 0.5f;
  Vec3 bottom[kSides], top[kSides];
  for (int i = 0; i < kSides; ++i) {
    float a = 2.0f * 3.14159265f * static_cast<float>(i) / kSides;
    Vec3 off(std::cos(a) * r, 0, std::sin(a) * r);
    bottom[i] = Vec3(m * Vec4(center + off - Vec3(0, hh, 0), 1));
    top[i] = Vec3(m * Vec4(center + off + Vec3(0, hh, 0), 1));
    if (!Finite(bottom[i]) || !Finite(top[i])) return;
  }
  for (int i = 0; i < kSides; ++i) {
    int j = (i + 1) % kSides;
    g.Tri(bottom[i], bottom[j], top[j], RC_NULL_AREA);
    g.Tri(bottom[i], top[j], top[i], RC_NULL_AREA);
    // Each cap is a fan around point 0. The sides that touch point 0 (i = 0 and i = 15) would give
    // triangles without area, leaving 14 per cap.
    if (i > 0 && j > 0) {
      g.Tri(bottom[0], bottom[i], bottom[j], RC_NULL_AREA);
      g.Tri(top[0], top[j], top[i], RC_NULL_AREA);
    }
  }
}

Geometry Collect(World& w, const NavBuildSettings& s) {
  Geometry g;
  // A face is walkable when the y of its unit normal reaches this cosine, about 0.707 for 45
  // degrees. Capping the slope at 89.9 keeps the limit above 0, so a vertical wall never passes.
  float minUp = std::cos(glm::radians(std::clamp(s.agentMaxSlope, 0.0f, 89.9f)));
  for (NavSurface* n : w.FindObjectsOfType<NavSurface>())
    AddBox(g, n->transform()->localToWorld(), n->center, n->size, true, minUp);
  // Obstacles pass `ground` as false, so their faces stay unwalkable whatever the slope limit is.
  for (NavObstacle* o : w.FindObjectsOfType<NavObstacle>()) {
    const Mat4& m = o->transform()->localToWorld();
    if (o->shape == NavObstacleShape::cylinder)
      AddCylinder(g, m, o->center, o->radius, o->height);
    else
      AddBox(g, m, o->center, o->size, false, 2.0f);
  }
  return g;
}

class RecastLog : public rcContext {
 public:
  RecastLog() : rcContext(true) { enableTimer(false); }

 protected:
  // Forwards warnings and errors and drops progress messages. A negative length is raised to 0
  // because the cast to size_t would turn it into a huge one.
  void doLog(const rcLogCategory cat, const char* msg, const int len) override {
    if (cat == RC_LOG_ERROR || cat == RC_LOG_WARNING)
      log::warn("navigation mesh build: {}", std::string_view(msg, static_cast<size_t>(std::max(0, len))));
  }
};

// Owns one Recast object and frees it with the matching Recast function, so each early return of
// BuildNavData releases what was allocated before it. Copying is off because two owners would free
// twice.
template <class T, void (*Free)(T*)> struct RcPtr {
  T* p;
  explicit RcPtr(T* x) : p(x) {}
  ~RcPtr() {
    if (p) Free(p);
  }
  RcPtr(const RcPtr&) = delete;
  RcPtr& operator=(const RcPtr&) = delete;
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
};

// Runs Recast over the triangles and packs a single-tile Detour mesh. Returns an empty text on
// success, else what went wrong.
std::string BuildNavData(const Geometry& g, const NavBuildSettings& s, std::vector<unsigned char>& out) {
  // Written as negated comparisons so that NaN fails too; a plain `<` test would let it through.
  if (!(s.cellSize >= 0.01f) || !(s.cellHeight >= 0.01f) || !(s.agentHeight > 0) || !(s.agentRadius >= 0))
    return "bad build settings (cell size and height at least 0.01, agent height above 0)";
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = std::clamp(s.agentMaxSlope, 0.0f, 89.9f);
  // Recast counts in whole cells. Height and radius round up and climb rounds down, so the mesh
  // never promises more than the agent can do: a radius of 0.5 at cell size 0.3 becomes 2 cells, a
  // climb of 0.5 at cell height 0.2 becomes 2.
  cfg.walkableHeight = std::max(1, static_cast<int>(std::ceil(s.agentHeight / cfg.ch)));
  cfg.walkableClimb = std::max(0, static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch)));
  cfg.walkableRadius = std::max(0, static_cast<int>(std::ceil(s.agentRadius / cfg.cs)));
  cfg.maxEdgeLen = std::max(0, static_cast<int>(s.edgeMaxLength / cfg.cs));
  cfg.maxSimplificationError = s.edgeMaxError;
  // Region limits are given as the side of a square in cells and Recast wants an area: 8 becomes
  // 64 cells.
  cfg.minRegionArea = static_cast<int>(rcSqr(s.regionMinSize));
  cfg.mergeRegionArea = static_cast<int>(rcSqr(s.regionMergeSize));
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  // A distance below 0.9 turns the extra height sampling off; otherwise it is a multiple of the
  // cell size.
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
  cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;

  int nt = static_cast<int>(g.areas.size());
  rcCalcBounds(g.verts.data(), nt * 3, cfg.bmin, cfg.bmax);
  // A flat ground would have bounds without any height; one unit above and below gives the height
  // field room.
  cfg.bmin[1] -= 1.0f;
  cfg.bmax[1] += 1.0f;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width <= 0 || cfg.height <= 0) return "the walkable ground has no extent";
  // Multiplied in 64 bits because the product of two large grid sides can overflow an int. The
  // limit is 16,777,216 cells, and the message tells the designer which setting to change.
  if (static_cast<int64_t>(cfg.width) * cfg.height > 4096ll * 4096ll)
    return "the ground is too large for cell size " + std::to_string(cfg.cs) + " (" + std::to_string(cfg.width) + "x" +
           std::to_string(cfg.height) + " cells); raise the cell size";

  RecastLog ctx;
  RcPtr<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return "out of memory for the height field";
  if (!rcRasterizeTriangles(&ctx, g.verts.data(), g.areas.data(), nt, *solid, cfg.walkableClimb))
    return "rasterising failed";
  // No low-obstacle filter: a designer's obstacle is never walkable, however low.
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  // Clears walkable spans that have too little headroom above them for the agent.
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RcPtr<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return "compacting the height field failed";
  // Pulls the walkable area in by the agent radius, so that paths may treat the agent as a point.
  // It has to come before the distance field and the regions, which are computed from the area
  // that is left.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return "eroding the walkable area failed";
  if (!rcBuildDistanceField(&ctx, *chf)) return "building the distance field failed";
  // The border size is 0 because the whole mesh is one tile with no neighbours to join.
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return "building regions failed";

  RcPtr<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
  if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    return "building contours failed";
  RcPtr<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
  if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return "building polygons failed";
  if (pmesh->npolys == 0) return "no walkable polygon (ground too small for the agent radius, or covered)";
  // Detour stores vertex indices in 16 bits.
  if (pmesh->nverts >= 0xffff) return "too many vertices for one tile; raise the cell size";
  RcPtr<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return "building the detail mesh failed";

  // The default query filter rejects polygons without flags.
  for (int i = 0; i < pmesh->npolys; ++i) {
    pmesh->flags[i] = kWalkFlag;
    // A single area for all polygons gives them the same travel cost, so searches compare plain
    // distance.
    pmesh->areas[i] = 0;
  }
  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  // These three are in world units, unlike the cell counts in `cfg`.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentMaxClimb;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  // The bounding volume tree speeds up the box searches behind findNearestPoly.
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size) || !data) return "packing the navigation mesh failed";
  // Copied into the caller's vector because the packed block belongs to Detour's allocator and
  // must go back through dtFree.
  out.assign(data, data + size);
  dtFree(data);
  return {};
}

// Built meshes by geometry hash, shared by every world of the process.
struct MeshCache {
  std::mutex mutex;
  std::deque<std::pair<uint64_t, std::shared_ptr<const std::vector<unsigned char>>>> entries;
  // Entries leave in the order they were added; finding one does not keep it longer.
  static constexpr size_t kSize = 8;

  // Returns shared ownership, so the bytes stay valid for the caller even if another build evicts
  // the entry meanwhile.
  std::shared_ptr<const std::vector<unsigned char>> Find(uint64_t h) {
    std::lock_guard lock(mutex);
    for (auto& [k, v] : entries)
      if (k == h) return v;
    return nullptr;
  }
  void Put(uint64_t h, std::shared_ptr<const std::vector<unsigned char>> data) {
    std::lock_guard lock(mutex);
    entries.emplace_back(h, std::move(data));
    while (entries.size() > kSize) entries.pop_front();
  }
};
MeshCache& Cache() {
  static MeshCache c;
  return c;
}

// Cache key of a build. It depends on the order of the triangles, unlike GeometrySignature, and
// takes in the settings, so the same shapes with another cell size get their own entry.
uint64_t HashGeometry(const Geometry& g, const NavBuildSettings& s) {
  uint64_t h = kFnvStart;
  h = Fnv(h, g.verts.data(), g.verts.size() * sizeof(float));
  h = Fnv(h, g.areas.data(), g.areas.size());
  h = Fnv(h, &s, sizeof s);
  return h;
}

void V3(float* out, const Vec3& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
Vec3 V3(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace

// ------------------------------------------------------------------ components

void NavSurface::Reflect(Fields& f) { f("center", center)("size", size); }

// A thickness of 0 is accepted for ground, while NaN fails the negated test.
void NavSurface::Validate(ContentIssues& issues) const {
  if (!(size.x > 0 && size.z > 0 && size.y >= 0)) issues.Error("NavSurface.size", "expected a positive width and depth");
}

// Gives null for a component without an object, an object outside a world, or a world that has no
// navigation system; the hooks below then do nothing.
static NavMeshSystem* SystemOf(Component& c) {
  World* w = c.gameObject() ? c.gameObject()->world() : nullptr;
  return w ? w->GetSystem<NavMeshSystem>() : nullptr;
}

void NavSurface::OnActivate() {
  if (auto* s = SystemOf(*this)) s->AddGeometry(this);
}
void NavSurface::OnDeactivate() {
  if (auto* s = SystemOf(*this)) s->RemoveGeometry(this);
}
// The system keeps raw pointers, so a destroyed component must leave its list. Removing one that
// has already left is harmless.
void NavSurface::OnDestroyComponent() {
  if (auto* s = SystemOf(*this)) s->RemoveGeometry(this);
}

void NavObstacle::Reflect(Fields& f) {
  f("shape", shape)("center", center)("size", size)("radius", radius)("height", height);
}

// Only the fields the chosen shape uses are checked.
void NavObstacle::Validate(ContentIssues& issues) const {
  if (shape == NavObstacleShape::box && !(size.x > 0 && size.y > 0 && size.z > 0))
    issues.Error("NavObstacle.size", "expected a positive size for a box obstacle");
  if (shape == NavObstacleShape::cylinder && !(radius > 0 && height > 0))
    issues.Error("NavObstacle", "expected a positive radius and height for a cylinder obstacle");
}

void NavObstacle::OnActivate() {
  if (auto* s = SystemOf(*this)) s->AddGeometry(this);
}
void NavObstacle::OnDeactivate() {
  if (auto* s = SystemOf(*this)) s->RemoveGeometry(this);
}
void NavObstacle::OnDestroyComponent() {
  if (auto* s = SystemOf(*this)) s->RemoveGeometry(this);
}

// ------------------------------------------------------------------ system

namespace {

// Steps a crowd on its own thread while the main thread gets on with the frame. One job at a time;
// Join() waits for it. Nothing else touches the crowd while a job runs (every access joins first),
// so the steps are the same, in the same order, as if they ran inline: runs still repeat exactly.
class CrowdWorker {
 public:
  CrowdWorker() : thread_([this] { Run(); }) {}
  // `stop_` is set under the lock so the worker cannot miss it between testing its condition and
  // going to sleep. A job in progress runs to its end before join() returns.
  ~CrowdWorker() {
    {
      std::lock_guard lk(m_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  // The previous job must have been joined, since its fields are overwritten here. The mutex
  // publishes them to the worker, so the flag itself needs no stronger ordering.
  void Start(dtCrowd* crowd, float dt, int steps) {
    {
      std::lock_guard lk(m_);
      crowd_ = crowd;
      dt_ = dt;
      steps_ = steps;
      busy_.store(true, std::memory_order_relaxed);
    }
    // Woken outside the lock, so the worker does not wake only to wait for it.
    wake_.notify_one();
  }
  // Agents are read and changed hundreds of times a frame, nearly always after the step is done:
  // that case is one load, without the lock.
  void Join() {
    // This acquire pairs with the release in Run: a caller that sees false also sees all the
    // finished step wrote to the crowd.
    if (!busy_.load(std::memory_order_acquire)) return;
    std::unique_lock lk(m_);
    done_.wait(lk, [&] { return !busy_.load(std::memory_order_relaxed); });
  }
  bool busy() const { return busy_.load(std::memory_order_acquire); }
  // Duration of the last finished job; while another one runs this is still the earlier value.
  double lastSeconds() const {
    std::lock_guard lk(m_);
    return seconds_;
  }

 private:
  // Holds the lock except while stepping and while notifying. `stop_` is tested first, so a job
  // that has not begun when the worker is shut down is skipped.
  void Run() {
    std::unique_lock lk(m_);
    for (;;) {
      wake_.wait(lk, [&] { return stop_ || busy_.load(std::memory_order_relaxed); });
      if (stop_) return;
      // Copied while locked, so the steps can run without holding the mutex.
      dtCrowd* crowd = crowd_;
      float dt = dt_;
      int steps = steps_;
      lk.unlock();
      auto t0 = std::chrono::steady_clock::now();
      for (int s = 0; s < steps; ++s) crowd->update(dt, nullptr);
      double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      lk.lock();
      seconds_ = took;
      // Release: whoever sees the step done sees all it wrote.
      busy_.store(false, std::memory_order_release);
      // Unlocked so that a woken joiner can take the mutex at once; the wait at the top of the
      // loop needs it held again.
      lk.unlock();
      done_.notify_all();
      lk.lock();
    }
  }

  mutable std::mutex m_;
  std::condition_variable wake_, done_;
  dtCrowd* crowd_ = nullptr;
  float dt_ = 0;
  int steps_ = 0;
  std::atomic<bool> busy_{false};
  bool stop_ = false;
  double seconds_ = 0;
  std::thread thread_;  // last: runs only once everything above exists
};

}  // namespace

struct NavMeshSystem::Impl {
  dtNavMesh* nav = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  dtQueryFilter filter;
  std::unique_ptr<CrowdWorker> worker;  // made with the first crowd step that runs beside the frame

  void Join() {
    if (worker) worker->Join();
  }
  // Joins, then frees the crowd and the query before the mesh they point into. Clearing the
  // pointers makes a second call harmless and marks the system as not built. The worker thread
  // itself is kept for later meshes.
  void Reset() {
    Join();
    if (crowd) dtFreeCrowd(crowd);
    if (query) dtFreeNavMeshQuery(query);
    if (nav) dtFreeNavMesh(nav);
    crowd = nullptr;
    query = nullptr;
    nav = nullptr;
  }
  ~Impl() { Reset(); }
};

// The way to the crowd for the code below: it waits for a running step, so the result may be read
// and changed until the next step starts. Null while no mesh is built.
dtCrowd* NavMeshSystem::Crowd() const {
  impl_->Join();
  return impl_->crowd;
}

void NavMeshSystem::WaitForCrowd() { impl_->Join(); }

double NavMeshSystem::lastCrowdStepSeconds() const { return impl_->worker ? impl_->worker->lastSeconds() : 0; }

NavMeshSystem::NavMeshSystem() : impl_(std::make_unique<Impl>()) {
  // Any flag bit lets a polygon through, so the one flag set at build time is enough.
  impl_->filter.setIncludeFlags(0xffff);
  impl_->filter.setExcludeFlags(0);
}

// Agents can outlive the system, so their links back to it are cut.
NavMeshSystem::~NavMeshSystem() {
  for (NavAgent* a : agents_) {
    a->crowdIndex_ = -1;
    a->registered_ = false;
    a->system_ = nullptr;
  }
}

// Meshes in use are not affected, because each one runs on its own copy of the bytes.
void NavMeshSystem::ClearCache() {
  std::lock_guard lock(Cache().mutex);
  Cache().entries.clear();
}

bool NavMeshSystem::built() const { return impl_->nav != nullptr; }

int NavMeshSystem::polygonCount() const {
  if (!impl_->nav) return 0;
  const dtNavMesh* nav = impl_->nav;
  int n = 0;
  for (int i = 0; i < nav->getMaxTiles(); ++i)
    if (const dtMeshTile* t = nav->getTile(i); t && t->header) n += t->header->polyCount;
  return n;
}

// Registered agents that have no mesh or found the crowd full are not counted.
int NavMeshSystem::crowdAgentCount() const {
  int n = 0;
  for (NavAgent* a : agents_)
    if (a->crowdIndex_ >= 0) ++n;
  return n;
}

void NavMeshSystem::AddGeometry(Component* c) {
  if (std::find(geometry_.begin(), geometry_.end(), c) == geometry_.end()) geometry_.push_back(c);
}

void NavMeshSystem::RemoveGeometry(Component* c) {
  geometry_.erase(std::remove(geometry_.begin(), geometry_.end(), c), geometry_.end());
}

uint64_t NavMeshSystem::GeometrySignature() const {
  // Order-free: the same set of shapes in the same places gives the same value.
  uint64_t sum = 0;
  for (Component* c : geometry_) {
    uint64_t h = kFnvStart;
    // The matrix is hashed bit for bit, so even a tiny movement of a shape changes the signature.
    const Mat4& m = c->transform()->localToWorld();
    h = Fnv(h, &m, sizeof m);
    if (auto* s = dynamic_cast<NavSurface*>(c)) {
      h = Fnv(h, &s->center, sizeof s->center);
      h = Fnv(h, &s->size, sizeof s->size);
    } else if (auto* o = dynamic_cast<NavObstacle*>(c)) {
      int shape = static_cast<int>(o->shape) + 1;
      h = Fnv(h, &shape, sizeof shape);
      h = Fnv(h, &o->center, sizeof o->center);
      h = Fnv(h, &o->size, sizeof o->size);
      h = Fnv(h, &o->radius, sizeof o->radius);
      h = Fnv(h, &o->height, sizeof o->height);
    }
    // Adding does not depend on order and still counts duplicates: two identical shapes add their
    // value twice, where XOR would cancel them. No shapes at all give 0. Build settings are not
    // included, so changing them does not by itself start a rebuild.
    sum += Mix(h);
  }
  return sum;
}

// Agents leave the crowd before it is freed, because Unplace still reads their remaining distance
// from it. They stay registered with their destinations, ready for the next Build. The new
// generation number makes each agent's remembered nearest point stale.
void NavMeshSystem::Teardown() {
  impl_->Join();
  ++meshGeneration_;
  stepped_ = false;
  for (NavAgent* a : agents_) Unplace(*a);
  impl_->Reset();
}

// Builds now, without waiting for shapes to settle. Before the system has seen a world it uses the
// current one.
bool NavMeshSystem::Rebuild() {
  World* w = world_ ? world_ : World::Current();
  if (!w) return false;
  return Build(*w);
}

// Lets queries work before the first Update by building on demand. After a failed build the
// request is already cleared, so later queries return false without trying again.
bool NavMeshSystem::EnsureBuilt() {
  if (needBuild_) Rebuild();
  return impl_->nav != nullptr;
}

bool NavMeshSystem::Build(World& w) {
  world_ = &w;
  Teardown();
  // Cleared before the outcome is known: a scene that cannot be built is not tried again each
  // frame, only after its shapes change or something asks for a build.
  needBuild_ = false;
  builtSignature_ = pendingSignature_ = GeometrySignature();
  lastFromCache_ = false;
  builtHash_ = 0;

  Geometry g = Collect(w, settings);
  if (!g.anyWalkable) {
    if (!agents_.empty())
      log::warn("navigation: scene '{}' has no active walkable ground (NavSurface); agents stand still",
                w.scene().name);
    return false;
  }
  builtHash_ = HashGeometry(g, settings);
  // The same layout and settings, for example a scene loaded again, skip Recast entirely.
  auto data = Cache().Find(builtHash_);
  if (data) {
    lastFromCache_ = true;
  } else {
    auto fresh = std::make_shared<std::vector<unsigned char>>();
    std::string err = BuildNavData(g, settings, *fresh);
    if (!err.empty()) {
      log::warn("navigation: scene '{}': {}", w.scene().name, err);
      builtHash_ = 0;
      return false;
    }
    data = fresh;
    Cache().Put(builtHash_, data);
  }

  // Each mesh owns its copy: Detour writes its links into the tile data.
  auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data->size()), DT_ALLOC_PERM));
  if (!copy) return false;
  std::memcpy(copy, data->data(), data->size());
  impl_->nav = dtAllocNavMesh();
  // With DT_TILE_FREE_DATA the mesh frees the buffer once it has accepted it. When init fails the
  // buffer is still ours, hence the dtFree below.
  if (!impl_->nav || dtStatusFailed(impl_->nav->init(copy, static_cast<int>(data->size()), DT_TILE_FREE_DATA))) {
    dtFree(copy);
    impl_->Reset();
    log::warn("navigation: scene '{}': the navigation mesh could not be loaded", w.scene().name);
    return false;
  }
  impl_->query = dtAllocNavMeshQuery();
  impl_->crowd = dtAllocCrowd();
  if (!impl_->query || dtStatusFailed(impl_->query->init(impl_->nav, kQueryNodes)) || !impl_->crowd ||
      !impl_->crowd->init(std::max(1, maxAgents), std::max(0.1f, maxAgentRadius), impl_->nav)) {
    impl_->Reset();
    log::warn("navigation: could not set up the crowd");
    return false;
  }
  // Tunes avoidance set 0, the one MakeParams gives to each agent.
  dtObstacleAvoidanceParams av = *impl_->crowd->getObstacleAvoidanceParams(0);
  av.velBias = 0.5f;
  av.adaptiveDivs = 5;
  av.adaptiveRings = 2;
  av.adaptiveDepth = 1;
  impl_->crowd->setObstacleAvoidanceParams(0, &av);
  warnedFull_ = false;
  // Agents return at their transform's position, and those with a destination plan a path on the
  // new mesh.
  for (NavAgent* a : agents_) Place(*a, a->transform()->position());
  return true;
}

// Without a crowd the agent is only listed; the next successful Build places it.
void NavMeshSystem::Register(NavAgent* a) {
  if (a->registered_) return;
  a->registered_ = true;
  a->system_ = this;
  if (World* w = a->gameObject()->world()) world_ = w;
  agents_.push_back(a);
  if (Crowd()) Place(*a, a->transform()->position());
}

// The destination stays in the agent, so registering again resumes the walk.
void NavMeshSystem::Unregister(NavAgent* a) {
  if (!a->registered_) return;
  Unplace(*a);
  a->registered_ = false;
  agents_.erase(std::remove(agents_.begin(), agents_.end(), a), agents_.end());
}

// `hold` sets the top speed to 0, which keeps the agent and its path in the crowd but stops it.
// The ranges scale with the radius: 0.5 gives a collision range of 3 and a path optimisation range
// of 15.
static dtCrowdAgentParams MakeParams(const NavAgent& a, float maxAgentRadius, bool hold) {
  dtCrowdAgentParams p{};
  p.radius = std::clamp(a.radius, 0.01f, maxAgentRadius);
  p.height = std::max(0.1f, a.height);
  p.maxAcceleration = std::max(0.0f, a.acceleration);
  p.maxSpeed = hold ? 0.0f : std::max(0.0f, a.speed);
  p.collisionQueryRange = p.radius * 6.0f;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  return p;
}

// Adds an agent at the mesh point nearest `at` and resumes its destination. Does nothing without a
// crowd or for an agent already placed, so a move needs Unplace first.
void NavMeshSystem::Place(NavAgent& a, const Vec3& at) {
  if (!Crowd() || a.crowdIndex_ >= 0) return;
  float pos[3], ext[3], snapped[3];
  V3(pos, at);
  V3(ext, searchExtents);
  dtPolyRef ref = 0;
  if (dtStatusSucceed(impl_->query->findNearestPoly(pos, ext, &impl_->filter, &ref, snapped)) && ref)
    dtVcopy(pos, snapped);
  bool hold = a.stopped_;
  dtCrowdAgentParams p = MakeParams(a, maxAgentRadius, hold);
  int idx = Crowd()->addAgent(pos, &p);
  if (idx < 0) {
    if (!warnedFull_) log::warn("navigation: the crowd is full ({} agents); '{}' stands still", maxAgents, a.gameObject()->path());
    // One warning per built mesh, however many agents find no room.
    warnedFull_ = true;
    return;
  }
  a.crowdIndex_ = idx;
  // Records what the crowd was just given, so ApplyParams sends only later changes.
  a.applied_ = {a.speed, a.acceleration, a.radius, a.height, hold};
  a.arrived_ = false;
  a.cornersStale_ = true;
  a.remainingValid_ = false;
  // With no polygon in reach the agent joins at the point asked for and its transform is left
  // alone.
  if (ref) {
    a.transform()->SetPosition(V3(pos));
    // Read back instead of copying `pos`: going through the parent's transform can round the
    // value, and Update compares against this one to detect teleports.
    a.lastWritten_ = a.transform()->position();
    a.written_ = true;
  }
  if (a.hasTarget_) {
    Vec3 t = a.target_;
    // Cleared so that Plan sets it again only on success; a destination that can no longer be
    // planned is dropped.
    a.hasTarget_ = false;
    Plan(a, t);
  }
}

void NavMeshSystem::Unplace(NavAgent& a) {
  if (a.crowdIndex_ < 0) return;
  // Saves the distance while the path still exists, so Remaining can answer while the agent is out
  // of the crowd. The target is kept for the next Place.
  if (a.hasTarget_) {
    a.remainingCache_ = Remaining(a);
    a.remainingValid_ = true;
  }
  if (Crowd()) Crowd()->removeAgent(a.crowdIndex_);
  a.crowdIndex_ = -1;
  // Moves made while out of the crowd are not teleports; Place starts from the transform anyway.
  a.written_ = false;
}

void NavMeshSystem::ApplyParams(NavAgent& a, bool force) {
  if (a.crowdIndex_ < 0 || !Crowd()) return;
  // An arrived agent is held like a stopped one, otherwise it would keep creeping towards the
  // exact point.
  bool hold = a.stopped_ || a.arrived_;
  const auto& ap = a.applied_;
  if (!force && ap.speed == a.speed && ap.acceleration == a.acceleration && ap.radius == a.radius &&
      ap.height == a.height && ap.hold == hold)
    return;
  dtCrowdAgentParams p = MakeParams(a, maxAgentRadius, hold);
  Crowd()->updateAgentParameters(a.crowdIndex_, &p);
  a.applied_ = {a.speed, a.acceleration, a.radius, a.height, hold};
}

void NavMeshSystem::ZeroVelocity(NavAgent& a) {
  if (a.crowdIndex_ < 0 || !Crowd()) return;
  dtCrowdAgent* ag = Crowd()->getEditableAgent(a.crowdIndex_);
  // Clears the actual, the chosen and the desired velocity. A top speed of 0 alone would only slow
  // the agent down at its acceleration.
  dtVset(ag->vel, 0, 0, 0);
  dtVset(ag->nvel, 0, 0, 0);
  dtVset(ag->dvel, 0, 0, 0);
  ag->desiredSpeed = 0;
}

const dtCrowdAgent* NavMeshSystem::CrowdAgentOf(const NavAgent& a) const {
  if (a.crowdIndex_ < 0 || !Crowd()) return nullptr;
  return Crowd()->getAgent(a.crowdIndex_);
}

// Clears only the crowd's side; the agent's `hasTarget_` and `target_` are left to the caller.
void NavMeshSystem::ResetTarget(NavAgent& a) {
  if (a.crowdIndex_ < 0 || !Crowd()) return;
  Crowd()->resetMoveTarget(a.crowdIndex_);
  ZeroVelocity(a);
  ApplyParams(a, false);
}

// Gives the agent a path to the mesh point nearest `want` before returning. From cheapest to
// dearest it keeps the current path, slides its end, or runs a full search. False means the agent
// is not walking on the mesh, no polygon is near the point, or the search failed.
bool NavMeshSystem::Plan(NavAgent& a, const Vec3& want) {
  if (a.crowdIndex_ < 0 || !Crowd()) return false;
  dtCrowdAgent* ag = Crowd()->getEditableAgent(a.crowdIndex_);
  if (!ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING) return false;
  dtNavMeshQuery* q = impl_->query;
  const dtQueryFilter* filter = &impl_->filter;
  float p[3], ext[3], snapped[3];
  V3(p, want);
  V3(ext, searchExtents);
  dtPolyRef ref = 0;
  // Agents ask for the same point frame after frame (a tower, a player standing still): the
  // nearest polygon of a point is the same until the mesh changes.
  NavAgent::Nearest& near = a.nearest_;
  if (near.mesh == meshGeneration_ && near.want == want && near.extents == searchExtents) {
    ref = static_cast<dtPolyRef>(near.ref);
    dtVcopy(snapped, near.snapped);
  } else {
    if (dtStatusFailed(q->findNearestPoly(p, ext, filter, &ref, snapped)) || !ref) {
      // Failures are not remembered, so the next request searches again.
      near.mesh = 0;
      return false;
    }
    near.mesh = meshGeneration_;
    near.want = want;
    near.extents = searchExtents;
    near.ref = ref;
    dtVcopy(near.snapped, snapped);
  }

  bool live = a.hasTarget_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID;
  // The limit is a squared distance, so it means one millimetre. Returning here leaves `arrived_`
  // set, so repeating a request does not set a resting agent moving again.
  if (live && dtVdistSqr(snapped, ag->targetPos) < 1e-6f) return true;  // same place: keep the path

  a.remainingValid_ = false;
  a.cornersStale_ = true;
  a.arrived_ = false;
  // A target that moved a little (a chased target) slides the end of the corridor.
  if (live && !ag->partial && dtVdist2D(snapped, ag->targetPos) < 1.0f &&
      ag->corridor.moveTargetPosition(snapped, q, filter) && dtVdist(ag->corridor.getTarget(), snapped) < 0.01f) {
    // Reached only if the corridor's end came within 0.01 of the wanted point. A wall can stop the
    // slide short; the full search below then replaces the corridor.
    ag->targetRef = ag->corridor.getLastPoly();
    dtVcopy(ag->targetPos, ag->corridor.getTarget());
    a.target_ = V3(ag->targetPos);
    a.hasTarget_ = true;
    ApplyParams(a, false);
    return true;
  }

  dtPolyRef path[kMaxPath];
  int n = 0;
  // The search starts from the polygon the agent stands on, so the new corridor joins its present
  // position.
  dtPolyRef start = ag->corridor.getFirstPoly();
  if (!start || dtStatusFailed(q->findPath(start, ref, ag->npos, snapped, filter, path, &n, kMaxPath)) || n == 0)
    return false;
  float end[3];
  dtVcopy(end, snapped);
  // An unreachable goal, or a path longer than the buffer, ends on another polygon; the corridor
  // must then end at a point inside that polygon.
  bool partial = path[n - 1] != ref;
  if (partial) q->closestPointOnPoly(path[n - 1], snapped, end, nullptr);
  // What the crowd does when one of its own requests completes, done now so the path is known at once.
  ag->corridor.setCorridor(end, path, n);
  // Drops the nearby wall segments gathered earlier so the crowd collects them afresh.
  ag->boundary.reset();
  ag->partial = partial;
  ag->targetRef = ref;
  // Holds the wanted point even for a partial path, so asking again for the same unreachable place
  // matches the early return above.
  dtVcopy(ag->targetPos, snapped);
  // Forgets any queued request of the crowd, whose late answer could replace this path.
  ag->targetPathqRef = DT_PATHQ_INVALID;
  ag->targetReplan = false;
  ag->targetReplanTime = 0;
  ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  // The old corners belong to the old path. Until the next step finds new ones, Remaining works
  // from the corridor.
  ag->ncorners = 0;
  a.target_ = V3(snapped);
  a.hasTarget_ = true;
  ApplyParams(a, false);
  return true;
}

// Path length from the agent to the end of its corridor, cached until a step or a new plan
// invalidates it. An agent outside the crowd reports the value saved by Unplace.
float NavMeshSystem::Remaining(const NavAgent& a) const {
  if (!a.hasTarget_) return 0;
  if (a.remainingValid_ || a.crowdIndex_ < 0 || !Crowd()) return a.remainingCache_;
  const dtCrowdAgent* ag = Crowd()->getAgent(a.crowdIndex_);
  float d = 0;
  if (ag->targetState == DT_CROWDAGENT_TARGET_NONE || ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
    d = 0;
  } else if (!a.cornersStale_ && ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
    // The crowd's own corners reach the end of the path, so adding them up is enough: from (0,0,0)
    // by (3,0,0) to (3,0,4) gives 3 + 4 = 7.
    const float* prev = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
      d += dtVdist(prev, &ag->cornerVerts[i * 3]);
      prev = &ag->cornerVerts[i * 3];
    }
  } else {
    // The corners are stale or stop short of the end, so the corridor is straightened here at the
    // cost of a query.
    float verts[kMaxStraight * 3];
    unsigned char flags[kMaxStraight];
    dtPolyRef refs[kMaxStraight];
    int n = 0;
    const dtPathCorridor& c = ag->corridor;
    if (c.getPathCount() > 0 &&
        dtStatusSucceed(impl_->query->findStraightPath(ag->npos, c.getTarget(), c.getPath(), c.getPathCount(), verts,
                                                       flags, refs, &n, kMaxStraight)) &&
        n > 0) {
      const float* prev = ag->npos;
      for (int i = 0; i < n; ++i) {
        d += dtVdist(prev, &verts[i * 3]);
        prev = &verts[i * 3];
      }
    } else {
      // Without a usable straight path the direct distance stands in.
      d = dtVdist(ag->npos, c.getTarget());
    }
  }
  a.remainingCache_ = d;
  a.remainingValid_ = true;
  return d;
}

bool NavMeshSystem::SamplePosition(const Vec3& p, float maxDistance, Vec3& hit) {
  if (!EnsureBuilt()) return false;
  float c[3], ext[3] = {maxDistance, maxDistance, maxDistance}, out[3];
  V3(c, p);
  dtPolyRef ref = 0;
  if (dtStatusFailed(impl_->query->findNearestPoly(c, ext, &impl_->filter, &ref, out)) || !ref) return false;
  // The search box reaches further at its corners than `maxDistance`: with a limit of 4, a point 3
  // away in both x and z is inside the box but 4.24 away. `hit` is written only on success.
  if (dtVdist(c, out) > maxDistance) return false;
  hit = V3(out);
  return true;
}

// A path query independent of any agent. `corners` is emptied even when it fails and otherwise
// starts with the snapped start point.
bool NavMeshSystem::CalculatePath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) {
  corners.clear();
  if (!EnsureBuilt()) return false;
  dtNavMeshQuery* q = impl_->query;
  float a[3], b[3], ext[3], sa[3], sb[3];
  V3(a, from);
  V3(b, to);
  V3(ext, searchExtents);
  dtPolyRef ra = 0, rb = 0;
  if (dtStatusFailed(q->findNearestPoly(a, ext, &impl_->filter, &ra, sa)) || !ra) return false;
  if (dtStatusFailed(q->findNearestPoly(b, ext, &impl_->filter, &rb, sb)) || !rb) return false;
  dtPolyRef path[kMaxPath];
  int n = 0;
  if (dtStatusFailed(q->findPath(ra, rb, sa, sb, &impl_->filter, path, &n, kMaxPath)) || n == 0) return false;
  // For an unreachable goal the end moves onto the last polygon reached, so the result is a
  // partial path and still counts as success.
  if (path[n - 1] != rb) q->closestPointOnPoly(path[n - 1], sb, sb, nullptr);
  float verts[kMaxStraight * 3];
  unsigned char flags[kMaxStraight];
  dtPolyRef refs[kMaxStraight];
  int ns = 0;
  if (dtStatusFailed(q->findStraightPath(sa, sb, path, n, verts, flags, refs, &ns, kMaxStraight))) return false;
  for (int i = 0; i < ns; ++i) corners.push_back(V3(&verts[i * 3]));
  return true;
}

void NavMeshSystem::Update(World& w, float dt) {
  world_ = &w;
  if (!needBuild_) {
    uint64_t sig = GeometrySignature();
    // Waits until the shapes have been still for `settleSeconds`, since a moving obstacle would
    // otherwise cause a build each frame. With 0.25, a wall whose last change is seen at 2.0 s
    // triggers the build at the first frame from 2.25 s on. Unscaled time keeps this working in
    // slow motion.
    if (sig != builtSignature_) {
      if (sig != pendingSignature_) {
        pendingSignature_ = sig;
        pendingSince_ = Time::unscaledTime;
      } else if (Time::unscaledTime - pendingSince_ + 1e-9 >= settleSeconds) {
        needBuild_ = true;
      }
    } else {
      // The shapes are back where the mesh was built for, so a waiting rebuild is called off.
      pendingSignature_ = sig;
    }
  }
  if (needBuild_) Build(w);
  dtCrowd* crowd = Crowd();  // the step started last frame has finished
  if (!crowd) return;

  // Moves made by game code (respawn, teleport) place the agent where it was put, before the
  // last step's result is applied over it.
  for (size_t i = 0; i < agents_.size(); ++i) {
    NavAgent& a = *agents_[i];
    if (a.crowdIndex_ < 0) continue;
    Vec3 pos = a.transform()->position();
    // The transform differs by more than a millimetre from what was last written here, so other
    // code moved it. Unplace and Place keep the destination and plan it from the new spot.
    if (a.written_ && Distance(pos, a.lastWritten_) > 1e-3f) {
      Unplace(a);
      Place(a, pos);
    }
  }

  // The result of the last step: transforms, facing, arrivals. `stepDt_` is the frame time that
  // step covered.
  if (stepped_) ApplyStep(stepDt_);
  stepped_ = false;

  // Sends speeds, sizes and stops changed by game code since the last frame, before the crowd is
  // handed to the worker.
  for (NavAgent* a : agents_) ApplyParams(*a, false);

  if (dt > 0) {
    constexpr float kMaxStep = 1.0f / 30.0f;
    // Long frames are split for stability: 0.05 s becomes two steps of 0.025 s. At most 8 steps
    // run, so 0.5 s becomes 8 longer ones of 0.0625 s and still covers the whole frame.
    int steps = std::clamp(static_cast<int>(std::ceil(dt / kMaxStep)), 1, 8);
    float each = dt / static_cast<float>(steps);
    // Reads of the crowd made before the step have to be read again after it.
    for (NavAgent* a : agents_) {
      // The step computes fresh corners. A Plan made later in this frame joins the step first and
      // marks them stale again.
      a->cornersStale_ = false;
      a->remainingValid_ = false;
    }
    if (crowdOnWorker) {
      if (!impl_->worker) impl_->worker = std::make_unique<CrowdWorker>();
      impl_->worker->Start(crowd, each, steps);
    } else {
      for (int s = 0; s < steps; ++s) crowd->update(each, nullptr);
    }
    stepped_ = true;
    stepDt_ = dt;
    if (!crowdOnWorker) {
      // Run inline, the result is already there, so the transforms show it in the same frame.
      ApplyStep(dt);
      stepped_ = false;
    }
  }
}

// Copies a finished step to the transforms and decides arrivals; `dt` is the time that step
// covered, which limits the turning. The crowd must exist.
void NavMeshSystem::ApplyStep(float dt) {
  dtCrowd* crowd = Crowd();
  for (NavAgent* ap : agents_) {
    NavAgent& a = *ap;
    if (a.crowdIndex_ < 0) continue;
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex_);
    a.cornersStale_ = false;
    a.remainingValid_ = false;
    // The agent may have been stopped after the step began, so the speed that step gave it is
    // removed.
    if (a.stopped_) ZeroVelocity(a);
    if (a.hasTarget_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
      // Near the end the last corner is the destination itself, so the corner sum is exact.
      bool known = ag->ncorners == 0 || (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
      // While the corners do not reach the destination the agent is treated as far away, which
      // saves a path query per agent.
      float d = known ? Remaining(a) : 1e9f;
      float stopAt = std::max(0.0f, a.stoppingDistance) + kArriveEpsilon;
      // Leaving takes 0.1 more than arriving, so a small push from a neighbour does not flip the
      // state: with a stopping distance of 1 the agent arrives at 1.05 and walks again beyond
      // 1.15.
      if (!a.arrived_ && d <= stopAt) {
        a.arrived_ = true;
        ZeroVelocity(a);
      } else if (a.arrived_ && d > stopAt + 0.1f) {
        a.arrived_ = false;
      }
    }
    ApplyParams(a, false);

    Transform* t = a.transform();
    t->SetPosition(V3(ag->npos));
    Vec3 v(ag->vel[0], 0, ag->vel[2]);
    float sp = glm::length(v);
    // Turn only while clearly walking: the last creeping steps of an arrival wobble.
    if (sp > std::max(0.1f, 0.1f * a.speed) && !a.stopped_ && !a.arrived_ && dt > 0) {
      // Yaw is measured from +z towards +x, hence x before z.
      float want = std::atan2(v.x, v.z);
      Vec3 f = t->forward();
      // A forward vector that points straight up or down has no heading, so the wanted one is
      // used.
      float cur = (f.x * f.x + f.z * f.z > 1e-6f) ? std::atan2(f.x, f.z) : want;
      // Wraps the difference into half a turn either way, so the agent takes the short side: from
      // 170 to -170 degrees is +20, not -340.
      float delta = std::remainder(want - cur, 2.0f * 3.14159265f);
      // At 120 degrees per second and a frame of 1/60 s this allows 2 degrees.
      float maxTurn = glm::radians(std::max(0.0f, a.angularSpeed)) * dt;
      float yaw = cur + std::clamp(delta, -maxTurn, maxTurn);
      // The rotation becomes pure yaw; any tilt the object had is replaced.
      t->SetRotation(glm::angleAxis(yaw, kUp));
    }
    a.lastWritten_ = t->position();
    a.written_ = true;
  }
}

// Drops the mesh with the scene and asks for a new one at the next Update or query. Agents that
// survive the unload stay registered and are placed again by that build.
void NavMeshSystem::SceneUnloaded(World&) {
  Teardown();
  needBuild_ = true;
  builtSignature_ = pendingSignature_ = 0;
  builtHash_ = 0;
}

}  // namespace tw
