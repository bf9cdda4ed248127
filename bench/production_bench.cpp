/*
 * Writes build flags and stock into prefs before the scene starts, warms the world up, orders
 * every machine to convert, then times single frames. The half-second advances on either side of
 * the order stay outside the measured loop.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/Session.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "game/frame/Enums.h"
#include "game/frame/SaveKeys.h"
#include "game/production/ExchangeManager.h"
#include "game/production/ExchangeManagerNew.h"

using namespace tw;
using namespace tw::game;

// One headless frame of MainScene with every machine of the yard built and producing at once:
// the saw benches run a long convert-all order and the drop-off stations work a full buffer.
static void BM_HeadlessFrameYardProducing(benchmark::State& state) {
  app::Options o;
  // mkdtemp replaces the X's in place, so the template has to be a writable array and not a string
  // literal.
  char dir[] = "/tmp/timberwatch-bench-XXXXXX";
  o.saveDir = mkdtemp(dir);
  o.headless = true;
  app::Session s(o);
  s.Prepare();
  for (ObjectOpenCloseType t : {ObjectOpenCloseType::exchangeWood, ObjectOpenCloseType::exchangeStone,
                                ObjectOpenCloseType::exchangeArrow}) {
    Prefs::SetInt(SaveKeys::BuildType(t), 1);
    Prefs::SetInt(SaveKeys::BuildDone(t, 0), 1);
  }
  Prefs::SetInt(SaveKeys::Coin(StoneType::wood), 100000);
  Prefs::SetInt(SaveKeys::DropedMoneyCount(ExchangeUpgradeType::stone), 100000);
  s.Start("MainScene");
  s.world().Advance(0.5);
  auto machines = s.world().FindObjectsOfType<ExchangeManager>();
  auto stations = s.world().FindObjectsOfType<ExchangeManagerNew>();
  for (ExchangeManager* m : machines) m->AllConvertButtonTrigger();
  s.world().Advance(0.5);
  int producing = 0;
  // Counts a machine only while its ordered items exceed those taken. The sum is made before
  // timing, so it describes the load at the start.
  for (ExchangeManager* m : machines) producing += m->_allItemCounter > m->_takeValueCounter ? 1 : 0;
  for (ExchangeManagerNew* m : stations) producing += m->_dropedMoneyCount > 0 ? 1 : 0;
  for (auto _ : state) s.world().Frame(1.0f / 120.0f);
  state.counters["machines"] = static_cast<double>(producing);
  s.Shutdown();
}
BENCHMARK(BM_HeadlessFrameYardProducing)->Unit(benchmark::kMicrosecond);
