// The events a scenario can raise and check: every event of the hub and the three static events
// beside it, with their arguments converted from and to the content format.
#include <tuple>
#include <type_traits>

#include "app/ScenarioInternal.h"
#include "engine/content/Content.h"
#include "game/frame/EventManager.h"
#include "game/frame/InputData.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/QueryData.h"
#include "game/presentation/InteractionData.h"
#include "game/progression/TaskManagerNew.h"

// The table below is generated from the hub's one list of events, TW_HUB_EVENTS(X) with
// X(Type, member, raise method, parameters...): a new event there can be raised and checked here.

namespace tw::app {

namespace {

using game::Event;

// Turns event arguments into JSON and back, and lets events be recorded and raised by name. Each
// row of kEvents holds plain function pointers made from Recorder and Raiser, so the code after
// the table handles events of different signatures alike. Between StartEventRecording and
// StopEventRecording, Recorder appends each raise's arguments to the map in Recorded(), where
// EventArguments looks them up. RaiseEvent goes the other way: Find picks the row, and Raiser
// converts the JSON and calls the raise method.
template <class T>
concept Complete = requires { sizeof(T); };

// Keyed by raise method name, with one JSON array per raise in the order they happened.
std::map<std::string, std::vector<json>, std::less<>>& Recorded() {
  static std::map<std::string, std::vector<json>, std::less<>> m;
  return m;
}

// An argument as a check sees it: transforms by their object's path, enums by name, records as
// objects of their fields, data assets as {"asset": name}.
template <class T> json ArgToJson(const T& v) {
  using D = std::remove_cvref_t<T>;
  // These tests are made at compile time, so Codec is never instantiated for a type that is only
  // forward declared.
  if constexpr (std::is_same_v<D, Transform*>) {
    return v ? json(v->gameObject()->path()) : json(nullptr);
  } else if constexpr (!Complete<D>) {
    return nullptr;  // a record whose type is not built yet
  } else {
    WriteContext w{nullptr, true};
    return Codec<D>::Write(v, w);
  }
}

template <class T> const char* ArgLabel() {
  using D = std::remove_cvref_t<T>;
  // The order matters: bool also counts as an integral type and Transform* as a pointer, so both
  // must be tested before the general case.
  if constexpr (std::is_same_v<D, bool>) return "true/false";
  else if constexpr (std::is_integral_v<D>) return "whole number";
  else if constexpr (std::is_floating_point_v<D>) return "number";
  else if constexpr (std::is_enum_v<D>) return "enum member name";
  else if constexpr (std::is_same_v<D, std::string>) return "text";
  else if constexpr (std::is_same_v<D, Transform*>) return "object path or selector";
  else if constexpr (std::is_same_v<D, Vec3>) return "[x, y, z]";
  else if constexpr (std::is_pointer_v<D>) return "{\"asset\": name}";
  else return "record object";
}

template <class D> void ArgFromJson(const json& j, D& out, World& w, ReadContext& ctx) {
  if constexpr (std::is_same_v<D, Transform*>) {
    // JSON null is a valid argument and leaves the pointer null.
    out = nullptr;
    if (j.is_null()) return;
    const json* path = j.is_string() ? &j : (j.is_object() && j.contains("object") ? &j["object"] : nullptr);
    // The next line dereferences path, so this relies on Fail not returning.
    if (!path || !path->is_string()) ctx.Fail("an object path, a selector, {\"object\": path} or null", j);
    out = &FindObject(w, path->get<std::string>(), "raise")->transform();
  } else {
    Codec<D>::Read(j, out, ctx);
  }
}

template <auto* Ev, class E = std::remove_cvref_t<decltype(*Ev)>> struct Recorder;
template <auto* Ev, class... A> struct Recorder<Ev, Event<A...>> {
  static constexpr int arity = sizeof...(A);
  // The key is the event's own name(), while EventArguments searches by the table's raise name, so
  // the two must agree for recorded arguments to be found.
  static void Record(A... a) { Recorded()[Ev->name()].push_back(json::array({ArgToJson(a)...})); }
  static void On() { Ev->Subscribe(&Record); }
  static void Off() { Ev->Unsubscribe(&Record); }
};

template <auto Fn, class F = decltype(Fn)> struct Raiser;
// Matches a pointer to a free or static function returning void, and deduces the parameter types
// from it.
template <auto Fn, class... A> struct Raiser<Fn, void (*)(A...)> {
  static void Raise(World& w, const json& args, const std::string& name) {
    // One incomplete parameter type is enough to select the throwing branch, because the tuple and
    // the codecs below need complete types. With no parameters the fold is false and the normal
    // branch is compiled.
    if constexpr ((!Complete<std::remove_cvref_t<A>> || ...)) {
      throw StepError{"raise " + name + ": its record type is not part of the game yet"};
    } else {
      // The count must match exactly: [5] for an event taking an int and a Transform* reports 2
      // expected arguments, with the labels "whole number, object path or selector".
      if (!args.is_array() || args.size() != sizeof...(A)) {
        std::string labels;
        ((labels += (labels.empty() ? "" : ", ") + std::string(ArgLabel<A>())), ...);
        throw StepError{"raise " + name + ": expected " + std::to_string(sizeof...(A)) + " argument(s)" +
                        (labels.empty() ? "" : " (" + labels + ")") + ", got " + Show(args)};
      }
      // References and const are stripped so that the tuple owns each value, and a parameter taken
      // by const reference has something to bind to during the call.
      std::tuple<std::remove_cvref_t<A>...> values{};
      ReadContext ctx;
      ctx.file = "raise " + name;
      ctx.resolver = ContentDB::Current();
      try {
        // The comma fold reads arguments from left to right, so an error names the first bad one,
        // counted from 0.
        [&]<size_t... I>(std::index_sequence<I...>) {
          (
              [&] {
                ReadContext::Scope s(ctx, "argument " + std::to_string(I));
                ArgFromJson(args[I], std::get<I>(values), w, ctx);
              }(),
              ...);
        }(std::index_sequence_for<A...>{});
      } catch (const ContentError& e) {
        throw StepError{e.what()};
      }
      // Object references inside the arguments are bound here, after reading and before the call,
      // so a failed binding stops the raise.
      for (auto& fx : ctx.fixups) {
        std::string e = fx.bind(FindObject(w, fx.objectPath, "raise"));
        if (!e.empty()) throw StepError{"raise " + name + ": " + fx.where + ": " + e};
      }
      std::apply(Fn, values);
    }
  }
};

struct EventInfo {
  const char* raise;  // the raise method: the name scenarios use, and raise counts are kept under
  const char* field;  // the event object, also accepted
  const char* owner;
  int arity;
  void (*on)();
  void (*off)();
  void (*fire)(World&, const json&, const std::string&);
};

// The names come from the # operator and so live as long as the program. The macro ends with a
// comma, which is why the table rows have none.
#define TW_EVENT_INFO(owner, field, raise)                                                                 \
  EventInfo{#raise, #field, #owner, Recorder<&game::owner::field>::arity, &Recorder<&game::owner::field>::On, \
            &Recorder<&game::owner::field>::Off, &Raiser<&game::owner::raise>::Raise},
// The type and parameter list are dropped because Recorder and Raiser deduce them from the members
// themselves.
#define TW_HUB_EVENT_INFO(Type, field, raise, ...) TW_EVENT_INFO(EventManager, field, raise)

const EventInfo kEvents[] = {
    TW_HUB_EVENTS(TW_HUB_EVENT_INFO)
    TW_EVENT_INFO(InteractionEvent, OnInteractionPlayAction, InteractionPlayAction)
    TW_EVENT_INFO(TaskActions, OnNextTaskSpawnAction, NextTaskSpawnAction)
    TW_EVENT_INFO(CustomeViewActions, OnCustomeViewAction, CustomeViewAction)
};

// Accepts the raise name or the field name, alone or after the owner: NextTaskSpawnAction and
// TaskActions.OnNextTaskSpawnAction find the same row. The first matching row wins, so a name
// shared by two owners needs the prefix to reach the later one.
const EventInfo* Find(std::string_view name) {
  for (const EventInfo& e : kEvents) {
    if (name == e.raise || name == e.field) return &e;
    std::string owner = std::string(e.owner) + ".";
    if (name.substr(0, owner.size()) == owner) {
      std::string_view rest = name.substr(owner.size());
      if (rest == e.raise || rest == e.field) return &e;
    }
  }
  return nullptr;
}

// Guards against subscribing the handlers twice or removing them when they were not added.
bool recording = false;

}  // namespace

void StartEventRecording() {
  if (recording) return;
  recording = true;
  Recorded().clear();
  for (const EventInfo& e : kEvents) e.on();
}

void StopEventRecording() {
  if (!recording) return;
  recording = false;
  for (const EventInfo& e : kEvents) e.off();
  Recorded().clear();
}

void ClearEventArguments() { Recorded().clear(); }

bool KnownEvent(const std::string& name) { return Find(name) != nullptr; }

// An unknown name comes back unchanged, so ReadPath can still look it up among the event counts.
std::string CanonicalEventName(const std::string& name) {
  const EventInfo* e = Find(name);
  return e ? e->raise : name;
}

// Gives 0 for an unknown name as well as for an event without parameters; KnownEvent tells them
// apart.
int EventArity(const std::string& name) {
  const EventInfo* e = Find(name);
  return e ? e->arity : 0;
}

// The reference points into the shared map, so a caller must not keep it across a clear or a stop.
const std::vector<json>& EventArguments(const std::string& name) {
  static const std::vector<json> none;
  const EventInfo* e = Find(name);
  if (!e) return none;
  auto it = Recorded().find(e->raise);
  return it == Recorded().end() ? none : it->second;
}

void RaiseEvent(World& w, const std::string& name, const json& args) {
  const EventInfo* e = Find(name);
  if (!e) throw StepError{"raise: no event named '" + name + "' (events are named by their raise method, e.g. AddCoinAction)"};
  // Null stands for no arguments. The raise name is passed on, so messages use it whichever
  // spelling the scenario had.
  e->fire(w, args.is_null() ? json::array() : args, e->raise);
}

}  // namespace tw::app
