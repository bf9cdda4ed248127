#pragma once
// Frame time of the running world. One world runs at a time, so this is plain static state.
#include <cstdint>

namespace tw {

struct Time {
  static inline double time = 0;              // scaled seconds since the world started
  static inline double unscaledTime = 0;      // real (or virtual, headless) seconds
  static inline float deltaTime = 0;          // scaled; inside FixedUpdate it is fixedDeltaTime
  static inline float unscaledDeltaTime = 0;
  static inline float timeScale = 1;
  static inline float fixedDeltaTime = 0.02f;
  static inline double fixedTime = 0;
  static inline int64_t frameCount = 0;
  static inline bool inFixedStep = false;
  // Upper bound on fixed steps per frame so a long stall never snowballs.
  static inline int maxFixedStepsPerFrame = 5;
  static inline int targetFrameRate = 120;
  static inline int vSyncCount = 0;  // 0: vertical sync off (the frame limiter paces frames)

  static void Reset() {
    time = unscaledTime = fixedTime = 0;
    deltaTime = unscaledDeltaTime = 0;
    timeScale = 1;
    fixedDeltaTime = 0.02f;
    frameCount = 0;
    inFixedStep = false;
    targetFrameRate = 120;
    vSyncCount = 0;
  }
};

}  // namespace tw
