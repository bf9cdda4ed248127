/*
 * Keeps one shared frame, built when Current() is first called.
 */
#include "engine/ui/DrawList.h"

namespace tw {

UIFrame& UIFrame::Current() {
  static UIFrame f;
  return f;
}

}  // namespace tw
