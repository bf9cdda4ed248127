#pragma once
// The running world: the current scene, the frame loop, lifecycle dispatch, sequences,
// deferred destruction and the engine systems (physics, tweens, store, ...) that plug in.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/time/Sequence.h"
#include "engine/time/Time.h"

namespace tw {

class World;

// A scene: an ordered list of root objects plus its authored settings (sky colour, ...).
class Scene {
 public:
  std::string name;
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

 private:
  friend class World;
  friend class GameObject;
  friend class Transform;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// Engine services hook into the frame here, in the order they were added.
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual void BeginFrame(World&) {}            // input, before any behaviour runs
  virtual void FixedStep(World&, float) {}      // after every FixedUpdate pass (physics, triggers)
  virtual void Update(World&, float) {}         // after Update and sequences (tweens, animators, agents)
  virtual void LateUpdate(World&, float) {}     // after LateUpdate (camera)
  virtual void EndFrame(World&) {}              // after destruction (store commit)
  virtual void SceneUnloaded(World&) {}
  virtual void Paused(World&, bool) {}
  virtual void Focused(World&, bool) {}
  virtual void Quitting(World&) {}
};

class World {
 public:
  explicit World(uint64_t seed = 1);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World* Current() { return current_; }

  // ----- scene
  Scene& scene() { return *scene_; }
  // Unloads the current scene (destroying every object) and starts an empty one.
  Scene& NewScene(const std::string& name);
  void UnloadScene();
  // Asks for a scene by name; it loads at the end of the frame through the content loader.
  void LoadScene(const std::string& name) { pendingScene_ = name; }
  const std::string& pendingScene() const { return pendingScene_; }
  std::function<void(World&, const std::string&)> sceneLoader;

  // ----- objects
  // A new empty object, live at once (at the end of the parent's children or as a root).
  GameObject* CreateObject(const std::string& name, Transform* parent = nullptr);
  // Takes a built (not yet live) object tree into the scene and runs its Awake/OnEnable.
  GameObject* Adopt(std::unique_ptr<GameObject> root, Transform* parent = nullptr, int index = -1);
  // Places a built tree in the scene without running any hook yet (see Publish).
  GameObject* Insert(std::unique_ptr<GameObject> root, Transform* parent = nullptr, int index = -1);
  // Runs Awake/OnEnable for a subtree built inside the scene while not yet live.
  void Publish(GameObject* root);
  // Destroyed at the end of the frame (or after `delay` seconds of scaled time).
  void Destroy(GameObject* go, float delay = 0);
  void Destroy(Component* c, float delay = 0);
  void DestroyImmediate(GameObject* go);
  // Keeps the object's root tree alive through later scene loads (not through the world's end).
  void DontDestroyOnLoad(GameObject* go);

  template <class T> T* FindObjectOfType(bool includeInactive = false) const {
    for (auto& r : scene_->roots_)
      if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& r : scene_->roots_) r->GetComponentsInChildren<T>(out, includeInactive);
    return out;
  }
  GameObject* FindWithTag(const std::string& tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
  // By path from a root ("Level/Room/Door3"); finds inactive objects too.
  GameObject* Find(std::string_view path) const;

  // ----- frame loop
  // One frame of `dt` real (or virtual) seconds: starts, fixed steps, updates, sequences,
  // late updates, destruction, end-of-frame systems.
  void Frame(float dt);
  // Headless: runs frames of 1/fps until `seconds` of unscaled time have passed.
  void Advance(double seconds, int fps = 120);
  void Pause(bool paused);
  void Focus(bool focused);
  void Quit();
  bool quitRequested() const { return quitRequested_; }
  void RequestQuit() { quitRequested_ = true; }
  int64_t frames() const { return Time::frameCount; }

  // ----- systems
  template <class T, class... Args> T* AddSystem(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = s.get();
    size_t slot = SystemSlot<T>();
    if (systemsBySlot_.size() <= slot) systemsBySlot_.resize(slot + 1, nullptr);
    systemsBySlot_[slot] = raw;
    systems_.push_back(std::move(s));
    return raw;
  }
  // Called from hot paths (every physics query asks for its system): an index, not a hash.
  template <class T> T* GetSystem() const {
    size_t slot = SystemSlot<T>();
    return slot < systemsBySlot_.size() ? static_cast<T*>(systemsBySlot_[slot]) : nullptr;
  }

  Random& random() { return random_; }
  Random& ids() { return ids_; }
  bool developerMode = false;

  // ----- sequences (used by Behaviour)
  SequenceHandle StartSequence(Behaviour* owner, Sequence seq);
  void StopSequence(uint64_t id);
  bool IsRunning(uint64_t id) const { return sequences_.count(id) && !sequences_.at(id).dead; }
  size_t runningSequences() const { return sequences_.size(); }

 private:
  friend class GameObject;
  friend class Behaviour;

  struct SeqEntry {
    Behaviour* owner;
    Sequence::Handle handle;
    bool running = false;
    bool dead = false;
  };

  void RegisterBehaviour(Behaviour* b);
  void UnregisterBehaviour(Behaviour* b);
  // A behaviour that may need its Start before the next update (registered, enabled, activated).
  void QueueStart(Behaviour* b);
  void RunStarts();
  void CompactBehaviours();
  void ResumeSequences();
  bool Step(uint64_t id, SeqEntry& e);
  void KillSequence(uint64_t id, SeqEntry& e);
  void ProcessDestroys();
  void Activate(const std::vector<GameObject*>& objs);
  void Deactivate(const std::vector<GameObject*>& objs);
  void DestroyComponentNow(Component* c);
  void TearDown(GameObject* go);

  static inline World* current_ = nullptr;
  World* previous_ = nullptr;
  Random random_;
  Random ids_;
  std::unique_ptr<Scene> scene_;
  std::string pendingScene_;
  std::vector<std::unique_ptr<WorldSystem>> systems_;
  // A system type's slot is handed out the first time the type is added or asked for.
  static size_t NewSystemSlot() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
  template <class T> static size_t SystemSlot() {
    static const size_t slot = NewSystemSlot();
    return slot;
  }
  std::vector<WorldSystem*> systemsBySlot_;
  // Every live behaviour in registration order, then those overriding Update, FixedUpdate and
  // LateUpdate (same order): a frame visits only the behaviours with something to do. Entries of
  // unregistered behaviours are nulled and squeezed out at the end of the frame.
  std::vector<Behaviour*> behaviours_;
  std::vector<Behaviour*> phaseLists_[3];
  bool behavioursHaveHoles_ = false;
  uint64_t nextSerial_ = 1;
  std::vector<ObjectRef<Behaviour>> starting_;  // may need Start; checked at the next RunStarts
  std::map<uint64_t, SeqEntry> sequences_;
  uint64_t nextSequenceId_ = 1;
  bool resuming_ = false;
  struct PendingDestroy {
    ObjectRef<GameObject> go;
    ObjectRef<Component> component;
    double due;
  };
  std::vector<PendingDestroy> destroys_;
  double fixedAccumulator_ = 0;
  bool quitRequested_ = false;
  bool quitDone_ = false;
  std::vector<ObjectRef<GameObject>> keptOnLoad_;
  bool endingWorld_ = false;
};

// Short forms for game code, which always runs inside the current world.
inline void Destroy(GameObject* go, float delay = 0) { World::Current()->Destroy(go, delay); }
inline void Destroy(Component* c, float delay = 0) { World::Current()->Destroy(c, delay); }

}  // namespace tw
