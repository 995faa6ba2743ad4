#pragma once
// Terrain: the ground's heightfield, drawn, and the trees standing on it.
//
// Heights are authored exactly as for a TerrainCollider (`resolution` x `resolution` samples
// row by row, row j at z = j / (resolution - 1) * size.z, each 0..1 of size.y, the object's
// origin at the corner). A Terrain with no heights of its own uses the TerrainCollider on its
// object, so the drawn ground and the collision ground are the same data; SampleHeight answers
// the height of the collider's triangles, not a smoothed surface.
//
// Trees: `treeInstances()` is the whole array; SetTreeInstances replaces it (the tree manager
// fells a tree by writing the array without it). A tree's position is normalised to the
// terrain: its world position is position * size + the terrain's position. The prototypes say
// what each kind of tree looks like; all trees of one prototype are drawn in one instanced call.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace engine {

template <class T>
class ClassBuilder;
class TerrainCollider;

struct TreeInstance {
  Vec3 position{0};  // 0..1 across the terrain on each axis
  float widthScale = 1;
  float heightScale = 1;
  float rotation = 0;  // about Y, in radians
  Color color{1, 1, 1, 1};
  int prototypeIndex = 0;
  bool operator==(const TreeInstance&) const = default;
};

struct TreePrototype {
  std::string mesh = "Tree";  // a primitive or mesh asset; "Tree" is a built-in trunk and crown
  std::string texture;
  Color color{1, 1, 1, 1};
  bool operator==(const TreePrototype&) const = default;
};

class Terrain : public Component {
 public:
  int resolution = 2;
  Vec3 size{10, 1, 10};
  std::vector<float> heights;  // empty: the object's TerrainCollider's
  std::string texture;         // below assets/textures; tiled every textureScale metres
  float textureScale = 10;
  Color lowColor{0.33f, 0.5f, 0.22f, 1};   // ground colour at height 0 ...
  Color highColor{0.55f, 0.5f, 0.42f, 1};  // ... and at size.y
  std::vector<TreePrototype> treePrototypes;

  static void Describe(ClassBuilder<Terrain>& c);

  const std::vector<TreeInstance>& treeInstances() const { return treeInstances_; }
  void SetTreeInstances(std::vector<TreeInstance> trees);
  int treeInstanceCount() const { return int(treeInstances_.size()); }
  // A tree's world position by the game's rule (position * size + the terrain's position).
  Vec3 TreeWorldPosition(const TreeInstance& tree) const;

  // The heightfield in use: this component's or its collider's. Answers false (and leaves the
  // outputs alone) when neither holds a usable field.
  bool HeightData(int& resolutionOut, Vec3& sizeOut, const std::vector<float>*& heightsOut) const;
  Vec3 terrainSize() const;
  // The world height of the ground under (x, z) of a world point, clamped to the terrain's
  // edges; the object's position when there is no usable field.
  float SampleHeight(Vec3 worldPosition) const;
  // The same in the terrain's own frame: x, z in 0..size, answer in 0..size.y.
  float SampleLocalHeight(float x, float z) const;

  // The ground as triangles in the terrain's own frame, split as SampleHeight is, coloured by
  // height and with uvs repeating every textureScale metres. Empty without a usable field.
  Mesh BuildMesh() const;

  // Bumped by every change the renderer must follow (trees replaced, Flush after editing
  // heights or colours by hand).
  uint64_t revision() const { return revision_; }
  void Flush() { ++revision_; }

  // The first enabled terrain on an active object of the current world, or null.
  static Terrain* activeTerrain();

 private:
  std::vector<TreeInstance> treeInstances_;
  uint64_t revision_ = 0;
};

// Authored as {"position": [x, y, z], "widthScale": 1, "heightScale": 1, "rotation": 0,
// "color": [r, g, b], "prototypeIndex": 0}; every key is optional.
template <>
struct FieldCodec<TreeInstance> {
  static const char* Name() { return "tree instance"; }
  static bool Read(const nlohmann::json& value, TreeInstance& out, FieldContext& ctx);
};
// Authored as {"mesh": "Tree", "texture": "bark.png", "color": [r, g, b]}.
template <>
struct FieldCodec<TreePrototype> {
  static const char* Name() { return "tree prototype"; }
  static bool Read(const nlohmann::json& value, TreePrototype& out, FieldContext& ctx);
};

}  // namespace engine
