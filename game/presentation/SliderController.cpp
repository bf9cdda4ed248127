/*
 * Shows one stored on/off setting as a sliding knob and a background colour. Start places the knob
 * from the preference, and each later settings event of the same kind makes it read the preference
 * again and animate. It never writes the setting, so whoever handles the toggle must store the new
 * value before this handler runs.
 */
#include "game/presentation/SliderController.h"

#include "engine/content/Registry.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/frame/EventManager.h"

namespace tw::game {

TW_REGISTER_COMPONENT(SliderController);

// "type" names the component in content files, so the toggle's kind is written "toggleType" there.
void SliderController::Reflect(Fields& f) {
  f("toggleType", type)("settingKey", settingKey)("_backGroundImage", _backGroundImage)("_statueColor", _statueColor);
  f("_statue", _statue);
}

void SliderController::Validate(ContentIssues& issues) const {
  if (_statueColor.size() != 2) issues.Error("SliderController._statueColor", "expected two colours: off, on");
  if (settingKey.empty()) issues.Error("SliderController.settingKey", "expected the preference key it shows");
}

void SliderController::OnEnable() {
  subs_.Add<&SliderController::SoundAndVibrationActions>(EventManager::OnSoundAndVibrationActions, this);
}
void SliderController::OnDisable() { subs_.Clear(); }

// Earlier tweens on the knob and the background are killed first, so quick toggles don't leave two
// tweens pulling at one target. The knob still moves when the background or its two colours are
// missing.
void SliderController::Show(bool on, float seconds) {
  Transform* knob = transform();
  Tweens::Kill(knob);
  Tweens::LocalMoveX(knob, on ? kKnobX : -kKnobX, seconds);
  Image* bg = _backGroundImage.get();
  if (!bg || _statueColor.size() < 2) return;
  // The tween outlives this call, so its callbacks hold an ObjectRef and check it in case the
  // image is destroyed midway.
  ObjectRef<Image> ref(bg);
  Tweens::Kill(bg);
  Tweens::Color(
      bg, [ref] { return ref ? ref->color : Color::White(); },
      [ref](const Color& c) {
        if (Image* i = ref.get()) i->color = c;
      },
      _statueColor[on ? 1 : 0], seconds)
      .SetEase(Ease::Flash);
}

void SliderController::Start() {
  const int v = Prefs::GetInt(settingKey, 0);
  _statue = v == 1;
  Show(_statue, 0.1f);
}

void SliderController::SoundAndVibrationActions(const std::string& t) {
  if (t != type) return;
  const int v = Prefs::GetInt(settingKey, 0);
  // A stored value other than 0 or 1 leaves the toggle as it stands.
  if (v == 1) Show(true, 0.35f);
  if (v == 0) Show(false, 0.35f);
}

}  // namespace tw::game
