#pragma once
// One settings toggle (sound or vibration): the knob (this object) slides left for off and right
// for on, and the background takes the colour of the state, as stored under `settingKey`.
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/ui/UI.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class SliderController : public Behaviour {
  TW_COMPONENT(SliderController)
 public:
  std::string type;        // "SOUND" or "VIBRATION"
  std::string settingKey;  // "SoundStatue" or "VibrationStatue"
  ObjectRef<Image> _backGroundImage;
  std::vector<Color> _statueColor{Color{0.55f, 0.55f, 0.55f, 1}, Color{0.3f, 0.75f, 0.3f, 1}};  // off, on
  bool _statue = true;

  static constexpr float kKnobX = 118;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

  void SoundAndVibrationActions(const std::string& t);

 private:
  void Show(bool on, float seconds);
  Subscriptions subs_;
};

}  // namespace tw::game
