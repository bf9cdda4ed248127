/*
 * Runs a behaviour's enabled flag and its sequences, and gives components short ways to their
 * object's transform, tag and world. SetEnabled delivers hooks only while the owning object is
 * live and active in its hierarchy, and enableHeard_ keeps OnEnable and OnDisable paired. The
 * world runs the sequences; the behaviour checks a handle against the ids in sequences_ before it
 * asks the world about it.
 */
#include "engine/core/Component.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace tw {

Transform* Component::transform() const { return owner_->transformPtr(); }
World& Component::world() const { return owner_->world() ? *owner_->world() : *World::Current(); }
bool Component::CompareTag(const std::string& tag) const { return owner_->tag == tag; }

Behaviour::~Behaviour() {
  if (registered_ && gameObject() && gameObject()->world()) gameObject()->world()->UnregisterBehaviour(this);
}

bool Behaviour::isActiveAndEnabled() const {
  GameObject* g = gameObject();
  return enabled_ && g->activeInHierarchy() && g->live() && !g->destroyQueued();
}

void Behaviour::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  GameObject* g = gameObject();
  if (g) g->ShapeChanged();
  if (!g || !g->live() || !g->activeInHierarchy()) return;
  if (on) {
    if (!awoken()) {
      InternalAwake();
      Awake();
    }
    // Awake may itself have switched the behaviour off and on again; that nested call has then
    // delivered OnEnable already.
    if (enableHeard_) return;
    enableHeard_ = true;
    if (World* w = g->world()) w->QueueStart(this);
    OnEnable();
  } else {
    if (enableHeard_) {
      enableHeard_ = false;
      OnDisable();
    }
    StopAllSequences();
  }
}

SequenceHandle Behaviour::StartSequence(Sequence seq) {
  if (!seq.valid()) return {};
  if (!isActiveAndEnabled()) return {};  // an inactive behaviour runs no sequence
  return world().StartSequence(this, std::move(seq));
}

void Behaviour::StopSequence(SequenceHandle h) {
  if (!h) return;
  auto it = std::find(sequences_.begin(), sequences_.end(), h.id);
  if (it == sequences_.end()) return;
  sequences_.erase(it);
  world().StopSequence(h.id);
}

void Behaviour::StopAllSequences() {
  // Moved to a local so that the loop below does not walk sequences_, should that list change
  // while the world stops a sequence.
  auto ids = std::move(sequences_);
  sequences_.clear();
  World* w = gameObject() ? gameObject()->world() : nullptr;
  if (!w) w = World::Current();
  if (!w) return;
  for (uint64_t id : ids) w->StopSequence(id);
}

bool Behaviour::IsRunning(SequenceHandle h) const {
  return h && std::find(sequences_.begin(), sequences_.end(), h.id) != sequences_.end() &&
         world().IsRunning(h.id);
}

void Sequence::promise_type::unhandled_exception() {
  try {
    // Rethrowing gives the active exception its type back for the handlers. Both swallow it, so
    // the coroutine goes on to its final suspend and its resumer sees no exception.
    throw;
  } catch (const std::exception& e) {
    fprintf(stderr, "sequence stopped by an exception: %s\n", e.what());
  } catch (...) {
    fprintf(stderr, "sequence stopped by an unknown exception\n");
  }
}

}  // namespace tw
