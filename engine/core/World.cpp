/*
 * Runs a scene: takes objects in, calls the hooks of their behaviours in a fixed order, resumes
 * coroutine sequences and takes objects out again. A new tree goes through Insert, Publish and
 * Activate, and its behaviours then wait in a queue until RunStarts calls Start. Frame drives the
 * rest, from fixed steps through Update, sequences and LateUpdate to the queued destroys. Hooks
 * may create or destroy objects while a list is being walked, so the loops go by index or through
 * ObjectRef, and unregistered behaviours leave null holes that are squeezed out after the frame's
 * passes.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace tw {

// Both generators follow from the one seed; the xor gives the id stream a different seed, so the
// two do not run in step.
World::World(uint64_t seed) : random_(seed), ids_(seed ^ 0x1D5EED1D5EED1D5Eull), scene_(std::make_unique<Scene>()) {
  // Worlds nest: the one that was current is remembered here, before it is replaced, and the
  // destructor puts it back.
  previous_ = current_;
  current_ = this;
  Time::Reset();
  Random::SetGlobal(&random_);
  Random::SetIds(&ids_);
}

World::~World() {
  // Set before UnloadScene, which would otherwise spare the objects marked to outlive a scene.
  endingWorld_ = true;
  UnloadScene();
  for (auto& [id, e] : sequences_)
    if (e.handle) e.handle.destroy();
  sequences_.clear();
  // Systems go after the scene, because UnloadScene still calls their SceneUnloaded.
  systems_.clear();
  if (current_ == this) current_ = previous_;
  Random::SetGlobal(current_ ? &current_->random_ : nullptr);
  Random::SetIds(current_ ? &current_->ids_ : nullptr);
}

// ---------------------------------------------------------------- scene

Scene& World::NewScene(const std::string& name) {
  // The Scene object itself is reused, and the name is set after the unload because unloading
  // clears it.
  UnloadScene();
  scene_->name = name;
  return *scene_;
}

void World::UnloadScene() {
  // Kept roots are moved out of the root list first, so the teardown loop below cannot reach them.
  // A marked object that has since been put under a parent is not found among the roots and shares
  // its parent's fate.
  std::vector<std::unique_ptr<GameObject>> kept;
  if (!endingWorld_) {
    auto& roots = scene_->roots_;
    for (auto& ref : keptOnLoad_)
      if (GameObject* g = ref.get())
        if (auto it = std::find_if(roots.begin(), roots.end(), [&](auto& u) { return u.get() == g; });
            it != roots.end()) {
          kept.push_back(std::move(*it));
          roots.erase(it);
        }
  }
  // Roots are torn down back to front so that later objects go first, as children do.
  while (!scene_->roots_.empty()) DestroyImmediate(scene_->roots_.back().get());
  destroys_.clear();
  keptOnLoad_.clear();
  // The list is rebuilt from the survivors, which drops stale handles and keeps these objects
  // through the next unload too.
  for (auto& k : kept) {
    keptOnLoad_.emplace_back(k.get());
    scene_->roots_.push_back(std::move(k));
  }
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->SceneUnloaded(*this);
  scene_->name.clear();
}

void World::DontDestroyOnLoad(GameObject* go) {
  // The mark goes to the topmost ancestor, since UnloadScene looks for kept objects among the
  // roots; the whole tree is therefore kept.
  if (!go) return;
  while (go->parent_) go = go->parent_;
  for (auto& ref : keptOnLoad_)
    if (ref.get() == go) return;
  keptOnLoad_.emplace_back(go);
}

GameObject* World::CreateObject(const std::string& name, Transform* parent) {
  return Adopt(std::make_unique<GameObject>(name), parent);
}

GameObject* World::Adopt(std::unique_ptr<GameObject> root, Transform* parent, int index) {
  // Two steps: Insert links the tree into the hierarchy, then Publish registers its behaviours and
  // runs their hooks.
  GameObject* g = Insert(std::move(root), parent, index);
  Publish(g);
  return g;
}

GameObject* World::Insert(std::unique_ptr<GameObject> root, Transform* parent, int index) {
  GameObject* g = root.get();
  GameObject* p = parent ? parent->gameObject() : nullptr;
  auto& dest = p ? p->children_ : scene_->roots_;
  // A negative or too large index appends: with 3 siblings, -1 and 7 both become 3, while 1 puts
  // the object between the first and the second.
  if (index < 0 || index > static_cast<int>(dest.size())) index = static_cast<int>(dest.size());
  dest.insert(dest.begin() + index, std::move(root));
  g->parent_ = p;
  g->ShapeChanged();
  g->scene_ = scene_.get();
  // Active-in-hierarchy flags of the new subtree are settled before any hook runs.
  g->SettleUnder(p);
  return g;
}

void World::Publish(GameObject* root) {
  // The subtree is listed before any hook runs, since hooks may change it. Parents come before
  // their children, and so they also get the lower serials that order Start.
  std::vector<GameObject*> all;
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    all.push_back(o);
    for (auto& ch : o->children_) walk(ch.get());
  };
  walk(root);
  // The whole tree is live and registered before the first Awake. Behaviours on inactive objects
  // are registered as well; RunStarts passes over them, and Activate queues them again later.
  for (GameObject* o : all) {
    o->world_ = this;
    o->scene_ = scene_.get();
    o->live_ = true;
    for (auto& c : o->components_)
      if (c->IsBehaviour()) RegisterBehaviour(static_cast<Behaviour*>(c.get()));
  }
  std::vector<GameObject*> active;
  for (GameObject* o : all)
    if (o->activeInHierarchy_) active.push_back(o);
  Activate(active);
}

void World::Activate(const std::vector<GameObject*>& objs) {
  // Awake for every component first, then OnEnable: a component may rely on another's Awake.
  std::vector<ObjectRef<GameObject>> refs(objs.begin(), objs.end());
  // Handles instead of plain pointers, because a hook may destroy objects further down the list.
  // The activity check is repeated for the same reason.
  for (auto& r : refs) {
    GameObject* o = r.get();
    if (!o || !o->activeInHierarchy_) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      // An object can be activated many times, but a component that is already awake is not woken
      // again.
      if (c->awoken_) continue;
      c->InternalAwake();
      if (c->IsBehaviour()) static_cast<Behaviour*>(c)->Awake();
      // Awake may have destroyed this object, and its component list with it.
      if (!r.get()) break;
    }
  }
  for (auto& r : refs) {
    GameObject* o = r.get();
    if (!o || !o->activeInHierarchy_ || o->destroyQueued_) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->destroyQueued_ || !c->IsEnabledFlag()) continue;
      c->OnActivate();
      if (c->IsBehaviour()) {
        auto* b = static_cast<Behaviour*>(c);
        if (!b->enableHeard_) {
          // Set before the call, so an activation from inside OnEnable does not call it a second
          // time. The flag pairs the hooks: OnDisable runs only after an OnEnable was heard.
          b->enableHeard_ = true;
          QueueStart(b);
          b->OnEnable();
        }
      }
      if (!r.get() || !o->activeInHierarchy_) break;
    }
  }
}

void World::Deactivate(const std::vector<GameObject*>& objs) {
  // The counterpart of Activate. Clearing enableHeard_ lets the next activation call OnEnable
  // again, while started_ stays set, so Start is not repeated.
  std::vector<ObjectRef<GameObject>> refs(objs.begin(), objs.end());
  for (auto& r : refs) {
    GameObject* o = r.get();
    if (!o) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (!c->awoken_ || !c->IsEnabledFlag()) continue;
      if (c->IsBehaviour()) {
        auto* b = static_cast<Behaviour*>(c);
        if (b->enableHeard_) {
          b->enableHeard_ = false;
          b->OnDisable();
        }
        b->StopAllSequences();
      }
      c->OnDeactivate();
    }
  }
}

void World::Destroy(GameObject* go, float delay) {
  // Queues the object for ProcessDestroys. Only an undelayed call sets the flag, so an object
  // waiting out a delay still counts as active and can be destroyed sooner by another call.
  if (!go || go->destroyQueued_) return;
  if (delay <= 0) {
    go->destroyQueued_ = true;
    GameObject::HierarchyChanged();  // it stops counting as active at once
  }
  // Due in scaled time: a delay of 2 asked for at time 10 falls due at 12, and time scaled to zero
  // holds it back. Without a delay it is due now, and the next ProcessDestroys takes it.
  destroys_.push_back({go, nullptr, Time::time + std::max(0.0f, delay)});
}

void World::Destroy(Component* c, float delay) {
  if (!c || c->destroyQueued_) return;
  if (dynamic_cast<Transform*>(c)) return;  // a transform goes with its object only
  if (delay <= 0) {
    c->destroyQueued_ = true;
    GameObject::HierarchyChanged();
  }
  destroys_.push_back({nullptr, c, Time::time + std::max(0.0f, delay)});
}

void World::TearDown(GameObject* go) {
  // Children first so that a parent's OnDestroy still finds nothing half-gone above it.
  for (size_t i = go->children_.size(); i-- > 0;) TearDown(go->children_[i].get());
  // Runs the farewell hooks without freeing anything; DestroyImmediate frees the tree afterwards.
  // Components go last to first.
  for (size_t i = go->components_.size(); i-- > 0;) {
    Component* c = go->components_[i].get();
    if (c->IsBehaviour()) {
      auto* b = static_cast<Behaviour*>(c);
      b->StopAllSequences();
      if (b->awoken_) b->OnDestroy();
      // Stopped once more, because OnDestroy may have started new sequences.
      b->StopAllSequences();
      UnregisterBehaviour(b);
    }
    c->OnDestroyComponent();
  }
}

void World::DestroyImmediate(GameObject* go) {
  if (!go) return;
  // The hooks below may destroy this same object, so the handle is checked after each stage before
  // `go` is touched again.
  ObjectRef<GameObject> ref(go);
  go->destroyQueued_ = true;
  if (go->live_ && go->activeInHierarchy_) {
    std::vector<GameObject*> changed;
    go->CollectActivation(false, changed);
    Deactivate(changed);
  }
  if (!ref) return;
  TearDown(go);
  if (!ref) return;
  auto& v = go->parent_ ? go->parent_->children_ : scene_->roots_;
  auto it = std::find_if(v.begin(), v.end(), [&](auto& u) { return u.get() == go; });
  if (it != v.end()) {
    // Taken out of the list before it is freed, so the destructors run when the sibling list no
    // longer holds it.
    auto owned = std::move(*it);
    v.erase(it);
    owned.reset();
  }
}

void World::DestroyComponentNow(Component* c) {
  // The object is fetched first, since `c` is gone after the erase below. The hooks run in the
  // order OnDisable, OnDestroy, OnDestroyComponent, the first two only if the matching OnEnable or
  // awakening took place.
  GameObject* g = c->gameObject();
  g->ShapeChanged();
  if (c->IsBehaviour()) {
    auto* b = static_cast<Behaviour*>(c);
    if (b->enableHeard_) {
      b->enableHeard_ = false;
      b->OnDisable();
    }
    b->StopAllSequences();
    if (b->awoken_) b->OnDestroy();
    b->StopAllSequences();
    UnregisterBehaviour(b);
  } else if (g->activeInHierarchy_ && c->awoken_) {
    c->OnDeactivate();
  }
  c->OnDestroyComponent();
  auto& v = g->components_;
  auto it = std::find_if(v.begin(), v.end(), [&](auto& u) { return u.get() == c; });
  if (it != v.end()) {
    v.erase(it);
    g->MarkBehaviours();
  }
}

void World::ProcessDestroys() {
  if (destroys_.empty()) return;
  std::vector<PendingDestroy> now;
  std::vector<PendingDestroy> later;
  // At time 5.0 an entry due at 5.0 goes now and one due at 5.2 stays. The queue is replaced
  // before any hook runs, so a Destroy called from OnDestroy waits for the next call.
  for (auto& d : destroys_) (d.due <= Time::time ? now : later).push_back(std::move(d));
  destroys_ = std::move(later);
  for (auto& d : now) {
    // An entry names either an object or a component. Either handle reads null if an earlier entry
    // already took its target along.
    if (GameObject* g = d.go.get()) DestroyImmediate(g);
    if (Component* c = d.component.get()) DestroyComponentNow(c);
  }
}

GameObject* World::FindWithTag(const std::string& tag) const {
  // Depth first, a parent before its children. An inactive object ends the search of its whole
  // subtree.
  std::function<GameObject*(GameObject*)> walk = [&](GameObject* o) -> GameObject* {
    if (!o->activeInHierarchy_) return nullptr;
    if (o->tag == tag) return o;
    for (auto& ch : o->children_)
      if (auto* f = walk(ch.get())) return f;
    return nullptr;
  };
  for (auto& r : scene_->roots_)
    if (auto* f = walk(r.get())) return f;
  return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    if (!o->activeInHierarchy_) return;
    if (o->tag == tag) out.push_back(o);
    for (auto& ch : o->children_) walk(ch.get());
  };
  for (auto& r : scene_->roots_) walk(r.get());
  return out;
}

GameObject* World::Find(std::string_view path) const {
  // "/Model/Axe" loses its slash, "Model" is compared with the roots and "Axe" goes to FindChild.
  // If that fails, the search goes on to the next root of the same name. Whether the root is
  // active is not checked.
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& r : scene_->roots_)
    if (r->name == first) {
      if (slash == std::string_view::npos) return r.get();
      if (GameObject* g = r->FindChild(path.substr(slash + 1))) return g;
    }
  return nullptr;
}

// ---------------------------------------------------------------- behaviours

namespace {
// The order here is the index into phaseLists_, and Frame reads the lists by these numbers: 0
// fixed, 1 update, 2 late.
constexpr uint8_t kPhaseBits[3] = {kPhaseFixedUpdate, kPhaseUpdate, kPhaseLateUpdate};
}  // namespace

void World::RegisterBehaviour(Behaviour* b) {
  if (b->registered_) return;
  b->registered_ = true;
  b->serial_ = nextSerial_++;
  // The phases are asked for once and stored, so unregistering looks in the same lists that were
  // filled here. Slot 0 is the place in behaviours_, slots 1 to 3 the places in the phase lists.
  b->phases_ = b->UpdatePhases();
  b->slots_[0] = static_cast<uint32_t>(behaviours_.size());
  behaviours_.push_back(b);
  for (int p = 0; p < 3; ++p)
    if (b->phases_ & kPhaseBits[p]) {
      b->slots_[p + 1] = static_cast<uint32_t>(phaseLists_[p].size());
      phaseLists_[p].push_back(b);
    }
  QueueStart(b);
}

void World::UnregisterBehaviour(Behaviour* b) {
  if (!b->registered_) return;
  b->registered_ = false;
  // The entry is set to null instead of erased, because a pass may be walking the list by index.
  // The remembered slot is tried first, and a search is the fallback.
  auto drop = [&](std::vector<Behaviour*>& list, uint32_t slot) {
    if (slot < list.size() && list[slot] == b) {
      list[slot] = nullptr;
    } else if (auto it = std::find(list.begin(), list.end(), b); it != list.end()) {
      *it = nullptr;
    }
  };
  drop(behaviours_, b->slots_[0]);
  for (int p = 0; p < 3; ++p)
    if (b->phases_ & kPhaseBits[p]) drop(phaseLists_[p], b->slots_[p + 1]);
  behavioursHaveHoles_ = true;
}

void World::CompactBehaviours() {
  // Keeps the order and renumbers: in {A, null, C}, C moves from slot 2 to slot 1.
  auto squeeze = [](std::vector<Behaviour*>& list, int slot) {
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    for (size_t i = 0; i < list.size(); ++i) list[i]->slots_[slot] = static_cast<uint32_t>(i);
  };
  squeeze(behaviours_, 0);
  for (int p = 0; p < 3; ++p) squeeze(phaseLists_[p], p + 1);
  behavioursHaveHoles_ = false;
}

void World::QueueStart(Behaviour* b) {
  // The flag keeps a behaviour from standing in the queue twice, as both registering and
  // activating call this.
  if (b->started_ || b->queuedStart_ || !b->registered_) return;
  b->queuedStart_ = true;
  starting_.emplace_back(b);
}

void World::RunStarts() {
  // In registration order, as one pass over every behaviour would go: one that becomes ready
  // during the pass behind the pass's position waits for the next pass.
  uint64_t reached = 0;
  std::vector<ObjectRef<Behaviour>> later;
  while (!starting_.empty()) {
    // Start may queue more, so batches are taken until none is left. With 7 reached, a new
    // behaviour with serial 12 still starts in this pass, while one with serial 3 goes to `later`.
    std::vector<ObjectRef<Behaviour>> batch;
    batch.swap(starting_);
    // Dead handles must go before the sort, which reads serials through the raw pointer.
    batch.erase(std::remove_if(batch.begin(), batch.end(), [](const ObjectRef<Behaviour>& r) { return !r; }),
                batch.end());
    std::sort(batch.begin(), batch.end(), [](const ObjectRef<Behaviour>& a, const ObjectRef<Behaviour>& b) {
      return a.raw()->serial_ < b.raw()->serial_;
    });
    for (auto& ref : batch) {
      Behaviour* b = ref.get();
      if (!b) continue;
      if (b->serial_ < reached) {
        later.push_back(ref);
        continue;
      }
      reached = b->serial_;
      // Cleared before the activity check, so a behaviour dropped there can be queued again. Those
      // put in `later` keep the flag, as they are still queued.
      b->queuedStart_ = false;
      if (b->started_ || !b->registered_) continue;
      if (!b->isActiveAndEnabled()) continue;  // queued again when it is enabled or activated
      b->started_ = true;
      b->Start();
    }
  }
  starting_ = std::move(later);
}

// ---------------------------------------------------------------- sequences

SequenceHandle World::StartSequence(Behaviour* owner, Sequence seq) {
  uint64_t id = nextSequenceId_++;
  // The entry takes over the coroutine handle. It is recorded here and with the owner before the
  // first step, so the body can already be stopped while it runs.
  auto [it, ok] = sequences_.emplace(id, SeqEntry{owner, seq.release()});
  owner->sequences_.push_back(id);
  // Runs at once up to its first wait.
  it->second.handle.promise().suspendFrame = -1;
  Step(id, it->second);
  return {id};
}

bool World::Step(uint64_t id, SeqEntry& e) {
  // Resume the innermost awaited sub-sequence.
  Sequence::Handle h = e.handle;
  while (h.promise().child) h = h.promise().child;
  // While this is set, KillSequence only marks the entry, because a coroutine must not be
  // destroyed while it is executing. A sequence that stops itself is therefore destroyed just
  // below, once it has suspended.
  e.running = true;
  h.resume();
  e.running = false;
  if (e.dead || e.handle.done()) {
    // A dead entry leaves its owner alone, since the stop may have come from the owner being torn
    // down during the resume.
    if (!e.dead) {
      auto& ids = e.owner->sequences_;
      ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    }
    KillSequence(id, e);
    return false;
  }
  return true;
}

void World::KillSequence(uint64_t, SeqEntry& e) {
  e.dead = true;
  if (e.handle && !e.running) {
    e.handle.destroy();
    e.handle = {};
  }
}

void World::StopSequence(uint64_t id) {
  auto it = sequences_.find(id);
  if (it == sequences_.end()) return;
  KillSequence(id, it->second);
  // Erased at once only when nobody is using the entry: ResumeSequences holds an iterator and Step
  // a reference. Otherwise the sweep at the end of ResumeSequences removes it.
  if (!resuming_ && !it->second.running) sequences_.erase(it);
}

void World::ResumeSequences() {
  resuming_ = true;
  for (auto it = sequences_.begin(); it != sequences_.end(); ++it) {
    uint64_t id = it->first;
    SeqEntry& e = it->second;
    if (e.dead || !e.handle) continue;
    // The innermost awaited sequence decides whether the whole chain is ready.
    Sequence::Handle h = e.handle;
    while (h.promise().child) h = h.promise().child;
    auto& p = h.promise();
    if (p.suspendFrame >= Time::frameCount) continue;  // at most one resume per frame
    bool ready = false;
    switch (p.kind) {
      case Sequence::WaitKind::None:
      case Sequence::WaitKind::Frame:
      case Sequence::WaitKind::Child: ready = true; break;
      // The small slack absorbs rounding in the summed time. Seconds follow the scaled clock,
      // while RealSeconds go on when time is scaled to zero.
      case Sequence::WaitKind::Seconds: ready = Time::time + 1e-9 >= p.until; break;
      case Sequence::WaitKind::RealSeconds: ready = Time::unscaledTime + 1e-9 >= p.until; break;
      case Sequence::WaitKind::Until: ready = !p.predicate || p.predicate(); break;
    }
    if (e.dead) continue;  // the predicate may stop its own sequence
    if (ready) Step(id, e);
  }
  resuming_ = false;
  for (auto it = sequences_.begin(); it != sequences_.end();) {
    if (it->second.dead) {
      if (it->second.handle) it->second.handle.destroy();
      it = sequences_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------- frame loop

void World::Frame(float dt) {
  Time::unscaledDeltaTime = dt;
  Time::unscaledTime += dt;
  // With dt 0.02 and a time scale of 0.5, game time moves by 0.01 and unscaled time by 0.02.
  Time::deltaTime = dt * Time::timeScale;
  Time::time += Time::deltaTime;
  ++Time::frameCount;

  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->BeginFrame(*this);
  RunStarts();

  // Fixed steps consume the saved-up game time: 0.05 saved with a step of 0.02 gives two steps, if
  // the limit allows, and leaves 0.01 for the next frame.
  fixedAccumulator_ += Time::deltaTime;
  int steps = 0;
  float frameDelta = Time::deltaTime;
  while (fixedAccumulator_ + 1e-9 >= Time::fixedDeltaTime && steps < Time::maxFixedStepsPerFrame) {
    Time::inFixedStep = true;
    // FixedUpdate reads the fixed step from deltaTime; the frame's own value is put back after the
    // loop.
    Time::deltaTime = Time::fixedDeltaTime;
    Time::fixedTime += Time::fixedDeltaTime;
    auto& fixed = phaseLists_[0];
    // The length is taken once, so behaviours registered during the pass wait for the next one.
    size_t n = fixed.size();
    for (size_t i = 0; i < n; ++i)
      if (Behaviour* b = fixed[i]; b && b->started_ && b->isActiveAndEnabled()) b->FixedUpdate();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedStep(*this, Time::fixedDeltaTime);
    Time::inFixedStep = false;
    fixedAccumulator_ -= Time::fixedDeltaTime;
    ++steps;
  }
  if (steps == Time::maxFixedStepsPerFrame && fixedAccumulator_ > Time::fixedDeltaTime)
    fixedAccumulator_ = Time::fixedDeltaTime;  // drop a backlog instead of spiralling
  Time::deltaTime = frameDelta;

  // A second round, so that behaviours created during the fixed steps can have their Start before
  // this frame's Update.
  RunStarts();
  auto& update = phaseLists_[1];
  size_t n = update.size();
  for (size_t i = 0; i < n; ++i)
    if (Behaviour* b = update[i]; b && b->started_ && b->isActiveAndEnabled()) b->Update();
  ResumeSequences();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Update(*this, Time::deltaTime);
  auto& late = phaseLists_[2];
  n = late.size();
  for (size_t i = 0; i < n; ++i)
    if (Behaviour* b = late[i]; b && b->started_ && b->isActiveAndEnabled()) b->LateUpdate();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->LateUpdate(*this, Time::deltaTime);

  // Destroys wait until the update passes are over, and compaction follows because no loop is
  // using the slots now.
  ProcessDestroys();
  if (behavioursHaveHoles_) CompactBehaviours();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->EndFrame(*this);

  if (!pendingScene_.empty()) {
    // The name is taken and cleared before the loader runs, so a request made while loading is
    // kept for the next frame.
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    if (sceneLoader)
      sceneLoader(*this, name);
    else
      log::error("no scene loader: cannot load scene '{}'", name);
  }
}

void World::Advance(double seconds, int fps) {
  // Runs whole frames by the unscaled clock, so the time scale does not change their number: 1
  // second at 4 fps is four frames of 0.25. A rate of zero or less means 120.
  if (fps <= 0) fps = 120;
  float dt = 1.0f / static_cast<float>(fps);
  double end = Time::unscaledTime + seconds - 1e-9;
  while (Time::unscaledTime < end && !quitRequested_) Frame(dt);
}

void World::Pause(bool paused) {
  // Unlike the passes in Frame, this does not ask whether Start has run, and it rereads the
  // length, so behaviours registered by a hook are reached too.
  for (size_t i = 0; i < behaviours_.size(); ++i)
    if (Behaviour* b = behaviours_[i]; b && b->isActiveAndEnabled()) b->OnApplicationPause(paused);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Paused(*this, paused);
}

void World::Focus(bool focused) {
  for (size_t i = 0; i < behaviours_.size(); ++i)
    if (Behaviour* b = behaviours_[i]; b && b->isActiveAndEnabled()) b->OnApplicationFocus(focused);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Focused(*this, focused);
}

void World::Quit() {
  if (quitDone_) return;
  // Set before the hooks, so a Quit called from one of them returns at once. The scene stays
  // loaded; Advance stops after the frame in progress.
  quitDone_ = true;
  quitRequested_ = true;
  for (size_t i = 0; i < behaviours_.size(); ++i)
    if (Behaviour* b = behaviours_[i]; b && b->isActiveAndEnabled()) b->OnApplicationQuit();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Quitting(*this);
}

}  // namespace tw
