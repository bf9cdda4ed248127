#pragma once
// A walk over the task chain's data in a loaded scene: every target exists, every reveal points
// at a build area, no two tasks share a lookup key, every kind has a raiser, and each task's
// requirement is reachable from what the tasks before it opened. Used by the tests and by
// `timberwatch check-chain`.
#include <string>
#include <vector>

namespace tw {
class World;
}

namespace tw::game {

struct TaskDataNew;
class TaskManagerNew;

// The problems found, each naming the task ("TaskDataList[3] 'C': ..."); empty when sound.
std::vector<std::string> CheckTaskChain(const std::vector<TaskDataNew>& chain, World& world);
// The chain of the scene's task manager; a scene without one is reported as a problem.
std::vector<std::string> CheckSceneChain(World& world);

}  // namespace tw::game
