#pragma once
// A menu panel that can be hidden and shown again.
namespace tw::game {

class IPanel {
 public:
  virtual ~IPanel() = default;
  virtual void Hide() = 0;  // hides the panel's object
  virtual void Seek() = 0;  // shows it
};

}  // namespace tw::game
