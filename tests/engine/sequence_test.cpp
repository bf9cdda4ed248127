/*
 * Drives coroutine sequences through a World and checks when they resume and what ends them for
 * good. The tests start them on a component, step time with Frame or Advance, then read the log, a
 * counter or runningSequences(). StartSequence runs the body up to its first wait at once, so the
 * first log entry or tick comes before any frame has run.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace tw;

namespace {

struct Runner : Behaviour {
  std::vector<std::string> log;
  bool flag = false;
  int ticks = 0;

  Sequence Timed() {
    log.push_back("begin");
    co_await Wait(0.5);
    log.push_back("after wait");
    co_await WaitUntil([this] { return flag; });
    log.push_back("after until");
    co_await NextFrame();
    log.push_back("end");
  }
  Sequence Ticker() {
    for (;;) {
      ++ticks;
      co_await NextFrame();
    }
  }
  Sequence Child(int n) {
    for (int i = 0; i < n; ++i) co_await NextFrame();
    log.push_back("child done");
  }
  Sequence Parent() {
    co_await Child(3);
    log.push_back("parent resumed");
  }
};

}  // namespace

TEST(Sequence, RunsToFirstWaitAtOnceThenResumesOnTheFrameLoop) {
  World w;
  auto* r = w.CreateObject("R")->AddComponent<Runner>();
  auto h = r->StartSequence(r->Timed());
  EXPECT_EQ(r->log, std::vector<std::string>{"begin"});
  // 0.45 s falls short of the 0.5 s wait; the next 0.1 s brings the total to 0.55 s, so the wait
  // ends within that step.
  w.Advance(0.45);
  EXPECT_EQ(r->log.size(), 1u);
  w.Advance(0.1);
  EXPECT_EQ(r->log.back(), "after wait");
  w.Advance(1.0);
  EXPECT_EQ(r->log.back(), "after wait");
  r->flag = true;
  w.Frame(0.01f);
  EXPECT_EQ(r->log.back(), "after until");
  EXPECT_TRUE(r->IsRunning(h));
  w.Frame(0.01f);
  EXPECT_EQ(r->log.back(), "end");
  EXPECT_FALSE(r->IsRunning(h));
  EXPECT_EQ(w.runningSequences(), 0u);
}

TEST(Sequence, StopByHandleAndAwaitedSubSequences) {
  World w;
  auto* r = w.CreateObject("R")->AddComponent<Runner>();
  auto t = r->StartSequence(r->Ticker());
  r->StartSequence(r->Parent());
  // Child(3) waits for three frames, so five leave room for Parent to resume after it.
  for (int i = 0; i < 5; ++i) w.Frame(0.01f);
  EXPECT_EQ(r->log, (std::vector<std::string>{"child done", "parent resumed"}));
  int before = r->ticks;
  r->StopSequence(t);
  w.Advance(0.1);
  EXPECT_EQ(r->ticks, before);
}

// Run under AddressSanitizer: a stopped sequence's frame is freed and never resumed.
TEST(Sequence, DisablingOrDestroyingTheOwnerStopsItForGood) {
  World w;
  auto* r = w.CreateObject("R")->AddComponent<Runner>();
  r->StartSequence(r->Ticker());
  w.Frame(0.01f);
  int before = r->ticks;
  // Disabling ends the sequence rather than pausing it, so enabling again must not bring the ticks
  // back.
  r->SetEnabled(false);
  r->SetEnabled(true);
  w.Advance(0.2);
  EXPECT_EQ(r->ticks, before);

  GameObject* g = w.CreateObject("G");
  auto* r2 = g->AddComponent<Runner>();
  r2->StartSequence(r2->Ticker());
  r2->StartSequence(r2->Parent());
  g->SetActive(false);
  EXPECT_EQ(w.runningSequences(), 0u);
  g->SetActive(true);
  r2->StartSequence(r2->Timed());
  w.Destroy(g);
  w.Advance(1.0);
  EXPECT_EQ(w.runningSequences(), 0u);
}

TEST(Sequence, ASequenceMayStopItselfOrDeactivateItsObject) {
  struct SelfStopper : Behaviour {
    int after = 0;
    Sequence Run() {
      co_await NextFrame();
      // The coroutine is still executing when it deactivates its own object, so its frame has to
      // stay valid until the next co_await suspends it. The increment after that wait must not
      // run.
      gameObject()->SetActive(false);
      co_await NextFrame();
      ++after;
    }
  };
  World w;
  auto* s = w.CreateObject("S")->AddComponent<SelfStopper>();
  s->StartSequence(s->Run());
  w.Advance(0.1);
  EXPECT_EQ(s->after, 0);
  EXPECT_EQ(w.runningSequences(), 0u);
  // An inactive behaviour cannot start sequences.
  EXPECT_FALSE(s->StartSequence(s->Run()));
}
