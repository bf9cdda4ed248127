// Expected values of the scenario language: literals and matcher objects.
#include <cmath>

#include "app/ScenarioInternal.h"

namespace tw::app {

namespace {

// Decides whether a value fits what a scenario expects, and formats values for messages. Matches
// sends matcher objects through its own checks and everything else to Literal, which calls Matches
// again for each element or member. Matchers can therefore sit at any depth inside a literal, and
// literals inside matchers.
constexpr double kTolerance = 1e-4;
// An object is a matcher when all its keys are in this list, so a new key must be added here as
// well as handled in Matches.
const char* const kMatcherKeys[] = {"not", "near", "within", "min", "max", "all", "any", "finite", "contains", "len"};

// One unknown key makes the whole object a literal: {"min": 1, "speed": 2} expects those two
// members. An empty object is a literal too.
bool IsMatcher(const json& e) {
  if (!e.is_object() || e.empty()) return false;
  for (auto it = e.begin(); it != e.end(); ++it) {
    bool known = false;
    for (const char* k : kMatcherKeys) known = known || it.key() == k;
    if (!known) return false;
  }
  return true;
}

// NaN and infinities never equal, approach or bound anything.
bool Near(const json& actual, double want, double tol) {
  if (!actual.is_number()) return false;
  double a = actual.get<double>();
  // The bound is inclusive. Infinity minus infinity is NaN, so an infinite value does not even
  // match itself.
  return std::fabs(a - want) <= tol;
}

bool Literal(const json& expected, const json& actual) {
  if (expected.is_number()) return Near(actual, expected.get<double>(), kTolerance);
  if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size()) return false;
    for (size_t i = 0; i < expected.size(); ++i)
      if (!Matches(expected[i], actual[i])) return false;
    return true;
  }
  if (expected.is_object()) {
    // Equal sizes, with every expected key present, rule out extra members in the actual object.
    if (!actual.is_object() || actual.size() != expected.size()) return false;
    for (auto it = expected.begin(); it != expected.end(); ++it)
      if (!actual.contains(it.key()) || !Matches(*it, actual[it.key()])) return false;
    return true;
  }
  return expected == actual;
}

// Looks into nested arrays. A string element is tested by substring, so ["Tree1"] contains "Tree",
// but a matcher given as the part is not applied to it.
bool Contains(const json& actual, const json& part) {
  if (actual.is_string() && part.is_string()) return actual.get<std::string>().find(part.get<std::string>()) != std::string::npos;
  if (actual.is_array()) {
    for (auto& e : actual)
      if (Contains(e, part) || (!e.is_string() && Matches(part, e))) return true;
  }
  return false;
}

}  // namespace

bool Matches(const json& expected, const json& actual) {
  if (!IsMatcher(expected)) return Literal(expected, actual);
  // Every key of a matcher object must hold: {"min": 1, "max": 3}, {"len": 2, "all": {...}}.
  if (expected.contains("not") && Matches(expected["not"], actual)) return false;
  if (expected.contains("near")) {
    double tol = expected.value("within", kTolerance);
    const json& v = expected["near"];
    // An array is compared element by element, with the same tolerance for each.
    if (v.is_array()) {
      if (!actual.is_array() || actual.size() != v.size()) return false;
      for (size_t i = 0; i < v.size(); ++i)
        if (!v[i].is_number() || !Near(actual[i], v[i].get<double>(), tol)) return false;
    } else if (!v.is_number() || !Near(actual, v.get<double>(), tol)) {
      return false;
    }
  }
  if (expected.contains("min") || expected.contains("max")) {
    if (!actual.is_number()) return false;
    double a = actual.get<double>();
    // Written as "not inside" so that NaN fails both bounds.
    if (expected.contains("min") && !(a >= expected["min"].get<double>())) return false;
    if (expected.contains("max") && !(a <= expected["max"].get<double>())) return false;
  }
  // A value that is not a number fails even {"finite": false}, while NaN passes it.
  if (expected.contains("finite")) {
    bool finite = actual.is_number() && std::isfinite(actual.get<double>());
    if (!actual.is_number() || finite != expected["finite"].get<bool>()) return false;
  }
  if (expected.contains("contains") && !Contains(actual, expected["contains"])) return false;
  if (expected.contains("len")) {
    if (!actual.is_array() && !actual.is_string() && !actual.is_object()) return false;
    // A JSON string reports size 1, so its length in bytes is taken from the text. The count goes
    // back through Matches, which allows {"len": {"min": 1}}.
    json n = actual.is_string() ? actual.get<std::string>().size() : actual.size();
    if (!Matches(expected["len"], n)) return false;
  }
  // An empty array satisfies "all" but fails "any".
  if (expected.contains("all")) {
    if (!actual.is_array()) return false;
    for (auto& e : actual)
      if (!Matches(expected["all"], e)) return false;
  }
  if (expected.contains("any")) {
    if (!actual.is_array()) return false;
    bool found = false;
    for (auto& e : actual) found = found || Matches(expected["any"], e);
    if (!found) return false;
  }
  return true;
}

json Printable(const json& j) {
  if (j.is_number_float() && !std::isfinite(j.get<double>()))
    return std::isnan(j.get<double>()) ? "NaN" : (j.get<double>() > 0 ? "inf" : "-inf");
  if (j.is_array() || j.is_object()) {
    json c = j;
    for (auto& e : c) e = Printable(e);
    return c;
  }
  return j;
}

std::string Show(const json& j) {
  std::string s = Printable(j).dump();
  // 197 bytes plus the three dots keep a shortened text at 200.
  return s.size() > 200 ? s.substr(0, 197) + "..." : s;
}

}  // namespace tw::app
