/*
 * Turns linear progress into eased progress. Evaluate settles the two ends first, then picks a
 * closed formula or one of the helpers for powers, bounces and flashes. In most families the Out
 * curve is the In curve turned half a turn about the middle, and InOut joins a half-size copy of
 * each at 0.5. A name table beside it links the curves to the text used in content, so a new curve
 * needs an enumerator, a table entry and a case in the switch.
 */
#include "engine/tween/Ease.h"

#include <array>
#include <cmath>
#include <numbers>

#include "engine/content/Fields.h"

namespace tw {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float InPow(float t, int n) { return std::pow(t, static_cast<float>(n)); }
float OutPow(float t, int n) { return 1 - std::pow(1 - t, static_cast<float>(n)); }
float InOutPow(float t, int n) {
  float fn = static_cast<float>(n);
  // The factor 2^(n-1) makes both halves meet at 0.5. For n = 2, t = 0.25 gives 2 * 0.0625 = 0.125
  // and t = 0.75 gives 1 - 0.25 / 2 = 0.875.
  return t < 0.5f ? std::pow(2.0f, fn - 1) * std::pow(t, fn) : 1 - std::pow(-2 * t + 2, fn) / 2;
}

// Four parabolas of equal curvature. Each later branch shifts t to its own lowest point and adds
// that point's height, chosen so that neighbours meet at 1: at t = 2 / d1 the second gives 0.25 +
// 0.75 and the third 0.0625 + 0.9375.
float OutBounce(float t) {
  constexpr float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

// Flash curves: seven straight strokes 0 -> 1 -> trough -> 1 -> trough -> 1 -> trough -> 1.
// The three trough heights give the flavour.
float FlashCurve(float t, const std::array<float, 3>& troughs) {
  constexpr int kSteps = 7;
  float x = t * kSteps;
  int i = static_cast<int>(x);
  // Also catches a t just under 1 whose product rounds up to 7; going on would read a fourth
  // trough that doesn't exist.
  if (i >= kSteps) return 1;
  float u = x - static_cast<float>(i);
  // Height at stroke boundary b: 0 at the start, 1 at odd boundaries, and troughs 0, 1 and 2 at
  // boundaries 2, 4 and 6.
  auto at = [&](int b) -> float {
    if (b == 0) return 0;
    if (b % 2 == 1) return 1;
    return troughs[static_cast<size_t>(b / 2 - 1)];
  };
  float a = at(i), b = at(i + 1);
  // For InFlash at t = 0.25, x is 1.75, so the stroke runs from 1 to 2/3 and is 0.75 done, giving
  // 0.75.
  return a + (b - a) * u;
}

constexpr EnumEntry<Ease> kEaseNames[] = {
    {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"},         {Ease::OutSine, "OutSine"},         {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"},         {Ease::OutQuad, "OutQuad"},         {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},       {Ease::OutCubic, "OutCubic"},       {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"},       {Ease::OutQuart, "OutQuart"},       {Ease::InOutQuart, "InOutQuart"},
    {Ease::InQuint, "InQuint"},       {Ease::OutQuint, "OutQuint"},       {Ease::InOutQuint, "InOutQuint"},
    {Ease::InExpo, "InExpo"},         {Ease::OutExpo, "OutExpo"},         {Ease::InOutExpo, "InOutExpo"},
    {Ease::InCirc, "InCirc"},         {Ease::OutCirc, "OutCirc"},         {Ease::InOutCirc, "InOutCirc"},
    {Ease::InBack, "InBack"},         {Ease::OutBack, "OutBack"},         {Ease::InOutBack, "InOutBack"},
    {Ease::InElastic, "InElastic"},   {Ease::OutElastic, "OutElastic"},   {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBounce, "InBounce"},     {Ease::OutBounce, "OutBounce"},     {Ease::InOutBounce, "InOutBounce"},
    {Ease::Flash, "Flash"},           {Ease::InFlash, "InFlash"},         {Ease::OutFlash, "OutFlash"},
    {Ease::InOutFlash, "InOutFlash"},
};

}  // namespace

float Evaluate(Ease e, float t) {
  // Exact ends (and NaN treated as the start): a finished tween lands precisely on its value.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  // c1 sets how far the Back curves overshoot, and c3 = c1 + 1 makes their cubic end on 1. c4 and
  // c5 turn the elastic sine's argument into radians, for a period of 0.3 of t in the single
  // curves and 0.225 in InOutElastic.
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  constexpr float c4 = 2 * kPi / 3, c5 = 2 * kPi / 4.5f;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return InPow(t, 2);
    case Ease::OutQuad: return OutPow(t, 2);
    case Ease::InOutQuad: return InOutPow(t, 2);
    case Ease::InCubic: return InPow(t, 3);
    case Ease::OutCubic: return OutPow(t, 3);
    case Ease::InOutCubic: return InOutPow(t, 3);
    case Ease::InQuart: return InPow(t, 4);
    case Ease::OutQuart: return OutPow(t, 4);
    case Ease::InOutQuart: return InOutPow(t, 4);
    case Ease::InQuint: return InPow(t, 5);
    case Ease::OutQuint: return OutPow(t, 5);
    case Ease::InOutQuint: return InOutPow(t, 5);
    // Near t = 0 this is about 2^-10, or 0.001, rather than 0; the exact ends of the exponential
    // curves come from the early returns.
    case Ease::InExpo: return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    // The early returns keep t strictly between 0 and 1, so the circular curves don't take the
    // root of a negative number.
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * (t - 1) * (t - 1);
    case Ease::InOutBack:
      return t < 0.5f ? (4 * t * t * ((c2 + 1) * 2 * t - c2)) / 2
                      : ((2 * t - 2) * (2 * t - 2) * ((c2 + 1) * (2 * t - 2) + c2) + 2) / 2;
    case Ease::InElastic: return -std::pow(2.0f, 10 * t - 10) * std::sin((10 * t - 10.75f) * c4);
    case Ease::OutElastic: return std::pow(2.0f, -10 * t) * std::sin((10 * t - 0.75f) * c4) + 1;
    case Ease::InOutElastic:
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                      : std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5) / 2 + 1;
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    // Each half runs a full bounce at half height: t = 0.25 gives (1 - 0.766) / 2, about 0.117.
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    case Ease::Flash: return FlashCurve(t, {0, 0, 0});
    case Ease::InFlash: return FlashCurve(t, {2.0f / 3, 1.0f / 3, 0});
    case Ease::OutFlash: return FlashCurve(t, {0, 1.0f / 3, 2.0f / 3});
    case Ease::InOutFlash: return FlashCurve(t, {0.5f, 0, 0.5f});
  }
  // Reached only by a value that matches no enumerator, which then eases linearly.
  return t;
}

std::span<const EnumEntry<Ease>> EnumNames<Ease>::entries() { return kEaseNames; }

const char* EaseName(Ease e) { return EnumToString(e); }

bool EaseFromName(std::string_view name, Ease& out) { return EnumFromString(name, out); }

}  // namespace tw
