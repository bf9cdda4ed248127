#pragma once
// Easing curves: the Penner set plus flash curves. Every curve maps 0 to 0 and 1 to 1.
#include <span>
#include <string_view>

namespace tw {

enum class Ease : unsigned char {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
  // Blinks between start and end a few times and settles on the end. In: the blinks grow
  // deeper towards the end; Out: they fade; InOut: deepest in the middle.
  Flash, InFlash, OutFlash, InOutFlash,
};

// Eased progress for t in [0, 1] (clamped). Back and elastic curves overshoot in between.
float Evaluate(Ease e, float t);

// Name table, so content can name a curve ("OutBounce"); see EnumNames in content/Fields.h.
template <class E> struct EnumEntry;
template <class E> struct EnumNames;
template <> struct EnumNames<Ease> {
  static std::span<const EnumEntry<Ease>> entries();
};
const char* EaseName(Ease e);
bool EaseFromName(std::string_view name, Ease& out);

}  // namespace tw
