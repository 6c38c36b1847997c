// Reads a scene file (single-byte XML: body, object, childs, animations,
// animation, key) into a root object: the resource group name, the tree of
// objects made by a factory from their "type", their tracks and keys.
// AnimationWidget reads through it with itself as the factory.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kite {

class SceneAnimation;
class SceneObject;
class XMLItem;
class XMLParser;

class SceneObjectFactory {
 public:
  virtual SceneObject* CreateSceneObject(const std::string& type) = 0;

 protected:
  ~SceneObjectFactory() = default;
};

// The standard kinds by exact type name; any other name makes a sprite.
SceneObject* CreateStandardSceneObject(const std::string& type);

class SceneReader {
 public:
  // Objects nested deeper than this are skipped with everything inside them,
  // so that a hostile file cannot exhaust the stack.
  static constexpr int kMaxDepth = 64;

  SceneReader(SceneObject* root, SceneObjectFactory* factory) : mRoot(root), mFactory(factory) {}

  // False when the file cannot be opened; otherwise reads it, and XmlError
  // tells whether the reading ended on a syntax error (an input without any
  // element, such as an empty file, counts as one).
  bool ReadFile(const std::string& path);
  bool ReadParser(XMLParser& parser);
  bool HadXmlError() const { return mXmlError; }
  // The syntax error with its line, when the reading ended on one.
  const std::string& GetXmlErrorText() const { return mXmlErrorText; }
  const std::string& GetResourceGroup() const { return mResourceGroup; }
  // Whether objects nested deeper than kMaxDepth were left out.
  bool LeftOutDeepObjects() const { return mTooDeep; }

  bool ReadSceneBody(const XMLItem& item, XMLParser& parser);
  bool ReadSceneObject(const XMLItem& item, XMLParser& parser, SceneObject* parent);
  bool ReadSceneChilds(const XMLItem& item, XMLParser& parser, SceneObject* object);
  bool ReadSceneAnimations(const XMLItem& item, XMLParser& parser, SceneObject* object);
  bool ReadSceneAnimation(const XMLItem& item, XMLParser& parser, SceneObject* object);
  bool ReadSceneKey(const XMLItem& item, XMLParser& parser, SceneObject* object, SceneAnimation* track);

 private:
  SceneObject* mRoot;
  SceneObjectFactory* mFactory;
  std::string mResourceGroup;
  bool mXmlError = false;
  std::string mXmlErrorText;
  int mDepth = 0;
  bool mTooDeep = false;
  // The ids of each parent's children, so that a duplicate is found without
  // walking the siblings (long lists of objects stay linear to read).
  std::unordered_map<const SceneObject*, std::unordered_set<std::string>> mChildIds;
  // Duplicates, read to their end and kept until the reading is over so
  // that no new object takes the address of one in mChildIds.
  std::vector<std::unique_ptr<SceneObject>> mDropped;
};

}  // namespace Kite
