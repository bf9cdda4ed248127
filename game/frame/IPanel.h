#pragma once
// A menu panel that can be hidden and shown.
namespace tw::game {

class IPanel {
 public:
  virtual ~IPanel() = default;
  virtual void Hide() = 0;
  virtual void Seek() = 0;
};

}  // namespace tw::game
