/*
 * Collects changed lists in one shared queue so that each is written once per flush: MarkChanged
 * adds a list, FlushPending empties the queue, and WriteNow or destruction takes a list out early.
 */
#include "game/frame/SavedLists.h"

#include <algorithm>

namespace tw::game {

namespace {
std::vector<JsonListSave*>& Pending() {
  static std::vector<JsonListSave*> pending;
  return pending;
}
}  // namespace

JsonListSave::~JsonListSave() {
  if (!pending_) return;
  auto& p = Pending();
  p.erase(std::remove(p.begin(), p.end(), this), p.end());
}

void JsonListSave::MarkChanged() {
  if (pending_) return;
  pending_ = true;
  Pending().push_back(this);
}

void JsonListSave::WriteNow() {
  if (pending_) {
    auto& p = Pending();
    p.erase(std::remove(p.begin(), p.end(), this), p.end());
    pending_ = false;
  }
  Write();
}

void JsonListSave::FlushPending() {
  std::vector<JsonListSave*> due;
  // The queue is emptied and the flags are cleared before any Write, so a list marked again during
  // a Write joins the next flush.
  due.swap(Pending());
  for (JsonListSave* s : due) s->pending_ = false;
  for (JsonListSave* s : due) s->Write();
}

}  // namespace tw::game
