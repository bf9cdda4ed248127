/*
 * Checks the path from JSON text to live objects: assets, templates and scenes go into a
 * ContentDB, and LoadScene builds the scene in a World. Price, TestTable and Node are small
 * reflected types for the JSON to fill; their Reflect functions decide which keys are known. Some
 * tests add content from memory, where assets need FinishAssets before a scene uses them, while
 * others write a temporary folder and call Load. The error tests pair broken text with the
 * fragments its message must contain, so a change of wording or of reported path shows up here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/Content.h"
#include "engine/content/Registry.h"

using namespace tw;

namespace {

// The values have a gap, so an entry's position is not its value: gold is third in the list but
// has the value 4.
enum class Kind { wood = 0, stone = 1, gold = 4 };
}  // namespace

// A specialisation of a tw template has to be declared in a namespace that encloses tw, which the
// unnamed one does not, so that namespace is closed here and opened again below.
template <> struct tw::EnumNames<Kind> {
  static std::span<const EnumEntry<Kind>> entries() {
    // The array is static because the returned span does not own its entries. Their order is also
    // the order in which an error lists the allowed names.
    static const EnumEntry<Kind> e[] = {{Kind::wood, "wood"}, {Kind::stone, "stone"}, {Kind::gold, "gold"}};
    return e;
  }
};

namespace {

struct Price {
  Kind kind = Kind::wood;
  int amount = 0;
  // The quoted names are the JSON keys, and each call returns something callable, which allows the
  // chain.
  void Reflect(Fields& f) { f("kind", kind)("amount", amount); }
};

class TestTable : public Asset {
  TW_ASSET(TestTable)
 public:
  std::vector<Price> prices;
  // Refers to another asset without owning it, and may point back to the table itself.
  TestTable* next = nullptr;
  void Reflect(Fields& f) override { f("prices", prices)("next", next); }
  // Runs on values that were already read successfully, so it covers rules the types cannot
  // express; 0 is still allowed. The path is given relative to the asset, such as
  // prices[0].amount, and the message carries the file name in front of it.
  void Validate(ContentIssues& v) const override {
    for (size_t i = 0; i < prices.size(); ++i)
      if (prices[i].amount < 0) v.Error("prices[" + std::to_string(i) + "].amount", "expected a price of 0 or more");
  }
};
TW_REGISTER_ASSET(TestTable);

// Has a field for each kind of value the tests load: numbers, a colour, references to objects, an
// asset and a template.
class Node : public Behaviour {
  TW_COMPONENT(Node)
 public:
  int id = 0;
  float speed = 1;
  Color tint;
  ObjectRef<Transform> point;
  ObjectRef<Node> other;
  TestTable* table = nullptr;
  TemplateRef piece;
  // calls and lastArg are left out of Reflect, so they are not JSON fields; they only record what
  // Hit was given.
  int calls = 0;
  std::string lastArg;
  void Hit(std::string what) {
    ++calls;
    lastArg = what;
  }
  void Reflect(Fields& f) override {
    f("id", id)("speed", speed)("tint", tint)("point", point)("other", other)("table", table)("piece", piece);
    // Registers Hit under a name, so that FindMethod can return a call that takes its arguments as
    // a JSON array.
    f.Method("Hit", this, &Node::Hit);
  }
};
TW_REGISTER_COMPONENT(Node);

}  // namespace

static Json J(const char* text) { return Json::parse(text); }

// Loads the scene and returns the error message, or an empty string on success. The path is only a
// label for messages; no file is read. Needs a db without a scene "S", because a second one is
// refused, and that error from AddScene would not be caught here.
static std::string LoadError(ContentDB& db, World& w, const Json& scene) {
  db.AddScene("S", scene, "scenes/S.json");
  try {
    db.LoadScene(w, "S");
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}

TEST(Content, SceneWithTemplatesOverridesAndReferences) {
  World w;
  ContentDB db;
  // Prices names itself in next, so this reference can only be resolved to an asset that is still
  // being set up.
  db.AddAsset("Prices", J(R"({"type": "TestTable", "prices": [{"kind": "gold", "amount": 3}], "next": {"asset": "Prices"}})"));
  db.FinishAssets();
  db.AddTemplate("Piece", J(R"({"name": "Piece"})"));
  // "Top" is a child of the template itself, so each copy of the tree must find its own Top and
  // not one shared object.
  db.AddTemplate("Tree", J(R"({"name": "Tree", "components": [{"type": "Node", "point": {"object": "Top"},
      "piece": {"template": "Piece"}}], "children": [{"name": "Top", "position": [0, 2, 0]}]})"));
  // "set" changes fields of the template's components by component type, for this copy only. Spot
  // reaches T1 through its path from the scene root.
  db.AddScene("S", J(R"({"objects": [
      {"name": "Forest", "children": [
        {"template": "Tree", "name": "T1", "position": [5, 0, 0], "set": {"Node": {"id": 7, "tint": "#ff000080"}}},
        {"name": "Spot", "components": [{"type": "Node", "other": {"object": "Forest/T1"}, "table": {"asset": "Prices"}}]}
      ]}]})"));
  db.LoadScene(w, "S");
  Node* t1 = w.Find("Forest/T1")->GetComponent<Node>();
  EXPECT_EQ(t1->id, 7);
  EXPECT_FLOAT_EQ(t1->tint.r, 1.0f);
  // The last two digits of "#ff000080" are the alpha: hex 80 is 128, so 128 / 255, about 0.502.
  EXPECT_NEAR(t1->tint.a, 128 / 255.0f, 1e-6);
  ASSERT_TRUE(t1->point);
  // Top sits 2 above its parent and T1 stands at x = 5, so Top's world position is (5, 2, 0).
  EXPECT_NEAR(t1->point->position().y, 2, 1e-5);
  EXPECT_NEAR(t1->point->position().x, 5, 1e-5);
  EXPECT_EQ(t1->piece.name(), "Piece");
  Node* spot = w.Find("Forest/Spot")->GetComponent<Node>();
  EXPECT_EQ(spot->other.get(), t1);
  ASSERT_NE(spot->table, nullptr);
  EXPECT_EQ(spot->table->prices[0].kind, Kind::gold);
  EXPECT_EQ(spot->table->next, spot->table);

  // Copies of templates and of live objects.
  GameObject* copy = Instantiate(t1->piece, Vec3(1, 2, 3), Quat(1, 0, 0, 0));
  EXPECT_EQ(copy->templateName, "Piece");
  EXPECT_NEAR(copy->transform().position().z, 3, 1e-5);
  GameObject* clone = Instantiate(w.Find("Forest/T1"), Vec3(0, 0, 9), Quat(1, 0, 0, 0));
  Node* cn = clone->GetComponent<Node>();
  EXPECT_EQ(cn->id, 7);
  // The clone's reference must be set again, not just copied: a plain copy would still point at
  // the Top under T1.
  ASSERT_TRUE(cn->point);
  EXPECT_EQ(cn->point->gameObject()->parent(), clone);  // relative references follow the copy

  // Methods by name with constant arguments.
  auto call = FindMethod(*t1, "Hit");
  ASSERT_TRUE(call);
  // The array holds one element for each parameter of the method.
  call(Json::array({"axe"}));
  EXPECT_EQ(t1->lastArg, "axe");
  Json v;
  EXPECT_TRUE(ReadField(*t1, "id", v));
  EXPECT_EQ(v, 7);
  std::string problem;
  EXPECT_FALSE(ReadField(*t1, "id[abc]", v, nullptr, &problem));
  EXPECT_NE(problem.find("'[abc]'"), std::string::npos) << problem;
}

// Field paths walk into records and lists; a malformed step says what is wrong instead of
// throwing, and a missing part is just not there.
TEST(Content, FieldPathsWalkIntoValuesAndRefuseMalformedSteps) {
  const Json value = Json::parse(R"({"shelf": [{"count": 3}, {"count": 5}], "ref": {"to": "B"}, "B": {"n": 9}})");
  struct Case {
    const char* rest;
    Json found;           // null: not found
    const char* problem;  // empty: none
  };
  // A null in found means that nothing is found. A well-formed path to a missing part, such as
  // .shelf[2], stays silent, while a malformed step also reports a problem. The index with twenty
  // digits would overflow common integer types, so it must be refused and not wrapped to some
  // valid position.
  const Case cases[] = {
      {"", value, ""},
      {".shelf[1].count", 5, ""},
      {".shelf[0]", Json{{"count", 3}}, ""},
      {".shelf[2]", nullptr, ""},
      {".nope", nullptr, ""},
      {".shelf.count", nullptr, ""},
      {".shelf[abc]", nullptr, "expected an index of 0 to 999999999 in '[abc]'"},
      {".shelf[-1]", nullptr, "in '[-1]'"},
      {".shelf[]", nullptr, "in '[]'"},
      {".shelf[99999999999999999999]", nullptr, "in '[99999999999999999999]'"},
      {".shelf[1", nullptr, "missing ']'"},
      {".shelf.", nullptr, "expected a field name after '.'"},
      {".shelf[0]count", nullptr, "expected '.' or '[' before 'count'"},
  };
  for (const Case& c : cases) {
    Json out;
    std::string problem;
    const bool found = DescendFieldPath(value, c.rest, out, {}, &problem);
    EXPECT_EQ(found, !c.found.is_null()) << c.rest;
    if (found) {
      EXPECT_EQ(out, c.found) << c.rest;
    }
    // Searching for an empty text succeeds in any string, so this check is the one that catches an
    // unexpected problem in the silent cases.
    EXPECT_EQ(problem.empty(), std::string(c.problem).empty()) << c.rest << ": " << problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.rest << ": " << problem;
  }
  // A reference is read as what it refers to before a name step.
  auto follow = [&](Json& j) {
    if (j.is_object() && j.contains("to")) j = value[j["to"].get<std::string>()];
    return true;
  };
  Json out;
  ASSERT_TRUE(DescendFieldPath(value, ".ref.n", out, follow));
  EXPECT_EQ(out, 9);
  std::string_view head, rest;
  // The head ends at the first separator, and the rest keeps that separator, which is the form
  // DescendFieldPath takes.
  SplitFieldPath("shelf[2].count", head, rest);
  EXPECT_EQ(head, "shelf");
  EXPECT_EQ(rest, "[2].count");
}

TEST(Content, ErrorsNameFilePathAndWhatWasExpected) {
  struct Case {
    const char* scene;
    std::vector<std::string> mustContain;
  };
  // Paths count from 0 and lead to the exact field. In the first case the misspelt "sped" must
  // also bring up the real name "speed".
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Node", "sped": 2}]}]})",
       {"scenes/S.json", "objects[0].components[0].sped", "unknown field 'sped' of Node", "speed"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Node", "id": "seven"}]}]})",
       {"scenes/S.json", "objects[0].components[0].id", "expected a whole number", "\"seven\""}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Nod"}]}]})",
       {"objects[0].components[0].type", "unknown component type 'Nod'"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Node", "point": {"object": "Nowhere"}}]}]})",
       {"objects[0].components[0].point", "dangling reference", "Nowhere"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Node", "table": {"asset": "Missing"}}]}]})",
       {"objects[0].components[0].table", "no asset named 'Missing'"}},
      {R"({"objects": [{"template": "Ghost"}]})", {"objects[0].template", "no template named 'Ghost'"}},
      {R"({"objects": [{"name": "A", "colour": 1}]})", {"objects[0].colour", "unknown field 'colour' of an object"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Node", "tint": "red"}]}]})",
       {"objects[0].components[0].tint", "expected a colour"}},
  };
  for (const Case& c : cases) {
    // A new world and database for each case, because LoadError adds its scene under the same name
    // each time.
    World w;
    ContentDB db;
    std::string err = LoadError(db, w, J(c.scene));
    for (const std::string& part : c.mustContain) EXPECT_NE(err.find(part), std::string::npos) << err << "\n  lacks: " << part;
  }
}

TEST(Content, AssetErrorsAndValidation) {
  ContentDB db;
  db.AddAsset("T", J(R"({"type": "TestTable", "prices": [{"kind": "diamond"}]})"), "assets/T.json");
  try {
    db.FinishAssets();
    // Without this, a load that wrongly succeeds would skip the catch block and the test would
    // pass.
    FAIL() << "expected an error";
  } catch (const ContentError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("assets/T.json: prices[0].kind: expected one of wood, stone, gold"), std::string::npos) << m;
  }
  // The first database failed while reading a value, an unknown enum name. Here -1 is a valid int,
  // so reading succeeds and the error comes from TestTable::Validate.
  ContentDB db2;
  db2.AddAsset("T", J(R"({"type": "TestTable", "prices": [{"amount": -1}]})"), "assets/T.json");
  try {
    db2.FinishAssets();
    FAIL() << "expected an error";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("assets/T.json: prices[0].amount: expected a price of 0 or more"),
              std::string::npos)
        << e.what();
  }
  // An unknown type is refused by AddAsset itself, without waiting for FinishAssets.
  EXPECT_THROW(db2.AddAsset("U", J(R"({"type": "Nope"})")), ContentError);
}

TEST(Content, ShippedDataLoads) {
  World w;
  ContentDB db(std::string(TW_SOURCE_DIR) + "/data");
  db.Load();
  db.LoadScene(w, "MainScene");
  // Runs the loaded scene for half a second, so that the shipped content must survive updates as
  // well as loading.
  w.Advance(0.5);
  EXPECT_FALSE(w.scene().roots().empty());
}

namespace {
// A data folder on disk, for content split over files.
struct DataDir {
  std::filesystem::path root;
  DataDir() {
    root = std::filesystem::temp_directory_path() /
           ("tw_content_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left under the same name, so stale files cannot join
    // the content.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "scenes");
  }
  // The folder goes away even when a failed ASSERT leaves the test early.
  ~DataDir() { std::filesystem::remove_all(root); }
  void Write(const std::string& rel, const std::string& text) {
    auto p = root / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
};
}  // namespace

TEST(Content, ScenePartsAreIncludedInPlace) {
  DataDir d;
  // Include paths start at the scenes folder, not at the including file: forest.json, itself in
  // Isle, still writes "Isle/deep/trees.json".
  d.Write("scenes/Isle.json", R"({"objects": [
      {"name": "First"},
      {"include": "Isle/forest.json"},
      {"name": "Last", "children": [{"include": "Isle/hut.json"}, {"name": "Tail"}]}]})");
  d.Write("scenes/Isle/forest.json", R"({"objects": [
      {"name": "Forest", "children": [{"include": "Isle/deep/trees.json"}]}, {"name": "Clearing"}]})");
  d.Write("scenes/Isle/deep/trees.json",
          R"({"objects": [{"name": "Tree", "components": [{"type": "Node", "other": {"object": "Last/Hut"}}]}]})");
  d.Write("scenes/Isle/hut.json", R"({"objects": [{"name": "Hut", "components": [{"type": "Node", "id": 4}]}]})");
  World w;
  ContentDB db(d.root);
  db.Load();
  EXPECT_EQ(db.SceneNames(), std::vector<std::string>{"Isle"});  // parts are not scenes
  db.LoadScene(w, "Isle");
  std::vector<std::string> roots;
  for (auto& r : w.scene().roots()) roots.push_back(r->name);
  // forest.json holds two objects, and both take the place of its single include, between First
  // and Last.
  EXPECT_EQ(roots, (std::vector<std::string>{"First", "Forest", "Clearing", "Last"}));
  GameObject* last = w.Find("Last");
  ASSERT_EQ(last->children().size(), 2u);
  EXPECT_EQ(last->children()[0]->name, "Hut");
  EXPECT_EQ(last->children()[1]->name, "Tail");
  Node* tree = w.Find("Forest/Tree")->GetComponent<Node>();
  // Tree comes before Last/Hut in the scene, so its reference can only be resolved after the
  // objects of all parts exist.
  ASSERT_TRUE(tree->other);  // references reach across parts
  EXPECT_EQ(tree->other->id, 4);
}

TEST(Content, ScenePartErrorsNameThePart) {
  struct Case {
    std::string part;  // text of scenes/Isle/a.json
    std::vector<std::string> mustContain;
  };
  // In the circle case a.json includes b.json, which includes a.json again. The error is placed at
  // the include in b.json, as that is the one closing the circle.
  const Case cases[] = {
      {R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Node", "sped": 2}]}]})",
       {"scenes/Isle/a.json: objects[1].components[0].sped: unknown field 'sped'"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Node", "point": {"object": "Nowhere"}}]}]})",
       {"scenes/Isle/a.json: objects[0].components[0].point: dangling reference"}},
      {R"({"objects": [{"name": "A", "children": [{"include": "Isle/b.json"}]}]})",
       {"scenes/Isle/b.json: objects[0].include", "circle", "scenes/Isle/a.json"}},
      {R"({"objects": [{"include": "Isle/missing.json"}]})",
       {"scenes/Isle/a.json: objects[0].include: no scene part 'Isle/missing.json'"}},
      {R"({"objects": [{"include": "../assets/x.json"}]})", {"scenes/Isle/a.json: objects[0].include: expected a path"}},
      {R"({"objects": [{"include": "Isle/b.json", "name": "X"}]})", {"objects[0].include: an include stands alone"}},
      {R"({"things": []})", {"scenes/Isle/a.json: (top): expected an object with an \"objects\" list"}},
      {R"({"objects": [{"name": "A",}]})", {"scenes/Isle/a.json: line 1", "not valid JSON"}},
  };
  for (const Case& c : cases) {
    DataDir d;
    d.Write("scenes/Isle.json", R"({"objects": [{"name": "Top"}, {"include": "Isle/a.json"}]})");
    d.Write("scenes/Isle/a.json", c.part);
    // Written for each case, but it only matters when a.json includes it.
    d.Write("scenes/Isle/b.json", R"({"objects": [{"include": "Isle/a.json"}]})");
    World w;
    ContentDB db(d.root);
    // Stands outside the try block: a broken part must not fail Load, only the LoadScene that uses
    // it.
    db.Load();
    std::string err;
    try {
      db.LoadScene(w, "Isle");
    } catch (const ContentError& e) {
      err = e.what();
    }
    for (const std::string& part : c.mustContain) EXPECT_NE(err.find(part), std::string::npos) << err << "\n  lacks: " << part;
  }
}

// Files a careless or hostile author could ship: each is refused with the file, the place and what
// was expected, as a ContentError (never a crash or terminate).
TEST(Content, HostileFilesAreRefusedWithTheFileNamed) {
  // Nesting this deep could exhaust the stack of a reader that calls itself for each level, so it
  // has to be refused while parsing.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Wraps the given fields in a scene with one Node, which puts them at objects[0].components[0].
  auto node = [](const std::string& fields) {
    return R"({"objects": [{"name": "A", "components": [{"type": "Node", )" + fields + "}]}]}";
  };
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> mustContain;
  };
  // The numbers probe different limits. 1e999 is beyond a double and fails as text, with line and
  // column. 1e300 fits a double but not a float. 4294967301 is 2^32 + 5, which would turn into 5
  // if it were cut to 32 bits instead of being refused.
  const Case cases[] = {
      {{{"scenes/S.json", node(R"("speed": 1e999)")}}, {"scenes/S.json: line 1, column", "range of a double", "1e999"}},
      {{{"scenes/S.json", R"({"objects": [{"name": "A", "position": )" + deep + "}]}"}},
       {"scenes/S.json: line 1, column", "nest more than 64 deep"}},
      {{{"templates/T.json", R"({"name": "T", "components": [{"type": "Node"}]})"},
        {"scenes/S.json", R"({"objects": [{"template": "T", "set": {"Node": {"enabled": 0}}}]})"}},
       {"scenes/S.json: objects[0].set.Node.enabled: expected true or false, got a whole number 0"}},
      {{{"scenes/S.json", node(R"("id": 1e20)")}},
       {"scenes/S.json: objects[0].components[0].id: expected a whole number from -2147483648 to 2147483647"}},
      {{{"scenes/S.json", node(R"("id": 4294967301)")}}, {"objects[0].components[0].id: expected a whole number from"}},
      {{{"scenes/S.json", node(R"("tint": [1e300, 0, 0])")}}, {"objects[0].components[0].tint: expected a colour"}},
      {{{"templates/a/T.json", R"({"name": "T"})"}, {"templates/b/T.json", R"({"name": "T"})"}},
       {"two templates are named 'T'", "templates/a/T.json", "templates/b/T.json"}},
  };
  for (const Case& c : cases) {
    DataDir d;
    for (auto& [rel, text] : c.files) d.Write(rel, text);
    std::string err;
    // Here Load is inside the try block too, since an error may come from either step: two
    // templates with one name clash even though no scene "S" exists in that case.
    try {
      World w;
      ContentDB db(d.root);
      db.Load();
      db.LoadScene(w, "S");
    } catch (const ContentError& e) {
      err = e.what();
    }
    for (const std::string& part : c.mustContain) EXPECT_NE(err.find(part), std::string::npos) << err << "\n  lacks: " << part;
  }
}

TEST(Content, DuplicateSceneNamesNameBothFiles) {
  ContentDB db;
  db.AddScene("S", J(R"({"objects": []})"), "scenes/S.json");
  try {
    // The clash is reported on adding, before anything is loaded, and the message names the first
    // file and then the second.
    db.AddScene("S", J(R"({"objects": []})"), "scenes/other/S.json");
    FAIL() << "expected an error";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("two scenes are named 'S': scenes/S.json and scenes/other/S.json"),
              std::string::npos)
        << e.what();
  }
}

// The parse limits, and a description of any value that stays short however the value was made.
TEST(Content, JsonDepthAndSizeLimits) {
  struct Case {
    std::string text;
    bool comments;
    bool ok;
    std::string mustContain;
  };
  // The limit is exact: 64 levels pass, and the 65th bracket is refused at column 65, counted from
  // 1. Brackets inside strings and comments do not count as nesting. In "[1,]" the reported column
  // 4 is the closing bracket, where a value was expected.
  const Case cases[] = {
      {std::string(64, '[') + std::string(64, ']'), false, true, ""},
      {std::string(65, '[') + std::string(65, ']'), false, false, "line 1, column 65: lists and objects nest more than 64"},
      {"[\"" + std::string(100, '[') + "\"]", false, true, ""},             // brackets in a string
      {"// " + std::string(100, '{') + "\n[1]", true, true, ""},            // brackets in a comment
      {"[\n 1,\n 2e999]", false, false, "line 3, column 2: expected a number within the range of a double, got 2e999"},
      {"[1,]", false, false, "line 1, column 4: not valid JSON"},
      {std::string(kJsonMaxBytes + 1, ' '), false, false, "more than the"},
  };
  for (const Case& c : cases) {
    Json j;
    std::string problem;
    // The text is cut to 80 characters for the failure message, because one case is larger than
    // the size limit.
    EXPECT_EQ(ParseJson(c.text, j, problem, c.comments), c.ok) << c.text.substr(0, 80) << ": " << problem;
    // For the accepted cases mustContain is empty and matches anything, so only the return value
    // is checked there.
    EXPECT_NE(problem.find(c.mustContain), std::string::npos) << problem;
  }
  Json built;
  Json* inner = &built;
  // Builds 200000 nested lists without ParseJson, which would refuse them. inner points at the
  // innermost null; each pass replaces it with a list holding a new null and steps down into that,
  // so the loop itself needs no recursion.
  for (int i = 0; i < 200000; ++i) {
    *inner = Json::array({nullptr});
    inner = &(*inner)[0];
  }
  EXPECT_LE(DescribeJson(built).size(), 80u);
  // One long string of 2^20 characters has no depth at all, so the description must be cut by
  // length as well as by nesting.
  EXPECT_LE(DescribeJson(Json(std::string(1 << 20, 'x'))).size(), 80u);
}
