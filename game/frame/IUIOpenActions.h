#pragma once
// What the task chain asks of a place it points at (a build area, a tower upgrade pad): pop its
// cost panel up for a moment. Implemented beside Behaviour; found with GetComponent /
// GetComponentInParent.
namespace tw::game {

class IUIOpenActions {
 public:
  virtual ~IUIOpenActions() = default;
  virtual void ShowAreaForTask(bool statue) = 0;
};

}  // namespace tw::game
