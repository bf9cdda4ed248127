/*
 * Moves values between JSON and typed fields, for whole files and for single fields of live
 * components. Text is checked for size and nesting before it is parsed; the codecs then fill
 * fields while a ReadContext tracks the JSON path, so that a failure throws a ContentError saying
 * where it happened. Asset and template names are resolved as they are read, but object paths are
 * only queued as fix-ups, to be bound once the objects exist and while the fields are still at the
 * same address. The live helpers at the end run a component's Reflect with a Fields object that
 * acts only on the one name it looks for.
 */
#include "engine/content/Fields.h"

#include <algorithm>
#include <cstdio>

#include "engine/content/Asset.h"
#include "engine/content/Content.h"

namespace tw {

// Names are joined with dots and index segments attach directly: "shelf", "[2]", "count" give
// "shelf[2].count".
std::string ReadContext::Where() const {
  std::string p;
  for (auto& s : path) {
    if (!p.empty() && s.front() != '[') p += '.';
    p += s;
  }
  return p.empty() ? "(top)" : p;
}

namespace {

// The start of j's text, at most `budget` characters, never deeper than the parse limit: a value
// built in code may nest without bound, and a huge one is not worth printing whole.
void BriefDump(const Json& j, std::string& out, size_t budget, int depth) {
  // The size is tested before each append, so the last piece can run past the budget; DescribeJson
  // trims the result.
  if (out.size() >= budget) return;
  if (depth > kJsonMaxDepth) {
    out += "...";
    return;
  }
  if (j.is_array()) {
    out += '[';
    bool first = true;
    for (auto& e : j) {
      if (out.size() >= budget) return;
      if (!first) out += ',';
      first = false;
      BriefDump(e, out, budget, depth + 1);
    }
    out += ']';
  } else if (j.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (out.size() >= budget) return;
      if (!first) out += ',';
      first = false;
      out += Json(it.key()).dump();
      out += ':';
      BriefDump(it.value(), out, budget, depth + 1);
    }
    out += '}';
  } else if (j.is_string() && j.get_ref<const std::string&>().size() > budget) {
    out += Json(j.get_ref<const std::string&>().substr(0, budget)).dump();
  } else {
    // With the replace handler, invalid UTF-8 prints as replacement characters; the default
    // handler would throw while an error is being described.
    out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// Line and column of byte `at` in `text`.
std::string LineColumn(std::string_view text, size_t at) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// Where brackets first nest deeper than the limit (strings and, if allowed, comments skipped);
// npos when they never do. Anything malformed is left for the parser to report.
size_t TooDeepAt(std::string_view t, bool comments) {
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    char ch = t[i];
    if (ch == '"') {
      // Brackets inside a string do not count. A backslash skips the byte after it, so an escaped
      // quote does not end the string.
      for (++i; i < t.size() && t[i] != '"'; ++i)
        if (t[i] == '\\') ++i;
    } else if (comments && ch == '/' && i + 1 < t.size() && t[i + 1] == '/') {
      while (i < t.size() && t[i] != '\n') ++i;
    } else if (comments && ch == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      size_t end = t.find("*/", i + 2);
      i = end == std::string_view::npos ? t.size() : end + 1;
    } else if (ch == '[' || ch == '{') {
      if (++depth > kJsonMaxDepth) return i;
    } else if (ch == ']' || ch == '}') {
      // A stray closing bracket takes the depth below zero and lets more openings through, but the
      // parser stops at that bracket before it reaches them.
      --depth;
    }
  }
  return std::string_view::npos;
}

}  // namespace

// Text refused for size or depth leaves `out` as it was, while a failed parse sets it to null. The
// size test comes first, which also bounds the nesting scan.
bool ParseJson(std::string_view text, Json& out, std::string& problem, bool comments) {
  if (text.size() > kJsonMaxBytes) {
    problem = "the text is " + std::to_string(text.size()) + " bytes, more than the " + std::to_string(kJsonMaxBytes) +
              " a JSON text may have";
    return false;
  }
  if (size_t at = TooDeepAt(text, comments); at != std::string_view::npos) {
    problem = LineColumn(text, at) + ": lists and objects nest more than " + std::to_string(kJsonMaxDepth) + " deep";
    return false;
  }
  try {
    out = Json::parse(text, nullptr, /*allow_exceptions=*/true, comments);
    return true;
  } catch (const Json::parse_error& e) {
    // The parser counts bytes from 1 and LineColumn from 0. A byte of 0 means no position and must
    // not wrap around when 1 is taken off.
    problem = LineColumn(text, e.byte ? e.byte - 1 : 0) + ": not valid JSON (" + e.what() + ")";
  } catch (const Json::exception& e) {
    // A number beyond a double's range ("1e999"): the parser names the number, so find it.
    std::string what = e.what();
    // The number stands between the first two quotes of the message: for '1e999', q2 - q - 1 is 5
    // characters. Without such quotes the whole message is reported and no position is given.
    size_t q = what.find('\'');
    size_t q2 = q == std::string::npos ? q : what.find('\'', q + 1);
    std::string token = q2 == std::string::npos ? "" : what.substr(q + 1, q2 - q - 1);
    size_t at = token.empty() ? std::string_view::npos : text.find(token);
    problem = (at == std::string_view::npos ? "" : LineColumn(text, at) + ": ") + "expected a number within the range of a double, got " +
              (token.empty() ? what : token);
  }
  out = Json();
  return false;
}

std::string DescribeJson(const Json& j) {
  std::string text;
  BriefDump(j, text, 60, 0);
  // Text of 80 characters becomes 57 plus three dots, so the excerpt is never longer than 60.
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  const char* kind = "a value";
  switch (j.type()) {
    case Json::value_t::null: kind = "null"; break;
    case Json::value_t::boolean: kind = "a boolean"; break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: kind = "a whole number"; break;
    case Json::value_t::number_float: kind = "a number"; break;
    case Json::value_t::string: kind = "a string"; break;
    case Json::value_t::array: kind = "a list"; break;
    case Json::value_t::object: kind = "an object"; break;
    default: break;
  }
  return std::string(kind) + " " + text;
}

// This never returns, and the codecs rely on that: the code after a failed check uses the value
// without testing it again.
void ReadContext::Fail(const std::string& expected, const Json& got) const {
  throw ContentError(file + ": " + Where() + ": expected " + expected + ", got " + DescribeJson(got));
}

void ReadContext::FailText(const std::string& message) const {
  throw ContentError(file + ": " + Where() + ": " + message);
}

// Reflect must have run on this object first, because that is what fills seen_ with the names the
// type declares.
void Fields::CheckUnknown(std::string_view typeName, std::initializer_list<std::string_view> reserved) const {
  if (mode_ != Mode::Read || !in_->is_object()) return;
  for (auto it = in_->begin(); it != in_->end(); ++it) {
    const std::string& key = it.key();
    if (std::find(reserved.begin(), reserved.end(), key) != reserved.end()) continue;
    bool known = std::any_of(seen_.begin(), seen_.end(), [&](const char* n) { return key == n; });
    if (known) continue;
    std::string names;
    for (const char* n : seen_) names += (names.empty() ? "" : ", ") + std::string(n);
    // The key joins the path so that Where() points at the unknown field itself. The scope removes
    // it again even when FailText throws.
    ReadContext::Scope s(*rctx_, key);
    std::string what = "unknown field '" + key + "' of " + std::string(typeName) +
                       (names.empty() ? " (it has no fields)" : " (known: " + names + ")");
    // With a list to note them in, every unknown key is recorded and the loop goes on; without
    // one, the first unknown key ends the read.
    if (rctx_->unknownFields) {
      rctx_->unknownFields->push_back(rctx_->file + ": " + rctx_->Where() + ": " + what);
      continue;
    }
    rctx_->FailText(what);
  }
}

// ------------------------------------------------------------------ colour

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The colour is assigned only after all its channels have passed, so a failed read leaves `v`
// unchanged.
void Codec<Color>::Read(const Json& j, Color& v, ReadContext& c) {
  const char* expected = "a colour (\"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a] in 0..1)";
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float ch[4] = {1, 1, 1, 1};
      // Each step takes one pair of digits. "#ff8000" runs with i = 0, 2, 4 and gives 255, 128 and
      // 0 over 255, about 1, 0.502 and 0; alpha keeps its default of 1.
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) c.Fail(expected, j);
        ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      v = Color(ch[0], ch[1], ch[2], ch[3]);
      return;
    }
    c.Fail(expected, j);
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!NumberFits<float>(j[i])) c.Fail(expected, j);
      ch[i] = static_cast<float>(j[i].get<double>());
    }
    v = Color(ch[0], ch[1], ch[2], ch[3]);
    return;
  }
  c.Fail(expected, j);
}

Json Codec<Color>::Write(const Color& v, WriteContext&) {
  auto b = [](float f) { return static_cast<int>(std::lround(Clamp01(f) * 255.0f)); };
  char buf[16];
  // Alpha of 0.999 times 255 is 254.7, which rounds to ff anyway, so dropping it loses nothing:
  // the short form reads back with alpha 1.
  if (v.a >= 0.999f)
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", b(v.r), b(v.g), b(v.b));
  else
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", b(v.r), b(v.g), b(v.b), b(v.a));
  return buf;
}

// ------------------------------------------------------------------ references

void ReadObjectReference(const Json& j, ReadContext& c, std::function<std::string(GameObject*)> bind) {
  if (j.is_null()) return;
  const char* expected = "an object reference {\"object\": \"Path/To/Object\"} or null";
  if (!j.is_object()) c.Fail(expected, j);
  auto it = j.find("object");
  if (it == j.end() || !it->is_string()) c.Fail(expected, j);
  for (auto k = j.begin(); k != j.end(); ++k)
    if (k.key() != "object") c.Fail(expected, j);
  // The location and file are stored now because the path will have been unwound by the time the
  // fix-up runs.
  c.fixups.push_back({c.Where(), it->get<std::string>(), c.base, std::move(bind), c.file});
}

// Climbs from the target towards the root, collecting objects until it meets the base, then joins
// the names in reverse. With base Hero and target Hand under Arm under Hero, the chain is Hand,
// Arm and the result "Arm/Hand". The target must not be null.
std::string ObjectPathFor(const GameObject* target, const GameObject* base) {
  if (base) {
    if (target == base) return ".";
    std::vector<const GameObject*> chain;
    for (const GameObject* g = target; g; g = g->parent()) {
      if (g == base) {
        std::string p;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) p += (p.empty() ? "" : "/") + (*it)->name;
        return p;
      }
      chain.push_back(g);
    }
    return "/" + target->path();  // outside the subtree: absolute
  }
  return target->path();
}

Json WriteObjectReference(const GameObject* target, const WriteContext& w) {
  // The inner braces form a pair that starts with a string, which the JSON library turns into an
  // object with one key, not a list.
  return Json{{"object", ObjectPathFor(target, w.base)}};
}

Asset* ReadAssetReference(const Json& j, ReadContext& c) {
  if (j.is_null()) return nullptr;
  const char* expected = "an asset reference {\"asset\": \"Name\"} or null";
  // The order matters: indexing a const object by a key it lacks is undefined, so contains() must
  // come before j["asset"]. The size test refuses extra keys.
  if (!j.is_object() || j.size() != 1 || !j.contains("asset") || !j["asset"].is_string()) c.Fail(expected, j);
  std::string name = j["asset"].get<std::string>();
  // Without a resolver, every name counts as not found. A null result therefore always means the
  // JSON itself was null.
  Asset* a = c.resolver ? c.resolver->FindAsset(name) : nullptr;
  if (!a) c.FailText("dangling reference: no asset named '" + name + "'");
  return a;
}

Json WriteAssetReference(const Asset* a) {
  if (!a) return nullptr;
  return Json{{"asset", a->name}};
}

const std::string& TemplateRef::name() const {
  // The function returns a reference, so the empty name must outlive the call.
  static const std::string empty;
  return ptr ? ptr->name : empty;
}

void Codec<TemplateRef>::Read(const Json& j, TemplateRef& v, ReadContext& c) {
  // Cleared before any check, so a failed read leaves no reference to the previous template.
  v.ptr = nullptr;
  if (j.is_null()) return;
  const char* expected = "a template reference {\"template\": \"Name\"} or null";
  if (!j.is_object() || j.size() != 1 || !j.contains("template") || !j["template"].is_string())
    c.Fail(expected, j);
  std::string name = j["template"].get<std::string>();
  v.ptr = c.resolver ? c.resolver->FindTemplate(name) : nullptr;
  if (!v.ptr) c.FailText("dangling reference: no template named '" + name + "'");
}

Json Codec<TemplateRef>::Write(const TemplateRef& v, WriteContext&) {
  if (!v.ptr) return nullptr;
  return Json{{"template", v.ptr->name}};
}

// ------------------------------------------------------------------ live access

void SplitFieldPath(std::string_view path, std::string_view& head, std::string_view& rest) {
  size_t cut = path.find_first_of(".[");
  head = path.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view{} : path.substr(cut);
}

// "[2].count" yields index 2 and leaves ".count"; the next call yields the name "count" and leaves
// nothing. On failure `rest` is not advanced.
bool TakeFieldPathStep(std::string_view& rest, FieldPathStep& step, std::string& problem) {
  step = FieldPathStep{};
  if (rest.empty()) {
    problem = "expected a '.name' or '[index]' step, got the end of the path";
    return false;
  }
  if (rest.front() == '.') {
    std::string_view after = rest.substr(1);
    size_t n = after.find_first_of(".[");
    step.name = std::string(after.substr(0, n));
    if (step.name.empty() || step.name.find(']') != std::string::npos) {
      problem = "expected a field name after '.' in '" + std::string(rest) + "'";
      return false;
    }
    rest = n == std::string_view::npos ? std::string_view{} : after.substr(n);
    return true;
  }
  if (rest.front() == '[') {
    size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      problem = "missing ']' in '" + std::string(rest) + "'";
      return false;
    }
    std::string_view digits = rest.substr(1, close - 1);
    // At most nine digits: every index fits, and no conversion can overflow.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      problem = "expected an index of 0 to 999999999 in '" + std::string(rest.substr(0, close + 1)) + "'";
      return false;
    }
    for (char d : digits) step.index = step.index * 10 + static_cast<size_t>(d - '0');
    step.isIndex = true;
    rest.remove_prefix(close + 1);
    return true;
  }
  problem = "expected '.' or '[' before '" + std::string(rest) + "'";
  return false;
}

// Takes the value by copy so that parts can be moved out of it on the way down. Steps are checked
// only when reached, so a missing part hides a malformed step behind it. `out` is set only on
// success.
bool DescendFieldPath(Json value, std::string_view rest, Json& out, const std::function<bool(Json&)>& follow,
                      std::string* problem) {
  std::string why;
  while (!rest.empty()) {
    FieldPathStep step;
    if (!TakeFieldPathStep(rest, step, why)) {
      if (problem) *problem = why;
      return false;
    }
    Json next;
    if (step.isIndex) {
      if (!value.is_array() || step.index >= value.size()) return false;
      next = std::move(value[step.index]);
    } else {
      // Runs before a name step only, so a reference at the very end of the path is returned as
      // the reference, not as what it refers to.
      if (follow && !follow(value)) return false;
      auto it = value.is_object() ? value.find(step.name) : value.end();
      if (!value.is_object() || it == value.end()) return false;
      next = std::move(*it);
    }
    value = std::move(next);
  }
  out = std::move(value);
  return true;
}

// The whole field is converted to JSON first and then narrowed, so "shelf[2].count" writes out all
// of shelf. No `follow` is passed, so a path cannot lead through a reference into another object.
bool ReadField(Component& c, std::string_view path, Json& out, const WriteContext* wctx, std::string* problem) {
  std::string_view head, rest;
  SplitFieldPath(path, head, rest);
  Json value;
  Fields f = Fields::Finder(head, &value, nullptr, nullptr, wctx);
  c.Reflect(f);
  if (!f.found()) return false;
  return DescendFieldPath(std::move(value), rest, out, {}, problem);
}

// The name is matched whole, with no path steps: "shelf[2]" does not find the field "shelf". A
// failed write may already have changed the field, since an object reference is cleared before its
// path is looked up.
bool WriteField(Component& c, std::string_view name, const Json& value, std::string* error) {
  ReadContext ctx;
  ctx.file = std::string(c.TypeName());
  ctx.resolver = ContentDB::Current();
  Fields f = Fields::Finder(name, nullptr, &value, &ctx);
  try {
    c.Reflect(f);
    // The component is already in its world, so object references are bound at once instead of
    // after a load.
    for (auto& fx : ctx.fixups) {
      GameObject* g = c.world().Find(fx.objectPath);
      // This must come before the bind call, because the binders use the object without testing
      // for null.
      if (!g) throw ContentError("no object at '" + fx.objectPath + "'");
      std::string e = fx.bind(g);
      if (!e.empty()) throw ContentError(e);
    }
  } catch (const ContentError& e) {
    if (error) *error = e.what();
    return false;
  }
  if (!f.found() && error) *error = "no field '" + std::string(name) + "' on " + c.TypeName();
  return f.found();
}

// The returned call holds a plain pointer to the object it was bound to, so it must not be used
// after that object is gone. Arguments are checked when it is called, and a mismatch throws a
// ContentError then.
MethodCall FindMethod(Component& c, std::string_view name) {
  Fields f = Fields::MethodFinder(name);
  c.Reflect(f);
  return f.takeMethod();
}

}  // namespace tw
