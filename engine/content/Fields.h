#pragma once
// The reflection table. Every component, data asset and saved record declares its fields once:
//
//   void Reflect(Fields& f) override {
//     f("colour", colour)("hitCount", hitCount);
//     f.Method("Jump", this, &Hero::Jump);
//   }
//
// The same table reads content files, writes and reads saved JSON records, lets the scenario
// runner read fields by name and binds methods by name (animation events, UI buttons).
#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace tw {

using Json = nlohmann::json;

// A content or data error: names the file, the JSON path and what was expected.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every JSON text the game reads (content, scenarios, saved lists) is held to these: deeper or
// bigger input is refused before it is parsed, so nothing recursive can run out of stack on it.
inline constexpr int kJsonMaxDepth = 64;
inline constexpr size_t kJsonMaxBytes = size_t{16} << 20;

// Parses `text` into `out`. False with `problem` when it is too big, nests deeper than
// kJsonMaxDepth, or is not JSON (with the line and column, and a number beyond a double's range
// named); never throws. `comments` allows // and /* */ comments (content files).
bool ParseJson(std::string_view text, Json& out, std::string& problem, bool comments = false);

class Asset;
struct Template;
class Fields;

// Name tables of enumerations. Specialise for each enum:
//   template <> struct EnumNames<Fruit> { static std::span<const EnumEntry<Fruit>> entries(); };
template <class E> struct EnumEntry {
  E value;
  const char* name;
};
template <class E> struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::entries(); };

template <NamedEnum E> const char* EnumToString(E v) {
  for (auto& e : EnumNames<E>::entries())
    if (e.value == v) return e.name;
  return "";
}
template <NamedEnum E> bool EnumFromString(std::string_view s, E& out) {
  for (auto& e : EnumNames<E>::entries())
    if (s == e.name) {
      out = e.value;
      return true;
    }
  return false;
}

// Resolves names met while reading: assets and templates at once, object paths later.
class ReferenceResolver {
 public:
  virtual ~ReferenceResolver() = default;
  virtual Asset* FindAsset(std::string_view name) = 0;
  virtual const Template* FindTemplate(std::string_view name) = 0;
};

// "[3]": a list element in a JSON path. Built by appending: GCC 12 warns falsely on "[" + ... .
inline std::string IndexSegment(size_t i) {
  std::string s(1, '[');
  s += std::to_string(i);
  s += ']';
  return s;
}

struct ReadContext {
  std::string file;
  std::vector<std::string> path;
  ReferenceResolver* resolver = nullptr;
  // The root that relative object paths start from (a template's root); null: the scene.
  GameObject* base = nullptr;

  struct ObjectFixup {
    std::string where;       // for the error message
    std::string objectPath;  // as written
    GameObject* base;
    std::function<std::string(GameObject*)> bind;  // returns an error text, or empty
    std::string file;                               // the file it was written in
  };
  std::vector<ObjectFixup> fixups;
  // Set: a field a record does not know is noted here instead of being an error (saved lists
  // written by a later version still load).
  std::vector<std::string>* unknownFields = nullptr;

  std::string Where() const;
  [[noreturn]] void Fail(const std::string& expected, const Json& got) const;
  [[noreturn]] void FailText(const std::string& message) const;

  struct Scope {
    ReadContext& c;
    Scope(ReadContext& ctx, std::string seg) : c(ctx) { c.path.push_back(std::move(seg)); }
    ~Scope() { c.path.pop_back(); }
  };
};

struct WriteContext {
  // Object references inside this subtree are written relative to it; others absolute.
  const GameObject* base = nullptr;
  // Numbers as they are, NaN and infinities included (the scenario runner's reads); otherwise
  // rounded to short decimals, non-finite values written as 0.
  bool exact = false;
};

std::string DescribeJson(const Json& j);
std::string ObjectPathFor(const GameObject* target, const GameObject* base);

template <class T, class Enable = void> struct Codec;  // Read / Write / Describe per type

template <class T>
concept Reflectable = requires(T& t, Fields& f) { t.Reflect(f); };

template <class T>
concept AssetPointer = std::is_pointer_v<T> && std::is_base_of_v<Asset, std::remove_cv_t<std::remove_pointer_t<T>>>;

using MethodCall = std::function<void(const Json& args)>;

class Fields {
 public:
  enum class Mode { Read, Write, Find, Method, List };

  // Reading from `in` into the fields.
  static Fields Reader(const Json& in, ReadContext& ctx) {
    Fields f(Mode::Read);
    f.in_ = &in;
    f.rctx_ = &ctx;
    return f;
  }
  static Fields Writer(Json& out, const WriteContext& ctx) {
    Fields f(Mode::Write);
    f.out_ = &out;
    f.wctx_ = &ctx;
    return f;
  }
  // Finds one field by name: writes it into `out` (if set) or reads it from `in`.
  static Fields Finder(std::string_view name, Json* out, const Json* in, ReadContext* ctx,
                       const WriteContext* wctx = nullptr) {
    Fields f(Mode::Find);
    f.wctx_ = wctx;
    f.target_ = name;
    f.out_ = out;
    f.in_ = in;
    f.rctx_ = ctx;
    return f;
  }
  static Fields MethodFinder(std::string_view name) {
    Fields f(Mode::Method);
    f.target_ = name;
    return f;
  }
  static Fields Lister() { return Fields(Mode::List); }

  template <class T> Fields& operator()(const char* name, T& value) {
    switch (mode_) {
      case Mode::Read:
        seen_.push_back(name);
        if (auto it = in_->find(name); it != in_->end()) {
          ReadContext::Scope s(*rctx_, name);
          Codec<T>::Read(*it, value, *rctx_);
        }
        break;
      case Mode::Write: {
        WriteContext w = *wctx_;
        (*out_)[name] = Codec<T>::Write(value, w);
        break;
      }
      case Mode::Find:
        if (target_ == name) {
          found_ = true;
          if (out_) {
            WriteContext w = wctx_ ? *wctx_ : WriteContext{};
            *out_ = Codec<T>::Write(value, w);
          }
          if (in_ && rctx_) {
            ReadContext::Scope s(*rctx_, name);
            Codec<T>::Read(*in_, value, *rctx_);
          }
        }
        break;
      case Mode::List: seen_.push_back(name); break;
      case Mode::Method: break;
    }
    return *this;
  }

  // Binds a method by name. Arguments come as a JSON array and are converted by type.
  template <class C, class R, class... A> Fields& Method(const char* name, C* self, R (C::*fn)(A...)) {
    if (mode_ == Mode::List) methods_.push_back(name);
    if (mode_ != Mode::Method || target_ != name) return *this;
    found_ = true;
    method_ = [self, fn](const Json& args) {
      ReadContext ctx;
      ctx.file = "call";
      Invoke<C, R, A...>(self, fn, args, ctx, std::index_sequence_for<A...>{});
    };
    return *this;
  }

  bool found() const { return found_; }
  MethodCall takeMethod() { return std::move(method_); }
  const std::vector<const char*>& seen() const { return seen_; }
  const std::vector<const char*>& methods() const { return methods_; }
  Mode mode() const { return mode_; }

  // After a Read: fails on a key that no field claimed (a typo must not pass silently).
  void CheckUnknown(std::string_view typeName, std::initializer_list<std::string_view> reserved = {}) const;

 private:
  explicit Fields(Mode m) : mode_(m) {}

  template <class C, class R, class... A, size_t... I>
  static void Invoke(C* self, R (C::*fn)(A...), const Json& args, ReadContext& ctx, std::index_sequence<I...>) {
    if (!args.is_array() || args.size() != sizeof...(A))
      ctx.FailText("expected " + std::to_string(sizeof...(A)) + " argument(s), got " + DescribeJson(args));
    std::tuple<std::decay_t<A>...> values{};
    (Codec<std::decay_t<A>>::Read(args[I], std::get<I>(values), ctx), ...);
    (self->*fn)(std::get<I>(values)...);
  }

  Mode mode_;
  const Json* in_ = nullptr;
  Json* out_ = nullptr;
  ReadContext* rctx_ = nullptr;
  const WriteContext* wctx_ = nullptr;
  std::string_view target_;
  bool found_ = false;
  MethodCall method_;
  std::vector<const char*> seen_;
  std::vector<const char*> methods_;
};

// ------------------------------------------------------------------ codecs

template <> struct Codec<bool> {
  static void Read(const Json& j, bool& v, ReadContext& c) {
    if (!j.is_boolean()) c.Fail("true or false", j);
    v = j.get<bool>();
  }
  static Json Write(const bool& v, WriteContext&) { return v; }
};

// A whole number that `T` holds exactly: checked before any conversion.
template <class T> bool WholeNumberFits(const Json& j, T& v) {
  using L = std::numeric_limits<T>;
  if (j.is_number_unsigned()) {
    uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(L::max())) return false;
    v = static_cast<T>(u);
    return true;
  }
  if (j.is_number_integer()) {
    int64_t i = j.get<int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      if (i < 0 || static_cast<uint64_t>(i) > static_cast<uint64_t>(L::max())) return false;
    } else {
      if (i < static_cast<int64_t>(L::min()) || i > static_cast<int64_t>(L::max())) return false;
    }
    v = static_cast<T>(i);
    return true;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // L::max() + 1 is a power of two, so exact as a double; the bounds hold before the cast.
    double hi = static_cast<double>(L::max() / 2 + 1) * 2.0;
    if (!std::isfinite(d) || std::floor(d) != d || d < static_cast<double>(L::min()) || d >= hi) return false;
    v = static_cast<T>(d);
    return true;
  }
  return false;
}

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(const Json& j, T& v, ReadContext& c) {
    if (WholeNumberFits(j, v)) return;
    if (!j.is_number()) c.Fail("a whole number", j);
    c.Fail("a whole number from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
               std::to_string(std::numeric_limits<T>::max()),
           j);
  }
  static Json Write(const T& v, WriteContext&) { return v; }
};

// A number that fits the field: finite and, for a float, within a float's range.
template <class T> bool NumberFits(const Json& j) {
  if (!j.is_number()) return false;
  double d = j.get<double>();
  return std::isfinite(d) && std::abs(d) <= static_cast<double>(std::numeric_limits<T>::max());
}

template <class T> struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Read(const Json& j, T& v, ReadContext& c) {
    if (!j.is_number()) c.Fail("a number", j);
    if (!NumberFits<T>(j)) c.Fail("a finite number within the range of a float", j);
    v = static_cast<T>(j.get<double>());
  }
  static Json Write(const T& v, WriteContext& w) {
    // Keep short decimal forms for authored-looking output.
    double d = static_cast<double>(v);
    if (w.exact) return d;
    if (std::isfinite(d)) return std::round(d * 1e6) / 1e6;
    return 0.0;
  }
};

template <> struct Codec<std::string> {
  static void Read(const Json& j, std::string& v, ReadContext& c) {
    if (!j.is_string()) c.Fail("a string", j);
    v = j.get<std::string>();
  }
  static Json Write(const std::string& v, WriteContext&) { return v; }
};

template <int N> struct VecCodec {
  template <class V> static void Read(const Json& j, V& v, ReadContext& c) {
    static const char* axes[] = {"x", "y", "z", "w"};
    const std::string expected = "a list of " + std::to_string(N) + " finite numbers";
    if (j.is_array() && j.size() == N) {
      for (int i = 0; i < N; ++i) {
        if (!NumberFits<float>(j[i])) c.Fail(expected, j);
        v[i] = static_cast<float>(j[i].get<double>());
      }
    } else if (j.is_object()) {
      for (int i = 0; i < N; ++i) {
        auto it = j.find(axes[i]);
        if (it == j.end()) continue;
        if (!NumberFits<float>(*it)) c.Fail(expected, j);
        v[i] = static_cast<float>(it->get<double>());
      }
    } else {
      c.Fail("a list of " + std::to_string(N) + " numbers", j);
    }
  }
  template <class V> static Json Write(const V& v) {
    Json a = Json::array();
    // Nothing non-finite is written: it would not read back.
    for (int i = 0; i < N; ++i) {
      double d = static_cast<double>(v[i]);
      a.push_back(std::isfinite(d) ? std::round(d * 1e5) / 1e5 : 0.0);
    }
    return a;
  }
};
template <> struct Codec<Vec2> {
  static void Read(const Json& j, Vec2& v, ReadContext& c) { VecCodec<2>::Read(j, v, c); }
  static Json Write(const Vec2& v, WriteContext&) { return VecCodec<2>::Write(v); }
};
template <> struct Codec<Vec3> {
  static void Read(const Json& j, Vec3& v, ReadContext& c) { VecCodec<3>::Read(j, v, c); }
  static Json Write(const Vec3& v, WriteContext&) { return VecCodec<3>::Write(v); }
};
template <> struct Codec<Vec4> {
  static void Read(const Json& j, Vec4& v, ReadContext& c) { VecCodec<4>::Read(j, v, c); }
  static Json Write(const Vec4& v, WriteContext&) { return VecCodec<4>::Write(v); }
};
// Rotations are authored as Euler angles in degrees.
template <> struct Codec<Quat> {
  static void Read(const Json& j, Quat& v, ReadContext& c) {
    Vec3 e(0);
    VecCodec<3>::Read(j, e, c);
    v = EulerDegrees(e);
  }
  static Json Write(const Quat& v, WriteContext&) { return VecCodec<3>::Write(ToEulerDegrees(v)); }
};
// Colours: "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1.
template <> struct Codec<Color> {
  static void Read(const Json& j, Color& v, ReadContext& c);
  static Json Write(const Color& v, WriteContext&);
};

template <NamedEnum E> struct Codec<E> {
  static void Read(const Json& j, E& v, ReadContext& c) {
    if (j.is_string() && EnumFromString(j.get<std::string>(), v)) return;
    if (j.is_number_integer()) {
      auto n = j.get<int64_t>();
      for (auto& e : EnumNames<E>::entries())
        if (static_cast<int64_t>(e.value) == n) {
          v = e.value;
          return;
        }
    }
    std::string names;
    for (auto& e : EnumNames<E>::entries()) names += (names.empty() ? "" : ", ") + std::string(e.name);
    c.Fail("one of " + names, j);
  }
  static Json Write(const E& v, WriteContext&) { return EnumToString(v); }
};

template <class T> struct Codec<std::vector<T>> {
  static void Read(const Json& j, std::vector<T>& v, ReadContext& c) {
    if (!j.is_array()) c.Fail("a list", j);
    v.clear();
    v.resize(j.size());  // sized first: element addresses stay put for reference fix-ups
    for (size_t i = 0; i < j.size(); ++i) {
      ReadContext::Scope s(c, IndexSegment(i));
      Codec<T>::Read(j[i], v[i], c);
    }
  }
  static Json Write(const std::vector<T>& v, WriteContext& w) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(Codec<T>::Write(e, w));
    return a;
  }
};
template <> struct Codec<std::vector<bool>> {
  static void Read(const Json& j, std::vector<bool>& v, ReadContext& c) {
    if (!j.is_array()) c.Fail("a list", j);
    v.assign(j.size(), false);
    for (size_t i = 0; i < j.size(); ++i) {
      ReadContext::Scope s(c, IndexSegment(i));
      bool b = false;
      Codec<bool>::Read(j[i], b, c);
      v[i] = b;
    }
  }
  static Json Write(const std::vector<bool>& v, WriteContext&) {
    Json a = Json::array();
    for (bool b : v) a.push_back(b);
    return a;
  }
};

template <class T, size_t N> struct Codec<std::array<T, N>> {
  static void Read(const Json& j, std::array<T, N>& v, ReadContext& c) {
    if (!j.is_array() || j.size() > N) c.Fail("a list of at most " + std::to_string(N), j);
    for (size_t i = 0; i < j.size(); ++i) {
      ReadContext::Scope s(c, IndexSegment(i));
      Codec<T>::Read(j[i], v[i], c);
    }
  }
  static Json Write(const std::array<T, N>& v, WriteContext& w) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(Codec<T>::Write(e, w));
    return a;
  }
};

// Records: plain structs with a Reflect method, written as objects of their fields.
template <class T>
  requires(Reflectable<T> && !std::is_base_of_v<Object, T>)
struct Codec<T> {
  static void Read(const Json& j, T& v, ReadContext& c) {
    if (!j.is_object()) c.Fail("an object", j);
    Fields f = Fields::Reader(j, c);
    v.Reflect(f);
    f.CheckUnknown("record");
  }
  static Json Write(const T& v, WriteContext& w) {
    Json o = Json::object();
    Fields f = Fields::Writer(o, w);
    const_cast<T&>(v).Reflect(f);
    return o;
  }
};

// References to scene objects and components: {"object": "Path/To/Object"}. Bound after the
// whole scene or template is built; a path that finds nothing is an error.
void ReadObjectReference(const Json& j, ReadContext& c, std::function<std::string(GameObject*)> bind);
Json WriteObjectReference(const GameObject* target, const WriteContext& w);

template <class T> struct Codec<ObjectRef<T>> {
  static void Read(const Json& j, ObjectRef<T>& v, ReadContext& c) {
    v.reset();
    ReadObjectReference(j, c, [&v](GameObject* g) -> std::string {
      if constexpr (std::is_same_v<T, GameObject>) {
        v.reset(g);
      } else {
        T* t = g->GetComponent<T>();
        if (!t) return std::string("object has no component of the expected type");
        v.reset(t);
      }
      return {};
    });
  }
  static Json Write(const ObjectRef<T>& v, WriteContext& w) {
    T* t = v.get();
    if (!t) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>)
      return WriteObjectReference(t, w);
    else
      return WriteObjectReference(static_cast<const Component*>(t)->gameObject(), w);
  }
};

// A transform in a record, written like an object reference; bound to that object's transform.
template <> struct Codec<Transform*> {
  static void Read(const Json& j, Transform*& v, ReadContext& c) {
    v = nullptr;
    ReadObjectReference(j, c, [&v](GameObject* g) -> std::string {
      v = &g->transform();
      return {};
    });
  }
  static Json Write(Transform* const& v, WriteContext& w) {
    return v ? WriteObjectReference(v->gameObject(), w) : Json(nullptr);
  }
};

// References to data assets: {"asset": "Name"}.
Asset* ReadAssetReference(const Json& j, ReadContext& c);
Json WriteAssetReference(const Asset* a);
template <AssetPointer P> struct Codec<P> {
  using A = std::remove_cv_t<std::remove_pointer_t<P>>;
  static void Read(const Json& j, P& v, ReadContext& c) {
    Asset* a = ReadAssetReference(j, c);
    if (!a) {
      v = nullptr;
      return;
    }
    auto* t = dynamic_cast<A*>(a);
    if (!t) c.Fail(std::string("an asset of type ") + A::kTypeName, j);
    v = t;
  }
  static Json Write(const P& v, WriteContext&) { return WriteAssetReference(v); }
};

// A reference to a template: {"template": "Name"}.
struct TemplateRef {
  const Template* ptr = nullptr;
  explicit operator bool() const { return ptr != nullptr; }
  const std::string& name() const;
};
template <> struct Codec<TemplateRef> {
  static void Read(const Json& j, TemplateRef& v, ReadContext& c);
  static Json Write(const TemplateRef& v, WriteContext&);
};

template <> struct Codec<Json> {
  static void Read(const Json& j, Json& v, ReadContext&) { v = j; }
  static Json Write(const Json& v, WriteContext&) { return v; }
};

// ------------------------------------------------------------------ helpers on live objects

// Field paths: a name, then ".name" and "[index]" steps into the value, "shelf[2].count".
// The path split at its first step: "shelf" and "[2].count".
void SplitFieldPath(std::string_view path, std::string_view& head, std::string_view& rest);

// One step off the front of `rest`. False with `problem` set when the step is malformed: an index
// that is not 0 to 999999999 in digits ("[abc]", "[-1]", "[]"), a missing ']', an empty name.
struct FieldPathStep {
  bool isIndex = false;
  std::string name;
  size_t index = 0;
};
bool TakeFieldPathStep(std::string_view& rest, FieldPathStep& step, std::string& problem);

// The part of `value` at `rest`. `follow` may replace the value before each ".name" step (a
// reference read as what it refers to); it returns false when that fails. False when a part is
// missing, or the path is malformed (then `problem`, when given, says how).
bool DescendFieldPath(Json value, std::string_view rest, Json& out,
                      const std::function<bool(Json&)>& follow = {}, std::string* problem = nullptr);

// The value of a field as JSON; false when the type has no such field or the path does not lead
// into it (`problem` is set when the path itself is malformed).
bool ReadField(Component& c, std::string_view path, Json& out, const WriteContext* wctx = nullptr,
               std::string* problem = nullptr);
bool WriteField(Component& c, std::string_view name, const Json& value, std::string* error = nullptr);
// A bound method by name; empty when there is none.
MethodCall FindMethod(Component& c, std::string_view name);

}  // namespace tw
