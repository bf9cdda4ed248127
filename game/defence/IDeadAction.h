#pragma once
// Told to an enemy's parts when it dies of its wounds: they stop what they were checking.
namespace tw::game {

class IDeadAction {
 public:
  virtual ~IDeadAction() = default;
  virtual void Dead() = 0;
};

}  // namespace tw::game
