#pragma once
// A HUD notice about the save: shown at start when the store had to set a broken save aside (or
// cannot keep one at all), and for as long as writing the save fails. Others may show a line too.
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/ui/UI.h"

namespace tw::game {

class SaveNotice : public Behaviour {
  TW_COMPONENT(SaveNotice)
 public:
  ObjectRef<GameObject> _noticePanel;
  ObjectRef<Text> _noticeText;
  float _showSeconds = 8;

  static constexpr const char* kWriteFailing = "Progress cannot be saved right now. Keep playing: it is saved as soon as it works again.";

  void Start() override;
  void Update() override;
  void Reflect(Fields& f) override;

  // Shows a line; seconds <= 0 keeps it up until Hide.
  void Show(const std::string& text, float seconds);
  void Hide();

 private:
  Sequence HideLater(float seconds);
  SequenceHandle hide_;
  bool writeNoticeUp_ = false;
};

}  // namespace tw::game
