// Reading, checking and building scene and template files.
//
// Sections: names and files · parsing · checking · building · Assets · facades.
#include "engine/content/Assets.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine::content {

// --- names and files ----------------------------------------------------------------------------

bool Assets::IsSafeName(const std::string& name) {
  // Names become paths below the asset folder, so an absolute one is refused, as is one longer
  // than 512 bytes.
  if (name.empty() || name.front() == '/' || name.size() > 512) return false;
  for (char c : name)
    if (c == '\\' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return false;
  std::string_view rest(name);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    // Refusing ".." keeps a name from climbing out of the folder. Refusing "." and the empty part
    // in "a//b" keeps one file from being cached under several spellings.
    if (part.empty() || part == "." || part == "..") return false;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  return true;
}

namespace {

// Far deeper than any scene (zombieland nests 12 levels), and shallow enough that reading,
// copying and checking a file's values, which recurse, stay far from the end of the stack.
constexpr int kMaxNesting = 128;

// Reads a whole file as JSON, comments allowed, and answers false with a message that starts with
// the file. The text is kept in memory because a parse error reports only a byte position, which
// is turned into line and column here.
bool ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read (missing or not permitted)";
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  bool tooDeep = false;
  auto limitNesting = [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    // Once set, the flag stays set, so everything after the first value that is too deep is
    // dropped as well. The parse still ends normally, which is why the flag is tested again after
    // it.
    tooDeep = tooDeep || depth > kMaxNesting;
    return !tooDeep;  // keeps nothing once too deep; the parse itself does not recurse
  };
  try {
    out = nlohmann::json::parse(text, limitNesting, true, /*ignore_comments=*/true);
  } catch (const nlohmann::json::out_of_range& e) {
    error = file.string() + ": a number out of range: " + e.what();
    return false;
  } catch (const nlohmann::json::parse_error& e) {
    // e.byte counts the offending character itself; the column is where that character sits.
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    // Drops the library's own prefix up to the first ": ", as the position is already given in
    // front.
    if (size_t at = what.find(": "); at != std::string::npos) what = what.substr(at + 2);
    error = file.string() + ":" + std::to_string(line) + ":" + std::to_string(column) + ": not valid JSON: " + what;
    return false;
  } catch (const nlohmann::json::exception& e) {
    error = file.string() + ": not valid JSON: " + e.what();
    return false;
  }
  if (tooDeep) {
    error = file.string() + ": nested deeper than " + std::to_string(kMaxNesting) + " levels";
    return false;
  }
  return true;
}

std::string ObjectWhere(const std::filesystem::path& file, const std::string& path) {
  return file.string() + ": object '" + path + "'";
}

}  // namespace

// --- parsing ------------------------------------------------------------------------------------

class Assets::Loader {
 public:
  Loader(Assets& assets, std::filesystem::path file) : assets_(assets), file_(std::move(file)) {}

  bool ParseObject(const nlohmann::json& j, const std::string& parentPath, ObjectNode& node, std::string& error);
  // Checks every field value and reference of the nodes; `roots` are what paths start from.
  bool Check(const std::vector<const ObjectNode*>& roots, bool pathsFromTemplateRoot, std::string& error);

 private:
  bool ParseComponent(const nlohmann::json& j, const std::string& where, ComponentNode& node, std::string& error);
  bool CheckNode(const ObjectNode& node, std::string& error);

  Assets& assets_;
  std::filesystem::path file_;
  std::vector<const ObjectNode*> roots_;
  bool fromTemplateRoot_ = true;
  friend class CheckContext;
};

namespace {
bool ReadPoseValue(const nlohmann::json& value, Vec3& out, std::string& error, const std::string& where,
                   const char* key) {
  if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
      !value[2].is_number()) {
    error = where + ": field '" + key + "': expected [x, y, z], found " + detail::JsonKind(value);
    return false;
  }
  out = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
  // Tested after the conversion, because a number such as 1e39 fits the double that JSON holds but
  // not a float.
  if (!math::IsFinite(out)) {
    error = where + ": field '" + key + "': expected finite numbers";
    return false;
  }
  return true;
}
}  // namespace

// Turns one JSON object and its children into nodes. The template and the name are read ahead of
// the other fields, because the path built from them appears in the error messages and is handed
// down to the children. Unknown fields are errors, so a misspelt key is reported and not ignored.
// Field values of components are only stored here; Check reads them later.
bool Assets::Loader::ParseObject(const nlohmann::json& j, const std::string& parentPath, ObjectNode& node,
                                 std::string& error) {
  if (!j.is_object()) {
    error = file_.string() + ": under '" + parentPath + "': expected an object, found " + detail::JsonKind(j);
    return false;
  }
  if (auto it = j.find("template"); it != j.end()) {
    // Until its template is read, a copy is known by its own name, else by its template's file.
    std::string shown = it->is_string() ? std::filesystem::path(it->get<std::string>()).filename().string() : node.name;
    if (auto given = j.find("name"); given != j.end() && given->is_string()) shown = given->get<std::string>();
    const std::string here =
        ObjectWhere(file_, parentPath.empty() ? shown : parentPath + "/" + shown) + ": field 'template'";
    if (!it->is_string()) {
      error = here + ": expected an asset name";
      return false;
    }
    std::string name = it->get<std::string>();
    // loading_ lists the templates being read right now, outermost first. Finding the name there
    // means this template is nested in itself, directly or through others, and loading it would
    // never end.
    if (std::find(assets_.loading_.begin(), assets_.loading_.end(), name) != assets_.loading_.end()) {
      error = here + ": template '" + name + "' contains itself";
      return false;
    }
    std::string inner;
    // The message of the inner load goes in its own string, so it can be put behind the place in
    // this file that asked for the template.
    Prefab prefab = assets_.LoadTemplate(name, inner);
    if (!prefab) {
      error = here + ": " + inner;
      return false;
    }
    node.instanceOf = prefab.asset();
    // The template's root name is the default; a "name" field below replaces it and sets hasName,
    // which makes BuildNode rename the copy.
    node.name = node.instanceOf->root.name;
  }
  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string()) {
      error = file_.string() + ": under '" + parentPath + "': field 'name': expected a text";
      return false;
    }
    node.name = it->get<std::string>();
    node.hasName = true;
  }
  node.path = parentPath.empty() ? node.name : parentPath + "/" + node.name;
  const std::string where = ObjectWhere(file_, node.path);

  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& value = it.value();
    if (key == "name" || key == "template") continue;
    if (key == "tag") {
      if (!value.is_string()) return error = where + ": field 'tag': expected a text", false;
      node.tag = value.get<std::string>();
      // The has flags tell a value that was written from a default. For a template copy BuildNode
      // applies only the written ones, so the rest keep what the template gave them.
      node.hasTag = true;
    } else if (key == "active") {
      if (!value.is_boolean()) return error = where + ": field 'active': expected true or false", false;
      node.active = value.get<bool>();
      node.hasActive = true;
    } else if (key == "position") {
      if (!ReadPoseValue(value, node.position, error, where, "position")) return false;
      node.hasPosition = true;
    } else if (key == "rotation") {
      Vec3 euler;
      if (!ReadPoseValue(value, euler, error, where, "rotation")) return false;
      node.rotation = math::Euler(euler);
      node.hasRotation = true;
    } else if (key == "scale") {
      if (!ReadPoseValue(value, node.scale, error, where, "scale")) return false;
      node.hasScale = true;
    } else if (key == "components") {
      if (!value.is_array()) return error = where + ": field 'components': expected a list", false;
      for (const nlohmann::json& c : value) {
        ComponentNode component;
        if (!ParseComponent(c, where, component, error)) return false;
        node.components.push_back(std::move(component));
      }
    } else if (key == "children") {
      if (!value.is_array()) return error = where + ": field 'children': expected a list", false;
      for (const nlohmann::json& c : value) {
        ObjectNode child;
        if (!ParseObject(c, node.path, child, error)) return false;
        node.children.push_back(std::move(child));
      }
    } else {
      error = where + ": unknown field '" + key + "'";
      return false;
    }
  }
  return true;
}

// Finds the component class and pairs each remaining key with its field. The values stay as JSON,
// because they are read twice or more: once into a scratch component by CheckNode, then again for
// every object that is built.
bool Assets::Loader::ParseComponent(const nlohmann::json& j, const std::string& where, ComponentNode& node,
                                    std::string& error) {
  if (!j.is_object()) return error = where + ": a component must be an object with a \"type\"", false;
  auto type = j.find("type");
  if (type == j.end() || !type->is_string()) return error = where + ": a component without a \"type\"", false;
  const std::string typeName = type->get<std::string>();
  node.cls = ComponentRegistry::Instance().Find(typeName);
  if (!node.cls) return error = where + ": unknown component '" + typeName + "'", false;
  // An abstract class can be found by name but not created, so it is refused here, before
  // CheckNode calls Create.
  if (node.cls->abstract()) return error = where + ": component '" + typeName + "' cannot be created", false;
  const std::string here = where + ": component '" + typeName + "'";
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "type") continue;
    if (it.key() == "enabled") {
      if (!it.value().is_boolean()) return error = here + ": field 'enabled': expected true or false", false;
      node.enabled = it.value().get<bool>();
      continue;
    }
    const FieldInfo* field = node.cls->FindField(it.key());
    if (!field) return error = here + ": unknown field '" + it.key() + "'", false;
    node.values.emplace_back(field, it.value());
  }
  return true;
}

// --- checking -----------------------------------------------------------------------------------

namespace {

// The components and children a node has once built: a template copy brings its template's.
void EffectiveComponents(const ObjectNode& node, std::vector<const ComponentNode*>& out) {
  // Recursion follows a chain of templates, so when a template's root is itself a copy, the
  // innermost components come first, in the order BuildNode attaches them.
  if (node.instanceOf) EffectiveComponents(node.instanceOf->root, out);
  for (const ComponentNode& c : node.components) out.push_back(&c);
}

// In the order the children are built (a copy's template's first), as GameObject::Find sees them.
const ObjectNode* FindChild(const ObjectNode& node, std::string_view name) {
  // When the template and the copy both have a child of this name, the template's wins.
  if (node.instanceOf)
    if (const ObjectNode* found = FindChild(node.instanceOf->root, name)) return found;
  for (const ObjectNode& c : node.children)
    if (c.name == name) return &c;
  return nullptr;
}

// Empty and "." parts are dropped, so "a//b/." gives "a" and "b", while ".." is kept as an
// ordinary name. The parts are views into the caller's text, which must outlive them.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back(part);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return parts;
}

}  // namespace

// Reads values into a scratch component and checks each reference against the node tree.
class CheckContext : public FieldContext {
 public:
  CheckContext(Assets& assets, const std::vector<const ObjectNode*>& roots, bool fromTemplateRoot)
      : assets_(assets), roots_(roots), fromTemplateRoot_(fromTemplateRoot) {}

  // Resolves the path at once, against nodes instead of objects, and never calls the assign
  // function, as no object exists yet. Only the first problem is kept. Without a component type an
  // object at the path is enough; with one, the target must carry a component for which IsA holds,
  // its template's components included.
  void DeferReference(std::string path, const std::type_info* componentType,
                      std::function<void(GameObject*)>) override {
    if (!problem_.empty()) return;
    const ObjectNode* target = Resolve(path);
    if (!target) {
      problem_ = "reference '" + path + "' names no object";
      return;
    }
    if (!componentType) return;
    const ComponentClass* wanted = ComponentRegistry::Instance().Find(std::type_index(*componentType));
    if (!wanted) {
      problem_ = "reference '" + path + "' asks for a component type that is not registered";
      return;
    }
    std::vector<const ComponentNode*> components;
    EffectiveComponents(*target, components);
    for (const ComponentNode* c : components)
      if (c->cls->IsA(*wanted)) return;
    problem_ = "reference '" + path + "' names an object without a " + wanted->name();
  }

  Prefab LoadPrefab(const std::string& name, std::string& error) override { return assets_.LoadTemplate(name, error); }

  // Within a template, paths start below the root: "Body/Gun" is a child Gun of the root's child
  // Body, and an empty path is the root itself. In a scene the first part picks a root by name, so
  // the same path needs a root called Body, and an empty path names nothing. Among equal names the
  // first one wins.
  const ObjectNode* Resolve(std::string_view path) const {
    std::vector<std::string_view> parts = SplitPath(path);
    const ObjectNode* at = nullptr;
    size_t i = 0;
    if (fromTemplateRoot_) {
      at = roots_.empty() ? nullptr : roots_.front();
    } else {
      if (parts.empty()) return nullptr;
      for (const ObjectNode* r : roots_)
        if (r->name == parts[0]) {
          at = r;
          break;
        }
      i = 1;
    }
    for (; at && i < parts.size(); ++i) at = FindChild(*at, parts[i]);
    return at;
  }

  std::string problem_;

 private:
  Assets& assets_;
  const std::vector<const ObjectNode*>& roots_;
  bool fromTemplateRoot_;
};

// Runs after all roots of the file are parsed, because a reference may point to an object that
// stands later in the file.
bool Assets::Loader::Check(const std::vector<const ObjectNode*>& roots, bool pathsFromTemplateRoot,
                           std::string& error) {
  roots_ = roots;
  fromTemplateRoot_ = pathsFromTemplateRoot;
  for (const ObjectNode* root : roots)
    if (!CheckNode(*root, error)) return false;
  return true;
}

// Reads each stored value the way building will, so a wrong type or a dead reference shows up at
// load time. Only this file's own nodes are visited: the inside of a template copy was checked
// against its own root when that template was loaded.
bool Assets::Loader::CheckNode(const ObjectNode& node, std::string& error) {
  for (const ComponentNode& c : node.components) {
    // The scratch component is attached to no object and is dropped after its fields are read.
    std::unique_ptr<Component> scratch = c.cls->Create();
    for (const auto& [field, value] : c.values) {
      // A new context for each field, so that a problem is reported against the field that caused
      // it.
      CheckContext ctx(assets_, roots_, fromTemplateRoot_);
      bool ok = field->read(*scratch, value, ctx);
      if (ok && ctx.problem_.empty()) continue;
      // A failed read explains itself through the context's error; a successful read can still
      // leave an unresolved reference, which is in problem_.
      error = ObjectWhere(file_, node.path) + ": component '" + c.cls->name() + "': field '" + field->name +
              "': " + (ok ? ctx.problem_ : ctx.error());
      return false;
    }
  }
  for (const ObjectNode& child : node.children)
    if (!CheckNode(child, error)) return false;
  return true;
}

// --- building -----------------------------------------------------------------------------------

namespace {

// Sets the references of one file's objects once they all exist.
class BuildContext : public FieldContext {
 public:
  BuildContext(Assets& assets, std::vector<GameObject*> roots, bool fromTemplateRoot)
      : assets_(assets), roots_(std::move(roots)), fromTemplateRoot_(fromTemplateRoot) {}

  // Only queues the reference: its target may be built later than the object that holds it.
  // Resolve makes the assignments.
  void DeferReference(std::string path, const std::type_info*, std::function<void(GameObject*)> assign) override {
    pending_.emplace_back(std::move(path), std::move(assign));
  }
  Prefab LoadPrefab(const std::string& name, std::string& error) override { return assets_.LoadTemplate(name, error); }

  void SetRoots(std::vector<GameObject*> roots) { roots_ = std::move(roots); }

  // Answers the first path that names nothing (checked files never have one).
  std::string Resolve() {
    // Stops at the first failure with the earlier references already assigned; the callers then
    // discard what they built.
    for (auto& [path, assign] : pending_) {
      GameObject* target = Find(path);
      if (!target) return path;
      assign(target);
    }
    pending_.clear();
    return {};
  }

 private:
  // Follows the same rules as CheckContext::Resolve, but on live objects: from the root in a
  // template, from the root named by the first part in a scene.
  GameObject* Find(std::string_view path) const {
    std::vector<std::string_view> parts = SplitPath(path);
    if (fromTemplateRoot_) {
      if (roots_.empty()) return nullptr;
      std::string rest(path);
      return parts.empty() ? roots_.front() : roots_.front()->Find(rest);
    }
    if (parts.empty()) return nullptr;
    for (GameObject* r : roots_)
      if (r->name() == parts[0]) {
        GameObject* at = r;
        for (size_t i = 1; at && i < parts.size(); ++i) at = at->Find(parts[i]);
        return at;
      }
    return nullptr;
  }

  Assets& assets_;
  std::vector<GameObject*> roots_;
  bool fromTemplateRoot_;
  std::vector<std::pair<std::string, std::function<void(GameObject*)>>> pending_;
};

// With onlyGiven, a copy keeps the template's own position, rotation or scale wherever the file
// does not set one.
void ApplyPose(GameObject& object, const ObjectNode& node, bool onlyGiven) {
  Transform& t = object.transform();
  if (!onlyGiven || node.hasPosition) t.SetLocalPosition(node.position);
  if (!onlyGiven || node.hasRotation) t.SetLocalRotation(node.rotation);
  if (!onlyGiven || node.hasScale) t.SetLocalScale(node.scale);
}

// Builds one node (and its subtree) under `parent` or as a root of `scene`; the references of
// its fields go to `ctx`, those inside a template copy to that copy's own context.
GameObject* BuildNode(World& world, Assets& assets, const ObjectNode& node, GameObject* parent, Scene* scene,
                      BuildContext& ctx, std::string& error) {
  GameObject* object = nullptr;
  if (node.instanceOf) {
    // The template's references start from its own root, so they are collected apart and settled
    // before this copy's extra components and children are added. A child added by the copy can
    // never become the target of a path inside the template.
    BuildContext inner(assets, {}, true);
    object = BuildNode(world, assets, node.instanceOf->root, parent, scene, inner, error);
    if (!object) return nullptr;
    inner.SetRoots({object});
    if (std::string missing = inner.Resolve(); !missing.empty()) {
      error = node.instanceOf->file.string() + ": reference '" + missing + "' names no object";
      return object;  // the caller discards it
    }
    // A copy placed in a scene knows its template as one made by Instantiate does.
    object->SetTemplateName(node.instanceOf->name);
    if (node.hasName) object->SetName(node.name);
    if (node.hasTag) object->SetTag(node.tag);
    if (node.hasActive) object->SetActive(node.active);
    ApplyPose(*object, node, true);
  } else {
    object = world.CreateUnawakened(node.name, parent, scene);
    object->SetTag(node.tag);
    object->SetActive(node.active);
    ApplyPose(*object, node, false);
  }
  for (const ComponentNode& c : node.components) {
    std::unique_ptr<Component> component = c.cls->Create();
    // Values are read into the attached component and not beforehand, so a queued reference is
    // collected for the component that the object keeps.
    Component* added = object->Attach(std::move(component), false);
    added->SetEnabled(c.enabled);
    for (const auto& [field, value] : c.values)
      if (!field->read(*added, value, ctx)) {
        error = "object '" + node.path + "': component '" + c.cls->name() + "': field '" + field->name + "': " + ctx.error();
        return object;
      }
  }
  for (const ObjectNode& child : node.children) {
    // Both tests are needed, because a failed child can come back as null or as a partly built
    // object. The child gets its place from the parent, so no scene is passed.
    if (!BuildNode(world, assets, child, object, nullptr, ctx, error)) return object;
    if (!error.empty()) return object;
  }
  return object;
}

}  // namespace

// --- Assets -------------------------------------------------------------------------------------

Assets::Assets(World& world, std::filesystem::path folder) : world_(world), folder_(std::move(folder)) {}
Assets::~Assets() = default;

// Answers from the table when the name is already there, so a file is read once and its copies
// share one asset. A later change to the file is not seen by this Assets.
Prefab Assets::LoadTemplate(const std::string& name, std::string& error) {
  if (auto it = templates_.find(name); it != templates_.end()) return Prefab(name, it->second);
  if (!IsSafeName(name)) {
    error = "'" + name + "' is not an asset name";
    return {};
  }
  std::filesystem::path file = folder_ / (name + ".json");
  nlohmann::json j;
  if (!ReadJsonFile(file, j, error)) return {};

  auto asset = std::make_shared<TemplateAsset>();
  asset->name = name;
  asset->file = file;
  // In the table while it is checked, so a field naming this template finds it.
  templates_[name] = asset;
  // Stays listed through parsing and checking, both of which can load further templates and come
  // back to this name.
  loading_.push_back(name);
  Loader loader(*this, file);
  bool ok = loader.ParseObject(j, "", asset->root, error) && loader.Check({&asset->root}, true, error);
  loading_.pop_back();
  if (!ok) {
    // Removes the early entry, so a broken template is not handed out and the next request reads
    // the file again.
    templates_.erase(name);
    return {};
  }
  return Prefab(name, asset);
}

// Loads the .json files directly inside the folder; subfolders are not entered. It is all or
// nothing: one bad template gives an empty list and its message, though those loaded before it
// stay in the table.
std::vector<Prefab> Assets::LoadAllTemplates(const std::string& folder, std::string& error) {
  std::vector<Prefab> found;
  if (!IsSafeName(folder)) {
    error = "'" + folder + "' is not an asset folder";
    return found;
  }
  std::error_code ec;
  std::vector<std::string> names;
  std::filesystem::directory_iterator it(folder_ / folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // A separate error code, so an entry whose type cannot be read is skipped without ending the
    // listing.
    std::error_code typeError;
    if (it->is_regular_file(typeError) && it->path().extension() == ".json")
      names.push_back(folder + "/" + it->path().stem().string());
  }
  if (ec) {
    error = (folder_ / folder).string() + ": cannot be listed: " + ec.message();
    return found;
  }
  // Directory order is unspecified, so sorting gives the same list, and the same first error, on
  // every machine.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    Prefab prefab = LoadTemplate(name, error);
    if (!prefab) return {};
    found.push_back(prefab);
  }
  return found;
}

// Reads and checks a scene without creating any object in the world. The result is a SceneAsset
// behind a void pointer, and BuildScene casts it back without a check, so it must be given only
// what this method returned. Scenes are not cached: each call reads the file again.
std::shared_ptr<void> Assets::PrepareScene(const std::string& name, std::string& error) {
  if (!IsSafeName(name)) {
    error = "'" + name + "' is not a scene name";
    return nullptr;
  }
  std::filesystem::path file = folder_ / "scenes" / (name + ".json");
  nlohmann::json j;
  if (!ReadJsonFile(file, j, error)) return nullptr;
  auto scene = std::make_shared<SceneAsset>();
  scene->name = name;
  scene->file = file;
  if (!j.is_object()) {
    error = file.string() + ": a scene must be an object with \"objects\"";
    return nullptr;
  }
  // "objects" is the only field allowed; its list may be empty.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "objects") {
      error = file.string() + ": unknown field '" + it.key() + "'";
      return nullptr;
    }
  auto objects = j.find("objects");
  if (objects == j.end() || !objects->is_array()) {
    error = file.string() + ": field 'objects': expected a list";
    return nullptr;
  }
  Loader loader(*this, file);
  for (const nlohmann::json& o : *objects) {
    ObjectNode node;
    if (!loader.ParseObject(o, "", node, error)) return nullptr;
    scene->roots.push_back(std::move(node));
  }
  std::vector<const ObjectNode*> roots;
  // The addresses are taken only after the last push_back, because a growing vector moves its
  // nodes.
  for (const ObjectNode& r : scene->roots) roots.push_back(&r);
  if (!loader.Check(roots, false, error)) return nullptr;
  return scene;
}

// Builds the roots in file order, then sets the references between them. On failure nothing stays
// in the scene. `error` must come in empty, since leftover text would count as a failure.
// Awakening the objects is left to the caller.
bool Assets::BuildScene(const std::shared_ptr<void>& prepared, Scene& scene, std::string& error) {
  auto asset = std::static_pointer_cast<SceneAsset>(prepared);
  BuildContext ctx(*this, {}, false);
  std::vector<GameObject*> roots;
  for (const ObjectNode& node : asset->roots) {
    GameObject* root = BuildNode(world_, *this, node, nullptr, &scene, ctx, error);
    // Kept before the error test, so a partly built root is discarded with the others.
    if (root) roots.push_back(root);
    if (!root || !error.empty()) break;
  }
  if (error.empty()) {
    ctx.SetRoots(roots);
    if (std::string missing = ctx.Resolve(); !missing.empty())
      error = asset->file.string() + ": reference '" + missing + "' names no object";
  }
  if (!error.empty()) {
    // Puts the scene file in front unless the message already starts with it. A fault inside a
    // template starts with the template's file, so that message names both.
    if (error.rfind(asset->file.string(), 0) != 0) error = asset->file.string() + ": " + error;
    for (GameObject* root : roots) world_.Discard(*root);
    return false;
  }
  return true;
}

// Builds a copy and settles its references before anything awakens. An empty prefab gives null
// without a log line; a failed build is logged, discarded and also gives null.
GameObject* Assets::Instantiate(const Prefab& prefab, Vec3 position, Quat rotation, GameObject* parent) {
  if (!prefab) return nullptr;
  const TemplateAsset& asset = *prefab.asset();
  BuildContext ctx(*this, {}, true);
  std::string error;
  GameObject* root = BuildNode(world_, *this, asset.root, parent, nullptr, ctx, error);
  if (root && error.empty()) {
    ctx.SetRoots({root});
    if (std::string missing = ctx.Resolve(); !missing.empty()) error = "reference '" + missing + "' names no object";
  }
  if (!root || !error.empty()) {
    world_.log().WriteError(asset.file.string() + ": cannot be instantiated: " + error);
    if (root) world_.Discard(*root);
    return nullptr;
  }
  // The given pose replaces the one BuildNode took from the file, while the scale from the file
  // stays.
  root->transform().SetPosition(position);
  root->transform().SetRotation(rotation);
  root->SetTemplateName(asset.name);
  // Comes last, so components awaken with references, pose and template name in place.
  world_.Awaken(*root);
  return root;
}

}  // namespace engine::content

namespace engine {

// Every world reads its scenes through its own Assets; the accessor is declared with the World
// and defined here, with the type.
namespace {
// The comma expression runs the setter while statics are initialised and yields true for the
// constant, which nothing reads. A World made before this has run would not get this factory.
[[maybe_unused]] const bool kSceneReaderInstalled =
    (World::SetSceneReaderFactory([](World& world, const std::filesystem::path& folder) -> std::unique_ptr<SceneReader> {
       return std::make_unique<content::Assets>(world, folder);
     }),
     true);
}  // namespace

// The cast is not checked at run time; it relies on assets_ having been made by the factory above.
content::Assets& World::assets() { return static_cast<content::Assets&>(*assets_); }

// Without a current world this gives an empty prefab and logs nothing; a failed load is written to
// the world's log, so callers only test the result.
Prefab LoadPrefab(const std::string& assetName) {
  World* world = World::current();
  if (!world) return {};
  std::string error;
  Prefab prefab = world->assets().LoadTemplate(assetName, error);
  if (!prefab) world->log().WriteError(error);
  return prefab;
}

GameObject* Instantiate(const Prefab& prefab, Vec3 position, Quat rotation, GameObject* parent) {
  World* world = World::current();
  return world ? world->assets().Instantiate(prefab, position, rotation, parent) : nullptr;
}

GameObject* Instantiate(const Prefab& prefab) {
  // Tested here because the next line already looks into the asset.
  if (!prefab) return nullptr;
  const auto& root = prefab.asset()->root;
  // Uses the pose written for the template's root. No parent is given, so the copy stands where
  // the file places it.
  return Instantiate(prefab, root.position, root.rotation);
}

}  // namespace engine
